#pragma once
// A window for tests: its clock moves a fixed step every frame, it hands over the events
// queued on it, and it counts the frames it drew.
#include <functional>
#include <vector>

#include "engine/app/window.h"

namespace pk::test {

class SteppedWindow final : public engine::Window {
 public:
  explicit SteppedWindow(double step) : step_(step) {}

  std::vector<engine::InputEvent> queued;  // handed over by the next pump
  int drawn = 0;
  std::function<void()> onRender;  // sees the scene as drawn
  double step_;

  bool pump(std::vector<engine::InputEvent>& out) override {
    out.insert(out.end(), queued.begin(), queued.end());
    queued.clear();
    now_ += step_;
    return true;
  }
  bool minimized() const override { return false; }
  double now() const override { return now_; }
  void render(const engine::FrameView&) override {
    ++drawn;
    if (onRender) onRender();
  }
  bool screenshot(const std::string&, std::string*) override { return false; }
  bool bugReportRequested() override { return false; }
  void setPaced(bool) override {}
  bool shows() const override { return true; }

 private:
  double now_ = 0;
};

}  // namespace pk::test

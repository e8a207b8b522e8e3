#pragma once
// A window for tests: its clock moves a fixed step every frame, it hands over the events
// queued on it, and it counts the frames it drew.
#include <functional>
#include <vector>

#include "engine/app/run_parts.h"
#include "engine/app/window.h"

namespace pk::test {

class SteppedWindow final : public engine::Window {
 public:
  explicit SteppedWindow(double step) : step_(step) {}

  std::vector<engine::InputEvent> queued;  // handed over by the next pump
  int drawn = 0, fullscreenToggles = 0;
  engine::FrameView lastView;  // what the last drawn frame was asked to show
  std::function<void()> onRender;  // sees the scene as drawn
  double step_;
  bool hidden = false;  // minimised

  bool pump(std::vector<engine::InputEvent>& out) override {
    out.insert(out.end(), queued.begin(), queued.end());
    queued.clear();
    now_ += step_;
    return true;
  }
  bool minimized() const override { return hidden; }
  double now() const override { return now_; }
  void render(const engine::FrameView& view) override {
    ++drawn;
    lastView = view;
    if (onRender) onRender();
  }
  void toggleFullscreen() override { ++fullscreenToggles; }
  bool screenshot(const std::string&, std::string*) override { return false; }
  void setPaced(bool) override {}
  bool shows() const override { return true; }

 private:
  double now_ = 0;
};

// Every event a game loop took, with its tick.
struct TakenEvents final : engine::InputTap {
  std::vector<std::pair<int64_t, engine::InputEvent>> events;
  void took(int64_t tick, const engine::InputEvent& e) override { events.emplace_back(tick, e); }
};

}  // namespace pk::test

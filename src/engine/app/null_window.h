#pragma once
// The window of a headless run: no events, nothing drawn, and a clock that moves exactly one
// tick per frame, so a headless run is as fast as the machine and always the same.
#include "engine/app/window.h"
#include "engine/core/tick_clock.h"

namespace pk::engine {

class NullWindow final : public Window {
 public:
  bool pump(std::vector<InputEvent>&) override {
    ++frames_;
    return true;
  }
  bool minimized() const override { return false; }
  double now() const override { return double(frames_) * kTickSeconds; }
  void render(const FrameView&) override {}
  bool screenshot(const std::string&, std::string* error) override {
    if (error) *error = "a headless run has no frame to save";
    return false;
  }
  void setPaced(bool) override {}
  bool shows() const override { return false; }

 private:
  int64_t frames_ = 0;
};

}  // namespace pk::engine

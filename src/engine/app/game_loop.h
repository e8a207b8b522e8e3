#pragma once
// The main loop, windowed and headless alike: one call to frame() per drawn frame (the
// browser's animation frame fits it as is). A frame reads the window's events, runs the
// game ticks that real time owes (60 a second), and draws between the last two ticks.
#include <string>
#include <utility>
#include <vector>

#include "engine/app/input_router.h"
#include "engine/app/pose_blend.h"
#include "engine/app/run_parts.h"
#include "engine/app/script.h"
#include "engine/app/window.h"
#include "engine/core/engine.h"
#include "engine/core/tick_clock.h"

namespace pk::engine {

class GameLoop : public ScriptHost {
 public:
  GameLoop(Engine& engine, Window& window, RunParts parts = {})
      : parts(parts), engine_(engine), window_(window), router_(engine) {}

  // One drawn frame; false once the game has ended (window closed or the game quit).
  bool frame();
  // Runs frames until exactly one more tick has passed (scripts count ticks); false once ended.
  bool tick() override;
  // An event from a script, between ticks: routed now, and recorded as the next tick's.
  void post(const InputEvent& e) override;

  // Saves the frame as the window shows it now (scripts); false and a reason when it cannot.
  bool screenshot(const std::string& path, std::string* error) override;
  // As the player's F11, recorded with the run; false with no window to show.
  bool toggleFullscreen(std::string* why) override;
  Engine& engine() override { return engine_; }
  Window& window() { return window_; }
  const RunParts& runParts() const override { return parts; }

  // Ticks run since launch.
  int64_t ticks() const override { return ticks_; }
  InputRouter& router() { return router_; }
  bool ended() const { return ended_; }
  // True once for each bug-report key (F9) the game took since the last call.
  bool bugReportRequested() { return std::exchange(bugReport_, false); }
  // Ends the run at the next frame (a signal).
  void stop() { stopRequested_ = true; }
  // Ends the run once `tick` ticks have run (the end of a replay), mid-frame if need be.
  void endAfter(int64_t tick) { endAfter_ = tick; }

  // What the loop reaches beyond the engine and the window: recording, replay, the crash
  // replay above the game, the ads, the app's end of each frame.
  RunParts parts;

 private:
  void runTick();
  void route(const InputEvent& e);
  // The window's function keys, above the game; false for any other event.
  bool functionKey(const InputEvent& e);

  Engine& engine_;
  Window& window_;
  InputRouter router_;
  TickClock clock_;
  PoseBlend blend_;
  std::vector<InputEvent> pending_, replayed_;
  int64_t ticks_ = 0, endAfter_ = INT64_MAX, runUpTo_ = INT64_MAX;
  Vec2 replayScreen_{};
  float gameSeconds_ = 0;
  double last_ = -1;
  bool wasMinimized_ = false, ended_ = false, stopRequested_ = false, helpers_ = false, bugReport_ = false;
};

}  // namespace pk::engine

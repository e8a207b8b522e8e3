#pragma once
// The main loop, windowed and headless alike: one call to frame() per drawn frame (the
// browser's animation frame fits it as is). A frame reads the window's events, runs the
// game ticks that real time owes (60 a second), and draws between the last two ticks.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/input_router.h"
#include "engine/app/pose_blend.h"
#include "engine/app/window.h"
#include "engine/core/engine.h"
#include "engine/core/tick_clock.h"

namespace pk::engine {

class GameLoop {
 public:
  GameLoop(Engine& engine, Window& window) : engine_(engine), window_(window), router_(engine) {}

  // One drawn frame; false once the game has ended (window closed or the game quit).
  bool frame();
  // Runs frames until exactly one more tick has passed (scripts count ticks); false once ended.
  bool tick();
  // An event from a script, between ticks: routed now, and recorded as the next tick's.
  void post(const InputEvent& e);

  // Saves the frame as the window shows it now (scripts); false and a reason when it cannot.
  bool screenshot(const std::string& path, std::string* error);

  // Ticks run since launch.
  int64_t ticks() const { return ticks_; }
  InputRouter& router() { return router_; }
  bool ended() const { return ended_; }
  // True once for each bug-report key (F9) the game took since the last call.
  bool bugReportRequested() { return std::exchange(bugReport_, false); }
  // Ends the run at the next frame (a signal).
  void stop() { stopRequested_ = true; }
  // Ends the run once `tick` ticks have run (the end of a replay), mid-frame if need be.
  void endAfter(int64_t tick) { endAfter_ = tick; }

  // Runs once a tick before the engine's, after the tick's input (the ad service).
  std::function<void()> everyTick;
  // Sees every event the game takes, with the tick it belongs to (recording).
  std::function<void(int64_t tick, const InputEvent&)> onEvent;
  // Supplies the events of a tick in place of the window's (replay); null: the window's.
  std::function<void(int64_t tick, std::vector<InputEvent>&)> source;
  // Once a frame, after its ticks (the bug-report key).
  std::function<void()> afterFrame;
  // Sees every event first, recorded, posted or replayed alike; true keeps it from the game
  // (an overlay above everything: the crash replay).
  std::function<bool(const InputEvent&)> overlay;
  // Around drawing: what the frame shows beyond the ticks' own scene, and undoing it.
  std::function<void(FrameView&)> beforeDraw;
  std::function<void()> afterDraw;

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

#include "engine/app/game_loop.h"

#include <algorithm>
#include <utility>

namespace pk::engine {

bool GameLoop::frame() {
  if (ended_) return false;
  if (stopRequested_ || ticks_ >= endAfter_ || engine_.app().quitRequested || !window_.pump(pending_)) {
    ended_ = true;
    return false;
  }
  double now = window_.now();
  if (last_ < 0) last_ = now - kTickSeconds;  // the first frame runs the first tick
  double real = now - last_;
  last_ = now;
  if (window_.minimized()) {
    // The time away is not owed to the game.
    wasMinimized_ = true;
    clock_.reset();
  } else {
    if (wasMinimized_) real = kTickSeconds;
    wasMinimized_ = false;
    int due = clock_.advance(real), ran = 0;
    for (; ran < due && ticks_ < std::min(endAfter_, runUpTo_) && !engine_.app().quitRequested; ++ran) {
      runTick();
      gameSeconds_ += float(kTickSeconds) * engine_.clock().timeScale();
    }
    // A script waits between two ticks: what real time owes beyond them runs later.
    clock_.giveBack(due - ran);
  }
  if (afterFrame) afterFrame();
  if (engine_.app().quitRequested || ticks_ >= endAfter_) {
    ended_ = true;
    return false;
  }
  FrameView view;
  view.wheel = router_.touch().wheelObject();
  view.wheelAngle = router_.touch().wheelAngle();
  view.steerButtons = router_.touch().steeringButtons();
  view.steerHeld = router_.touch().steerButtonHeld();
  view.gameSeconds = std::exchange(gameSeconds_, 0.0f);
  view.helpers = helpers_;
  if (window_.shows()) {
    blend_.apply(engine_, clock_.alpha());
    if (beforeDraw) beforeDraw(view);
    window_.render(view);
    if (afterDraw) afterDraw();
    blend_.restore(engine_);
  }
  return true;
}

bool GameLoop::screenshot(const std::string& path, std::string* error) {
  FrameView view;
  view.helpers = helpers_;
  if (beforeDraw) beforeDraw(view);
  bool ok = window_.screenshot(path, error);
  if (afterDraw) afterDraw();
  return ok;
}

bool GameLoop::tick() {
  runUpTo_ = ticks_ + 1;
  bool live = true;
  while (live && ticks_ < runUpTo_) live = frame();
  runUpTo_ = INT64_MAX;
  return live;
}

void GameLoop::post(const InputEvent& e) {
  if (onEvent) onEvent(ticks_ + 1, e);
  route(e);
}

void GameLoop::route(const InputEvent& e) {
  if (functionKey(e)) return;
  if (overlay && overlay(e)) return;
  router_.route(e);
}

bool GameLoop::functionKey(const InputEvent& e) {
  using K = InputEvent::Kind;
  if ((e.kind != K::KeyDown && e.kind != K::KeyUp) || Key(e.code) < Key::FrameTimes) return false;
  if (e.kind == K::KeyUp) return true;
  switch (Key(e.code)) {
    case Key::FrameTimes: {
      PlayerSettings p = engine_.preferences().get();
      p.frameOverlay = !p.frameOverlay;
      engine_.preferences().set(p);
      break;
    }
    case Key::Helpers: helpers_ = !helpers_; break;
    case Key::BugReport: bugReport_ = true; break;
    case Key::Fullscreen: window_.toggleFullscreen(); break;
    default: break;
  }
  return true;
}

void GameLoop::runTick() {
  int64_t tick = ticks_ + 1;
  if (source) {
    // A replay: the window's own input does not reach the game; its function keys still
    // work the window (they change nothing a replay compares).
    for (const InputEvent& e : pending_) functionKey(e);
    pending_.clear();
    replayed_.clear();
    source(tick, replayed_);
    // The layout the recording's pointers were aimed at, whatever size this window has.
    if (tick == 1) replayScreen_ = {engine_.ui().width(), engine_.ui().height()};
    engine_.ui().setScreen(replayScreen_.x, replayScreen_.y);
    for (const InputEvent& e : replayed_) {
      if (e.kind == InputEvent::Kind::Screen) replayScreen_ = e.at;
      route(e);
    }
  } else {
    for (const InputEvent& e : pending_) {
      if (onEvent) onEvent(tick, e);
      route(e);
    }
    pending_.clear();
  }
  router_.settle();
  if (everyTick) everyTick();
  if (window_.shows()) blend_.capture(engine_);
  engine_.tick();
  ticks_ = tick;
}

}  // namespace pk::engine

#include "engine/app/game_loop.h"

#include <algorithm>
#include <utility>

#include "engine/ads/house_ad_service.h"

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
    // A level left in the background waits there on its pause panel at once; posted as the
    // next tick's event, so a replay pauses where the run did (and a replay's viewer leaving
    // changes nothing).
    if (!wasMinimized_ && !parts.source) {
      InputEvent away;
      away.kind = InputEvent::Kind::Away;
      post(away);
    }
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
  if (parts.host) parts.host->frameDone();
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
    Scene* scene = engine_.scene();
    if (parts.overlay && scene) parts.overlay->beforeDraw(*scene, view);
    window_.render(view);
    if (parts.overlay && scene) parts.overlay->afterDraw(*scene);
    blend_.restore(engine_);
  }
  return true;
}

bool GameLoop::screenshot(const std::string& path, std::string* error) {
  FrameView view;
  view.helpers = helpers_;
  Scene* scene = engine_.scene();
  if (parts.overlay && scene) parts.overlay->beforeDraw(*scene, view);
  bool ok = window_.screenshot(path, error);
  if (parts.overlay && scene) parts.overlay->afterDraw(*scene);
  return ok;
}

bool GameLoop::toggleFullscreen(std::string* why) {
  if (!window_.shows()) {
    *why = "a headless run has no window";
    return false;
  }
  InputEvent e;
  e.kind = InputEvent::Kind::KeyDown;
  e.code = int32_t(Key::Fullscreen);
  post(e);
  return true;
}

bool GameLoop::tick() {
  runUpTo_ = ticks_ + 1;
  bool live = true;
  while (live && ticks_ < runUpTo_) live = frame();
  runUpTo_ = INT64_MAX;
  return live;
}

void GameLoop::post(const InputEvent& e) {
  if (parts.tap) parts.tap->took(ticks_ + 1, e);
  route(e);
}

void GameLoop::route(const InputEvent& e) {
  if (functionKey(e)) return;
  if (parts.overlay && parts.overlay->input(e)) return;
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
  if (parts.source) {
    // A replay: the window's own input does not reach the game; its function keys still
    // work the window (they change nothing a replay compares).
    for (const InputEvent& e : pending_) functionKey(e);
    pending_.clear();
    replayed_.clear();
    parts.source->eventsOf(tick, replayed_);
    // The layout the recording's pointers were aimed at, whatever size this window has.
    if (tick == 1) replayScreen_ = {engine_.ui().width(), engine_.ui().height()};
    engine_.ui().setScreen(replayScreen_.x, replayScreen_.y);
    for (const InputEvent& e : replayed_) {
      if (e.kind == InputEvent::Kind::Screen) replayScreen_ = e.at;
      route(e);
    }
  } else {
    for (const InputEvent& e : pending_) {
      if (parts.tap) parts.tap->took(tick, e);
      route(e);
    }
    pending_.clear();
  }
  router_.settle();
  if (parts.ads) parts.ads->update(float(kTickSeconds));
  if (window_.shows()) blend_.capture(engine_);
  engine_.tick();
  ticks_ = tick;
}

}  // namespace pk::engine

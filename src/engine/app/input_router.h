#pragma once
// The one road input takes into the game: each event of a tick goes to the full-screen ad
// first, then to the UI under it (taps, or the driving controls when those are topmost);
// after the tick's events, held keys, pads, pedals and a script's drive become the tick's
// driving input and back key. Presses of the menu keys (arrows, Enter, Back, Pause, and a
// pad's D-pad, stick, A, B and Start) go on to the engine's menu focus.
#include <map>
#include <set>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/input_event.h"
#include "engine/ui/controls.h"
#include "engine/ui/stick_keys.h"

namespace pk::engine {

class InputRouter {
 public:
  explicit InputRouter(Engine& engine) : engine_(engine) {}

  // Routes one event now, in the order the tick received it.
  void route(const InputEvent& e);
  // Turns what is held after the tick's events into the engine's input for the tick.
  void settle();
  // True while the on-screen driving controls are shown: only then do keys and pads drive.
  bool drivingShown();

  const TouchControls& touch() const { return touch_; }

 private:
  void followScene();
  void pointerDown(int64_t id, Vec2 p);
  void pointerMove(int64_t id, Vec2 p);
  void pointerUp(int64_t id, Vec2 p);
  void teleport(const InputEvent& e);
  // A level in play presses its pause button, so coming back does not crash the car.
  void pauseLevel();
  // A key that works the menus, for the engine's next tick; nothing under a full-screen ad.
  void menu(MenuKey key);

  struct Pad {
    GamepadDrive drive;
    bool back = false;
    float stickY = 0;
    StickKeys stick;
  };

  Engine& engine_;
  TouchControls touch_;
  TapRouter taps_;
  std::set<int64_t> tapOwners_, adPointers_;
  std::set<Key> keys_;
  bool backPressed_ = false;  // the back key or button went down since the last settle
  std::map<int32_t, Pad> pads_;
  DriveInput scriptDrive_;
  std::vector<uint32_t> controls_;  // the scene's pedals and wheels
  const Scene* scene_ = nullptr;
  int64_t loads_ = -1;
};

}  // namespace pk::engine

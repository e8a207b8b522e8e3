#include "engine/app/input_router.h"

#include <utility>

#include "engine/ads/house_ad_service.h"
#include "engine/core/tick_clock.h"

namespace pk::engine {

void InputRouter::followScene() {
  const Scene* scene = engine_.scene();
  if (scene == scene_ && engine_.loads() == loads_) return;
  // A new scene: every pointer, press and wheel of the old one is gone.
  scene_ = scene;
  loads_ = engine_.loads();
  touch_.reset();
  taps_.reset();
  tapOwners_.clear();
  adPointers_.clear();
  controls_.clear();
  if (!scene) return;
  for (uint32_t i : scene->hierarchyOrder())
    if (scene->data(i).components.has("pedal") || scene->data(i).components.has("steeringWheel")) controls_.push_back(i);
}

bool InputRouter::drivingShown() {
  followScene();
  if (!scene_) return false;
  for (uint32_t i : controls_) {
    const ObjectData& d = scene_->data(i);
    if (d.alive && scene_->activeInHierarchy(i) && (!d.image || d.image->enabled)) return true;
  }
  return false;
}

void InputRouter::route(const InputEvent& e) {
  followScene();
  using K = InputEvent::Kind;
  switch (e.kind) {
    case K::Screen: engine_.ui().setScreen(e.at.x, e.at.y); break;
    case K::PointerDown: pointerDown(e.id, e.at); break;
    case K::PointerMove: pointerMove(e.id, e.at); break;
    case K::PointerUp: pointerUp(e.id, e.at); break;
    case K::KeyDown: {
      keys_.insert(Key(e.code));
      if (Key(e.code) == Key::Back) backPressed_ = true;
      static const std::map<Key, MenuKey> menuKeys = {
          {Key::Up, MenuKey::Up},       {Key::Down, MenuKey::Down}, {Key::Left, MenuKey::Left},
          {Key::Right, MenuKey::Right}, {Key::Enter, MenuKey::Enter}, {Key::Back, MenuKey::Back},
          {Key::Pause, MenuKey::Pause}};
      if (auto it = menuKeys.find(Key(e.code)); it != menuKeys.end()) menu(it->second);
      break;
    }
    case K::KeyUp: keys_.erase(Key(e.code)); break;
    case K::PadAxis: {
      Pad& pad = pads_[e.device];
      GamepadDrive& g = pad.drive;
      if (e.code == int32_t(PadAxis::LeftX)) g.leftX = e.value;
      else if (e.code == int32_t(PadAxis::LeftY)) pad.stickY = e.value;
      else if (e.code == int32_t(PadAxis::LeftTrigger)) g.leftTrigger = e.value;
      else if (e.code == int32_t(PadAxis::RightTrigger)) g.rightTrigger = e.value;
      if (e.code == int32_t(PadAxis::LeftX) || e.code == int32_t(PadAxis::LeftY))
        if (auto k = pad.stick.update(g.leftX, pad.stickY)) menu(*k);
      break;
    }
    case K::PadButtonDown:
    case K::PadButtonUp: {
      Pad& pad = pads_[e.device];
      bool down = e.kind == K::PadButtonDown;
      if (e.code == int32_t(PadButton::A)) pad.drive.handbrake = down;
      if (e.code == int32_t(PadButton::Back) || e.code == int32_t(PadButton::B)) {
        pad.back = down;
        backPressed_ = backPressed_ || down;
      }
      static const std::map<PadButton, MenuKey> menuButtons = {
          {PadButton::DpadUp, MenuKey::Up},       {PadButton::DpadDown, MenuKey::Down},
          {PadButton::DpadLeft, MenuKey::Left},   {PadButton::DpadRight, MenuKey::Right},
          {PadButton::A, MenuKey::Enter},         {PadButton::B, MenuKey::Back},
          {PadButton::Back, MenuKey::Back},       {PadButton::Start, MenuKey::Pause}};
      if (auto it = menuButtons.find(PadButton(e.code)); down && it != menuButtons.end()) menu(it->second);
      break;
    }
    case K::PadRemoved: pads_.erase(e.device); break;
    case K::Drive: scriptDrive_ = e.drive; break;
    case K::Store: engine_.store().setInt(e.text, e.code); break;
    case K::Teleport: teleport(e); break;
    case K::Away: pauseLevel(); break;
  }
}

void InputRouter::menu(MenuKey key) {
  // A full-screen ad is above every button (the held back key closes it, in settle).
  if (HouseAdService* ads = HouseAdService::current(); ads && ads->coversScreen()) return;
  engine_.input().pressKey(key);
}

void InputRouter::pauseLevel() {
  Scene* scene = engine_.scene();
  if (!scene) return;
  for (uint32_t i : MenuFocus::reachable(*scene, engine_.ui())) {
    const std::string& b = scene->data(i).button->binding;
    if (b.size() > 6 && b.compare(b.size() - 6, 6, ".pause") == 0) {
      scene->press(i);
      return;
    }
  }
}

void InputRouter::teleport(const InputEvent& e) {
  Scene* scene = engine_.scene();
  SceneObject o = scene ? scene->findPath(e.text, false) : SceneObject();
  if (!o) return;
  o.setPosition(e.at3);
  o.setRotation(Quat::fromEuler({0, e.value, 0}));
  if (auto* d = scene->resolve(o); d && d->rigidBody) {
    d->rigidBody->velocity = {};
    d->rigidBody->angularVelocity = {};
  }
}

void InputRouter::pointerDown(int64_t id, Vec2 p) {
  Scene* scene = engine_.scene();
  if (!scene) return;
  // A full-screen ad takes every finger; it gets the tap when the finger lifts.
  if (HouseAdService* ads = HouseAdService::current(); ads && ads->coversScreen()) {
    adPointers_.insert(id);
    return;
  }
  // The topmost element decides: a pedal or the wheel drives, anything else may become a tap.
  if (touch_.pointerDown(*scene, engine_.ui(), id, p)) return;
  taps_.down(*scene, engine_.ui(), id, p);
  tapOwners_.insert(id);
}

void InputRouter::pointerMove(int64_t id, Vec2 p) {
  Scene* scene = engine_.scene();
  if (!scene) return;
  if (touch_.owns(id)) touch_.pointerMove(*scene, engine_.ui(), id, p);
  else if (tapOwners_.count(id)) taps_.move(*scene, engine_.ui(), id, p);
}

void InputRouter::pointerUp(int64_t id, Vec2 p) {
  HouseAdService* ads = HouseAdService::current();
  float w = engine_.ui().width(), h = engine_.ui().height();
  if (adPointers_.erase(id)) {
    if (ads) ads->handleTap(p, w, h);
    return;
  }
  if (touch_.owns(id)) {
    touch_.pointerUp(id);
    return;
  }
  Scene* scene = engine_.scene();
  if (!scene || !tapOwners_.erase(id)) return;
  if (auto tap = taps_.up(*scene, engine_.ui(), id, p)) {
    if (ads && ads->handleTap(*tap, w, h)) return;  // the ads over the game go first
    engine_.tap(*tap);
  }
}

void InputRouter::settle() {
  followScene();
  // A press let go before this tick still holds for it: a phone's back gesture arrives as a
  // press and a release together.
  bool back = keys_.count(Key::Back) > 0 || backPressed_;
  backPressed_ = false;
  DriveInput pads;
  for (auto& [_, pad] : pads_) {
    back = back || pad.back;
    pads = combineDrive({pads, driveFromGamepad(pad.drive)});
  }
  // An open full-screen ad takes the back key while it is held.
  if (back)
    if (HouseAdService* ads = HouseAdService::current(); ads && ads->handleBack()) back = false;
  engine_.input().setBack(back);

  Scene* scene = engine_.scene();
  if (!scene) {
    engine_.input().drive = {};
    return;
  }
  const PlayerSettings& prefs = engine_.preferences().get();
  touch_.setSteering(prefs.steering == PlayerSettings::Steering::Buttons, prefs.sensitivity);
  touch_.update(*scene, float(kTickSeconds));
  KeyboardDrive kb{keys_.count(Key::Up) > 0, keys_.count(Key::Down) > 0, keys_.count(Key::Left) > 0,
                   keys_.count(Key::Right) > 0, keys_.count(Key::Handbrake) > 0};
  // Keys and pads hold the same controls the player sees; with them hidden (pause, fail,
  // completion) the car gets nothing from them. A script holds the car's controls itself.
  DriveInput drive = combineDrive({touch_.drive(), scriptDrive_});
  if (drivingShown()) drive = combineDrive({drive, driveFromKeyboard(kb), pads});
  engine_.input().drive = drive;
  // The wheel on screen shows the steering whoever steers.
  if (!touch_.active() && drive.steer != 0) touch_.showSteer(*scene, drive.steer);
}

}  // namespace pk::engine

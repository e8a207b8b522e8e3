/*
 * Turns keys, gamepad axes and touches into DriveInput values, and tracks taps on the remaining
 * interface. The keyboard and gamepad functions keep no state, and combineDrive merges their
 * results with others. TouchControls remembers which control each pointer went down on; moves turn
 * the wheel, update advances everything that depends on time, and drive reads the result.
 * TapRouter keeps a separate pointer map of its own for pressed buttons and taps.
 */
#include "engine/ui/controls.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/ui_components.h"

namespace pk::engine {

namespace {

// The driving control an element belongs to: itself or an ancestor with a pedal or wheel.
std::optional<uint32_t> controlOf(const Scene& scene, uint32_t element) {
  // The canvas object is itself checked before the climb stops, so a control outside the element's
  // own canvas is not found.
  for (uint32_t i = element; i != kNoObject; i = scene.data(i).parent) {
    const ObjectData& d = scene.data(i);
    if (d.components.has("pedal") || d.components.has("steeringWheel")) return i;
    if (d.canvas) break;
  }
  return std::nullopt;
}

// Disabling a control's image switches the control off too; a control with no image needs only to
// be alive and active.
bool usable(const Scene& scene, uint32_t i) {
  if (i >= scene.size() || !scene.data(i).alive || !scene.activeInHierarchy(i)) return false;
  const ObjectData& d = scene.data(i);
  return !d.image || d.image->enabled;
}

float angleAt(const UiLayout& layout, const Scene& scene, uint32_t object, Vec2 p, bool* nearCenter) {
  auto r = layout.rectOf(scene, object);
  Vec2 c = r ? r->center() : Vec2{};
  float dx = p.x - c.x, dy = p.y - c.y;
  // The hub is 12% of half the shorter side: a 200 by 300 wheel has a radius of 100 and a hub of
  // 12.
  float rad = r ? std::min(r->w, r->h) / 2 : 1;
  *nearCenter = std::hypot(dx, dy) < rad * 0.12f;
  return std::atan2(dy, dx) * kRadToDeg;  // y down: grows clockwise
}

}  // namespace

DriveInput driveFromKeyboard(const KeyboardDrive& k) {
  DriveInput d;
  // Opposite keys held together cancel to 0.
  d.throttle = float(k.up) - float(k.down);
  d.steer = float(k.right) - float(k.left);
  d.brake = k.handbrake;
  return d;
}

DriveInput driveFromGamepad(const GamepadDrive& g, float deadZone) {
  auto dz = [&](float v) {
    float a = std::abs(v);
    if (a <= deadZone) return 0.0f;
    // Rescaled so the output starts from 0 at the edge of the dead zone instead of jumping: with
    // 0.15, an input of 0.575 gives 0.425 / 0.85 = 0.5.
    return std::copysign(std::min(1.0f, (a - deadZone) / (1 - deadZone)), v);
  };
  DriveInput d;
  d.throttle = std::clamp(dz(g.rightTrigger) - dz(g.leftTrigger), -1.0f, 1.0f);
  d.steer = dz(std::clamp(g.leftX, -1.0f, 1.0f));
  d.brake = g.handbrake;
  return d;
}

DriveInput combineDrive(std::initializer_list<DriveInput> inputs) {
  DriveInput out;
  for (const DriveInput& d : inputs) {
    // The comparison is strict, so on equal strength the earlier source wins: 1 followed by -1
    // stays 1. Throttle and steer may come from different sources.
    if (std::abs(d.throttle) > std::abs(out.throttle)) out.throttle = d.throttle;
    if (std::abs(d.steer) > std::abs(out.steer)) out.steer = d.steer;
    out.brake = out.brake || d.brake;
  }
  return out;
}

bool isIdle(const DriveInput& d) { return d.throttle == 0 && d.steer == 0 && !d.brake; }

void TouchControls::readWheel(const Scene& scene, uint32_t object) {
  // The angle carries over when the same wheel is grabbed again, so catching it on its way back
  // does not make it jump.
  if (wheel_ != object) wheelAngle_ = 0;
  wheel_ = object;
  const SteeringWheelData* data = scene.data(object).components.get<SteeringWheelData>();
  SteeringWheelData wheel = data ? *data : SteeringWheelData{};
  maxAngle_ = wheel.maxAngle;
  returnSpeed_ = wheel.returnSpeed;
}

bool TouchControls::pointerDown(const Scene& scene, const UiLayout& layout, int64_t id, Vec2 p) {
  auto hit = layout.hit(scene, p);
  if (!hit) return false;
  auto control = controlOf(scene, *hit);
  if (!control || !usable(scene, *control)) return false;
  const ObjectData& d = scene.data(*control);
  Pointer ptr{*control, Role::Gas};
  if (d.components.has("steeringWheel") && buttons_) {
    auto r = layout.rectOf(scene, *control);
    ptr.role = r && p.x < r->center().x ? Role::SteerLeft : Role::SteerRight;
  } else if (d.components.has("steeringWheel")) {
    ptr.role = Role::Wheel;
    readWheel(scene, *control);
    bool nearCenter = false;
    ptr.lastAngle = angleAt(layout, scene, *control, p, &nearCenter);
    // A touch that starts on the hub has no usable angle yet; the first move outside the hub only
    // records one, without turning the wheel.
    ptr.hasAngle = !nearCenter;
  } else {
    // controlOf returned an object with a pedal or a wheel, and the wheel cases are handled above,
    // so the pedal component is present here.
    PedalData::Role role = d.components.get<PedalData>()->role;
    ptr.role = role == PedalData::Role::Brake ? Role::Brake : role == PedalData::Role::Handbrake ? Role::Handbrake : Role::Gas;
  }
  pointers_[id] = ptr;
  return true;
}

void TouchControls::pointerMove(const Scene& scene, const UiLayout& layout, int64_t id, Vec2 p) {
  auto it = pointers_.find(id);
  if (it == pointers_.end() || it->second.role != Role::Wheel) return;
  Pointer& ptr = it->second;
  bool nearCenter = false;
  float a = angleAt(layout, scene, ptr.object, p, &nearCenter);
  if (nearCenter) {  // the angle is meaningless at the hub; pick up again outside it
    ptr.hasAngle = false;
    return;
  }
  if (ptr.hasAngle) {
    // Takes the short way round where atan2 jumps: from 170 to -170 degrees the raw difference is
    // -340, which becomes 20.
    float delta = a - ptr.lastAngle;
    while (delta > 180) delta -= 360;
    while (delta <= -180) delta += 360;
    // Turning past the lock is discarded, so the wheel answers at once when the finger reverses.
    // Deltas add up, which allows more than one full turn.
    wheelAngle_ = std::clamp(wheelAngle_ + delta, -lockAngle(), lockAngle());
    touchSteer_ = true;
  }
  ptr.lastAngle = a;
  ptr.hasAngle = true;
}

void TouchControls::pointerUp(int64_t id) { pointers_.erase(id); }

bool TouchControls::wheelHeld() const {
  for (auto& [_, p] : pointers_)
    if (p.role == Role::Wheel) return true;
  return false;
}

int TouchControls::steerButtonHeld() const {
  int dir = 0;
  // Fingers on both halves cancel out, and two on the same half count as one after the clamp.
  for (auto& [_, p] : pointers_) dir += p.role == Role::SteerRight ? 1 : p.role == Role::SteerLeft ? -1 : 0;
  return std::clamp(dir, -1, 1);
}

void TouchControls::setSteering(bool buttons, float sensitivity) {
  if (buttons != buttons_) {
    // Pointers holding the old kind of steering are dropped because their roles mean nothing in
    // the other mode; pedals stay held.
    std::erase_if(pointers_, [](const auto& kv) {
      Role r = kv.second.role;
      return r == Role::Wheel || r == Role::SteerLeft || r == Role::SteerRight;
    });
    wheelAngle_ = buttonSteer_ = 0;
    touchSteer_ = false;
  }
  buttons_ = buttons;
  sensitivity_ = std::clamp(sensitivity, 0.5f, 2.0f);
}

std::optional<uint32_t> TouchControls::findWheel(const Scene& scene) {
  for (uint32_t i : scene.hierarchyOrder())
    if (scene.data(i).components.has("steeringWheel")) return i;
  return std::nullopt;
}

void TouchControls::update(const Scene& scene, float dt) {
  // Runs first so that a control hidden while held counts as released in this same update.
  std::erase_if(pointers_, [&](const auto& kv) { return !usable(scene, kv.second.object); });
  // Held buttons turn the wheels steadily towards full lock; let go, they come back.
  float target = float(steerButtonHeld());
  // At sensitivity 1 and dt 0.02 the step is 0.05, so going from centre to full lock takes 20
  // updates, or 0.4 seconds. Snapping to the target when within one step avoids overshooting it.
  float step = dt * sensitivity_ / kButtonSteerSeconds;
  buttonSteer_ = std::abs(target - buttonSteer_) <= step ? target
                                                         : buttonSteer_ + std::copysign(step, target - buttonSteer_);
  if (wheel_ && !usable(scene, *wheel_)) wheelAngle_ = 0;
  if (!wheelHeld() && wheelAngle_ != 0) {
    float step = returnSpeed_ * dt;
    wheelAngle_ = std::abs(wheelAngle_) <= step ? 0 : wheelAngle_ - std::copysign(step, wheelAngle_);
  }
  // Once the wheel is centred the touch no longer counts as steering, so active() can turn false;
  // a further move sets the flag again.
  if (wheelAngle_ == 0) touchSteer_ = false;
}

void TouchControls::showSteer(const Scene& scene, float steer) {
  // A finger on the wheel takes precedence over the picture, and in button mode the wheel is not
  // turned at all.
  if (wheelHeld() || buttons_) return;
  if (!wheel_) {
    for (uint32_t i : scene.hierarchyOrder())
      if (scene.data(i).components.has("steeringWheel")) {
        readWheel(scene, i);
        break;
      }
    if (!wheel_) return;
  }
  // Only a picture of the other source's steering: it feeds no input of its own.
  wheelAngle_ = std::clamp(steer, -1.0f, 1.0f) * lockAngle();
  touchSteer_ = false;
}

// The steering mode and sensitivity are the player's settings and survive the reset.
void TouchControls::reset() {
  pointers_.clear();
  buttonSteer_ = 0;
  wheel_.reset();
  wheelAngle_ = 0;
  touchSteer_ = false;
}

DriveInput TouchControls::drive() const {
  DriveInput d;
  bool gas = false, brake = false;
  for (auto& [_, p] : pointers_) {
    gas = gas || p.role == Role::Gas;
    brake = brake || p.role == Role::Brake;
    d.brake = d.brake || p.role == Role::Handbrake;
  }
  // Gas and brake held together give 0 throttle.
  d.throttle = float(gas) - float(brake);
  if (buttons_) d.steer = buttonSteer_;
  else d.steer = touchSteer_ ? std::clamp(wheelAngle_ / lockAngle(), -1.0f, 1.0f) : 0.0f;
  return d;
}

// The button may have been removed since the pointer went down, so its index is checked again on
// each call.
void TapRouter::setPressed(Scene& scene, std::optional<uint32_t> button, bool on) {
  if (!button || *button >= scene.size() || !scene.data(*button).alive) return;
  if (auto& b = scene.data(*button).button) b->pressed = on;
}

void TapRouter::down(Scene& scene, const UiLayout& layout, int64_t id, Vec2 p) {
  auto hit = layout.hit(scene, p);
  if (!hit) return;
  Down d{*hit, layout.buttonFor(scene, *hit)};
  // A button that is not interactable gets no highlight, but the element is still remembered and
  // up can still report a tap on it.
  if (d.button && !scene.data(*d.button).button->interactable) d.button.reset();
  setPressed(scene, d.button, true);
  downs_[id] = d;
}

void TapRouter::move(Scene& scene, const UiLayout& layout, int64_t id, Vec2 p) {
  auto it = downs_.find(id);
  if (it == downs_.end()) return;
  // Highlighted only while the pointer stays over the element it went down on.
  auto hit = layout.hit(scene, p);
  setPressed(scene, it->second.button, hit && *hit == it->second.element);
}

std::optional<Vec2> TapRouter::up(Scene& scene, const UiLayout& layout, int64_t id, Vec2 p) {
  auto it = downs_.find(id);
  if (it == downs_.end()) return std::nullopt;
  // Copied because erasing the entry invalidates the iterator, and erased before the loop so this
  // pointer does not count as still holding the button.
  Down d = it->second;
  downs_.erase(it);
  bool stillHeld = false;
  // With two fingers on one button, the highlight stays until the last one lifts.
  for (auto& [_, o] : downs_) stillHeld = stillHeld || o.button == d.button;
  if (!stillHeld) setPressed(scene, d.button, false);
  auto hit = layout.hit(scene, p);
  if (hit && *hit == d.element) return p;
  return std::nullopt;
}

}  // namespace pk::engine

#pragma once
// Driving input from the keyboard, a gamepad and the on-screen controls (pedals and the
// steering wheel), and the routing of pointers: a pointer that goes down on a driving
// control drives; any other becomes a tap when it lifts over the element it went down on.
#include <cstdint>
#include <map>
#include <optional>

#include "engine/core/engine.h"
#include "engine/core/ui.h"

namespace pk::engine {

struct KeyboardDrive {
  bool up = false, down = false, left = false, right = false, handbrake = false;
};
struct GamepadDrive {
  float leftX = 0;         // -1..1
  float rightTrigger = 0;  // 0..1
  float leftTrigger = 0;   // 0..1
  bool handbrake = false;  // A
};

DriveInput driveFromKeyboard(const KeyboardDrive& k);
DriveInput driveFromGamepad(const GamepadDrive& g, float deadZone = 0.15f);
// Several sources at once: the strongest throttle and steer win, the handbrake if any holds it.
DriveInput combineDrive(std::initializer_list<DriveInput> inputs);
bool isIdle(const DriveInput& d);

class TouchControls {
 public:
  // A pointer (the mouse is id -1, fingers their own ids) went down at a screen point;
  // true when it landed on a driving control (and is not a tap).
  bool pointerDown(const Scene& scene, const UiLayout& layout, int64_t id, Vec2 p);
  void pointerMove(const Scene& scene, const UiLayout& layout, int64_t id, Vec2 p);
  void pointerUp(int64_t id);
  bool owns(int64_t id) const { return pointers_.count(id) > 0; }
  // Lets go of controls that were hidden, and turns a released wheel back; real seconds.
  void update(const Scene& scene, float dt);
  // A new scene: forget every pointer and the wheel.
  void reset();

  DriveInput drive() const;
  bool active() const { return !pointers_.empty() || touchSteer_ || buttonSteer_ != 0; }
  // The wheel's drawn angle (degrees, clockwise), and which object it is.
  float wheelAngle() const { return wheelAngle_; }
  std::optional<uint32_t> wheelObject() const { return wheel_; }
  // Shows steering from another source on the wheel while no finger holds it.
  void showSteer(const Scene& scene, float steer);
  // The player's choice: the wheel image steers as a wheel or as two buttons (its left and
  // right halves); sensitivity (0.5..2) scales the wheel's turn and the buttons' speed.
  void setSteering(bool buttons, float sensitivity);
  bool steeringButtons() const { return buttons_; }
  // Which steering button a pointer holds: -1 left, 1 right, 0 none.
  int steerButtonHeld() const;
  // The scene's steering wheel image, if it has one.
  static std::optional<uint32_t> findWheel(const Scene& scene);
  // Steering buttons reach full lock in this long at sensitivity 1, and come back as fast.
  static constexpr float kButtonSteerSeconds = 0.4f;

 private:
  enum class Role { Gas, Brake, Handbrake, Wheel, SteerLeft, SteerRight };
  struct Pointer {
    uint32_t object;
    Role role;
    float lastAngle = 0;
    bool hasAngle = false;
  };
  void readWheel(const Scene& scene, uint32_t object);
  std::map<int64_t, Pointer> pointers_;
  std::optional<uint32_t> wheel_;
  float wheelAngle_ = 0, maxAngle_ = 450, returnSpeed_ = 720;
  bool touchSteer_ = false;  // the angle comes from a finger, not from showSteer
  bool buttons_ = false;
  float sensitivity_ = 1;
  float buttonSteer_ = 0;    // -1..1, from the steering buttons
  bool wheelHeld() const;
  // The wheel's turn at full lock: a keener wheel needs less turning.
  float lockAngle() const { return maxAngle_ / sensitivity_; }
};

// Taps: an element goes pressed when a pointer goes down on it and taps when the pointer
// lifts over the same element.
class TapRouter {
 public:
  void down(Scene& scene, const UiLayout& layout, int64_t id, Vec2 p);
  // Returns the point to tap when the pointer lifted over the element it went down on.
  std::optional<Vec2> up(Scene& scene, const UiLayout& layout, int64_t id, Vec2 p);
  void move(Scene& scene, const UiLayout& layout, int64_t id, Vec2 p);
  void reset() { downs_.clear(); }

 private:
  struct Down {
    uint32_t element;
    std::optional<uint32_t> button;
  };
  void setPressed(Scene& scene, std::optional<uint32_t> button, bool on);
  std::map<int64_t, Down> downs_;
};

}  // namespace pk::engine

#pragma once
// Handles to objects of the current scene and to their components. A handle is
// (scene, index, generation): an empty or stale handle is safe, its calls do nothing
// and return defaults, and the first such call is logged once.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets.h"
#include "platform/math.h"

namespace pk {

namespace engine {
class Scene;
}

class AudioSource;
class RigidBody;
class Renderer;
class Image;
class Label;
class WheelCollider;

enum class Space { Self, World };

class SceneObject {
 public:
  SceneObject() = default;
  SceneObject(engine::Scene* scene, uint32_t index, uint32_t generation)
      : scene_(scene), index_(index), generation_(generation) {}

  // True when the handle names a live object of the loaded scene.
  bool valid() const;
  explicit operator bool() const { return valid(); }
  bool operator==(const SceneObject& o) const {
    return scene_ == o.scene_ && index_ == o.index_ && generation_ == o.generation_;
  }

  const std::string& name() const;
  const std::string& tag() const;
  bool compareTag(std::string_view tag) const { return valid() && this->tag() == tag; }
  int layer() const;  // 0..31
  void setLayer(int layer);

  // Activation: its own flag, and whether it and all its ancestors are active.
  void setActive(bool active);
  bool activeSelf() const;
  bool activeInHierarchy() const;

  SceneObject parent() const;
  int childCount() const;
  SceneObject child(int i) const;
  // Slash-separated path from the scene root, e.g. "Canvas/Buttons/play".
  std::string path() const;

  // Transform. World values compose the ancestors' transforms (position, rotation, scale).
  Vec3 position() const;
  void setPosition(Vec3 world);
  Quat rotation() const;
  void setRotation(Quat world);
  Vec3 localPosition() const;
  void setLocalPosition(Vec3 local);
  Quat localRotation() const;
  void setLocalRotation(Quat local);
  Vec3 localScale() const;
  void setLocalScale(Vec3 s);
  Vec3 eulerAngles() const;       // world rotation, degrees
  Vec3 localEulerAngles() const;  // local rotation, degrees
  void setEulerAngles(Vec3 degrees);
  void setLocalEulerAngles(Vec3 degrees);
  Vec3 up() const;
  Vec3 forward() const;
  Vec3 right() const;
  // Rotates about an axis; Space::Self takes the axis in the object's own frame.
  void rotate(Vec3 axis, float degrees, Space space = Space::Self);

  // Components; an object without one gives an empty component handle.
  AudioSource audioSource() const;
  RigidBody rigidBody() const;
  Renderer renderer() const;
  Image image() const;
  Label label() const;
  WheelCollider wheelCollider() const;

  engine::Scene* scene() const { return scene_; }
  uint32_t index() const { return index_; }
  uint32_t generation() const { return generation_; }

 private:
  engine::Scene* scene_ = nullptr;
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
};

// Base of the component handles: the object that carries the component.
class ComponentHandle {
 public:
  ComponentHandle() = default;
  explicit ComponentHandle(SceneObject o) : object_(o) {}
  SceneObject object() const { return object_; }

 protected:
  SceneObject object_;
};

class AudioSource : public ComponentHandle {
 public:
  using ComponentHandle::ComponentHandle;
  bool valid() const;
  explicit operator bool() const { return valid(); }
  // Plays the clip once, over whatever this source is already playing.
  void playOneShot(const AudioClip& clip);
};

class RigidBody : public ComponentHandle {
 public:
  using ComponentHandle::ComponentHandle;
  bool valid() const;
  explicit operator bool() const { return valid(); }
  // A kinematic body is moved by nothing but its transform: no simulation, no vehicle.
  bool isKinematic() const;
  void setKinematic(bool kinematic);
  Vec3 velocity() const;
  void setVelocity(Vec3 v);
  float mass() const;
};

class Renderer : public ComponentHandle {
 public:
  using ComponentHandle::ComponentHandle;
  bool valid() const;
  explicit operator bool() const { return valid(); }
  // The renderer's own material copies: changing one leaves other renderers alone.
  int materialCount() const;
  Texture mainTexture(int material) const;
  void setMainTexture(int material, const Texture& texture);
  Color color(int material) const;
  void setColor(int material, Color c);
};

// A UI image: colour or texture, a fill amount clamped to 0..1, an enabled switch.
class Image : public ComponentHandle {
 public:
  using ComponentHandle::ComponentHandle;
  bool valid() const;
  explicit operator bool() const { return valid(); }
  float fillAmount() const;
  void setFillAmount(float f);  // clamped to 0..1
  bool enabled() const;
  void setEnabled(bool e);
};

class Label : public ComponentHandle {
 public:
  using ComponentHandle::ComponentHandle;
  bool valid() const;
  explicit operator bool() const { return valid(); }
  const std::string& text() const;
  void setText(std::string text);
};

// The readings of a physics wheel; the physics engine writes them every step.
class WheelCollider : public ComponentHandle {
 public:
  using ComponentHandle::ComponentHandle;
  bool valid() const;
  explicit operator bool() const { return valid(); }
  float rpm() const;                 // signed revolutions per minute
  float steerAngle() const;          // degrees
  float radius() const;              // scene units
  float suspensionDistance() const;  // full suspension travel, scene units
  Vec3 position() const;             // the collider's world position
  Vec3 up() const;                   // the collider's world up direction
};

}  // namespace pk

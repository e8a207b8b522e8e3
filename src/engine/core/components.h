#pragma once
// Component data as the scene files declare it. The engine modules (physics, render,
// ui, audio) read and write these; game code reaches them through platform handles.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/math.h"

namespace pk::engine {

struct AudioSourceData {
  float volume = 1;
  bool spatial = false;
  std::vector<std::string> played;  // every clip played through it, in order
};

struct RigidBodyData {
  float mass = 1;
  bool isStatic = false;  // never moves; level geometry
  bool kinematic = false;
  Vec3 velocity;
  Vec3 angularVelocity;
  Vec3 centerOfMass;
  float drag = 0;
  float angularDrag = 0.05f;
};

enum class ColliderShape { Box, Sphere, Capsule, Mesh };

struct ColliderData {
  ColliderShape shape = ColliderShape::Box;
  Vec3 center;
  Vec3 size{1, 1, 1};  // box
  float radius = 0.5f; // sphere, capsule
  float height = 2;    // capsule, along y
  std::string mesh;    // triangle mesh name (static level geometry)
  bool trigger = false;
};

struct WheelColliderData {
  float radius = 0.35f;
  float suspensionDistance = 0.2f;
  float spring = 35000;
  float damper = 4500;
  float grip = 1;  // the tyre's friction coefficient on the road: sports tyres hold more
  Vec3 center;
  bool steers = false;
  bool drives = false;
  // Readings, written by the physics world every step.
  float rpm = 0;
  float steerAngle = 0;  // degrees; the vehicle or traffic driver sets it
  float motorTorque = 0;
  float brakeTorque = 0;
  bool grounded = false;
};

struct MaterialData {
  std::string name;
  std::string shader = "lit";  // "lit", "unlit", "sky"
  Color color;
  std::string texture;         // main texture; empty for none
  std::map<std::string, Color> colors;  // extra colours, e.g. a sky's "top" and "horizon"
  std::map<std::string, float> floats;  // extra numbers, e.g. "tiling"
};

struct RendererData {
  std::string mesh = "box";            // a built-in shape or a mesh file
  std::map<std::string, float> params; // shape parameters (e.g. "radius", "segments")
  std::vector<MaterialData> materials; // this renderer's own copies
  bool castShadows = true;
  bool enabled = true;
};

struct CameraData {
  float fov = 60;  // vertical, degrees
  float nearPlane = 0.1f;
  float farPlane = 3000;
};

struct LightData {
  Color color;
  float intensity = 1;
  float ambient = 0.35f;
};

// UI: a rectangle laid out in its parent's rectangle, Unity-style anchors.
struct RectData {
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 pos;               // offset of the pivot from the anchor point, reference pixels
  Vec2 size{100, 100};    // added to the anchors' span
};

enum class FillMethod { None, Horizontal, Vertical, Radial };

struct ImageData {
  Color color;
  std::string texture;  // empty: plain colour
  float fill = 1;       // clamped 0..1
  FillMethod fillMethod = FillMethod::None;
  bool enabled = true;
  bool raycastTarget = true;
  float cornerRadius = 0;  // reference pixels
  std::string shape;       // "", "circle", "wheel", "pedal", "lock", ... drawn by the window
};

struct LabelData {
  std::string text;
  float size = 40;  // reference pixels
  Color color;
  std::string align = "center";  // "left", "center", "right"
  bool enabled = true;
  bool raycastTarget = false;
};

struct ButtonData {
  std::string binding;     // "Class.operation", from the scene's "onClick"
  bool interactable = true;
  bool defaultFocus = false;  // the one keys start on when its panel opens
  bool pressed = false;    // held down right now (drawn highlighted)
  // Resolved at load: which behaviour runs the operation.
  uint32_t targetObject = 0;
  int targetBehaviour = -1;
};

struct CanvasData {
  int sortOrder = 0;
};

// A car's figures as its definition states them, for the garage's labels.
struct CarInfoData {
  std::string title;
  float topSpeed = 0, acceleration = 0, handling = 0;  // shown as given
};

// A label that shows one figure of a car: its text's "{}" becomes the figure.
struct CarStatData {
  enum class Stat { Title, TopSpeed, Acceleration, Handling };
  std::string car;  // path of the object with the carInfo
  Stat stat = Stat::Title;
};

}  // namespace pk::engine

#pragma once
// The scene's physics on Bullet (double precision): rigid bodies, colliders, trigger and
// collision events, ray casts and wheel colliders, stepped in fixed steps of scaled time.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "platform/services.h"

namespace pk::engine {

// A triangle mesh for static level geometry, by name.
struct TriangleMesh {
  std::vector<Vec3> vertices;
  std::vector<uint32_t> indices;  // three per triangle
};

class PhysicsWorld final : public System, public Physics {
 public:
  static constexpr double kStep = 0.02;  // seconds of scaled game time per fixed step

  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // System: bodies follow the scene's objects.
  void sceneLoaded(Scene& scene) override;
  void sceneStarted(Scene& scene) override;
  void sceneUnloading(Scene& scene) override;
  void objectDestroyed(Scene& scene, uint32_t object) override;
  // Runs as many fixed steps as the accumulated scaled time holds, each followed by its events.
  void physicsUpdate(Scene& scene, double scaledDt) override;

  // Physics: every layer but layer 2; trigger volumes only when raysHitTriggers is set.
  bool raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hit) const override;
  // Physics: the plan-view gap to layer-8 obstacles and traffic cars (engine/physics/clearance.h).
  float clearance(SceneObject body, float maxDistance) const override;

  // World settings.
  bool raysHitTriggers = false;
  Vec3 gravity{0, -9.81f, 0};
  // Run before every fixed step with its length: the drivers that set wheel torques.
  std::vector<std::function<void(Scene&, double)>> beforeStep;
  // Told of every collision as it begins, before the objects hear of it: both objects and
  // a point where they touch, in world space (the crash replay).
  std::function<void(uint32_t, uint32_t, Vec3)> onContact;
  // Mesh colliders look their triangles up here; unknown names fall back to
  // assets/meshes/<name>.obj when an assets folder is set.
  std::map<std::string, TriangleMesh> meshes;
  std::string assetsDir;

  // Inspection (tests, tools).
  int64_t stepsRun() const;  // fixed steps since the scene loaded
  // The body's pose in full precision: object position (not the centre of mass).
  bool bodyPosition(uint32_t object, double out[3]) const;
  bool inWorld(uint32_t object) const;  // the object's body or collider takes part now

  // One solid collider taking part now, as a box in the world: a box collider exactly,
  // any other shape by its bounds in its own frame. Triangle meshes are left out.
  struct SolidPart {
    uint32_t object = 0;  // the object that carries the collider
    uint32_t owner = 0;   // the object a collision names: the body's owner, or the carrier
    double center[3] = {0, 0, 0};
    Quat rotation;
    Vec3 halfExtents;
    bool moving = false;  // part of a body that is not static
  };
  void solidParts(std::vector<SolidPart>& out) const;
  // Told of every collision as it begins, with the two objects a behaviour would be given.
  std::vector<std::function<void(uint32_t, uint32_t)>> onCollision;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pk::engine

#pragma once
// Inside the physics module: the Bullet objects behind each scene object.
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "engine/core/scene.h"
#include "engine/physics/clearance.h"

namespace pk::engine::physics {

inline btVector3 bt(Vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 vec(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
inline Quat quat(const btQuaternion& q) {
  return Quat{float(q.x()), float(q.y()), float(q.z()), float(q.w())}.normalized();
}

// Collision groups: bodies meet everything; static geometry and triggers meet bodies only.
enum Group : int { kBodies = 1, kStatic = 2, kTriggers = 4 };

struct Wheel {
  uint32_t object = 0;
  btVector3 anchor;  // suspension top, in the body's centre-of-mass frame
  double rpm = 0;
};

// One collision object: a rigid body (with its children's colliders), the solid colliders
// of an object without a body, or the trigger colliders of one object.
struct Entry {
  enum Kind { Body, Static, Trigger } kind = Static;
  uint32_t object = 0;  // the body's object, or the object carrying the colliders
  uint32_t generation = 0;
  // Declared so that each goes before what it points into: object, compound, parts, triangles.
  std::vector<std::vector<btScalar>> meshVertices;
  std::vector<std::vector<int>> meshIndices;
  std::vector<std::unique_ptr<btTriangleIndexVertexArray>> meshData;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<uint32_t> childObject;  // compound child -> object carrying that collider
  std::unique_ptr<btCollisionObject> co;
  btRigidBody* body = nullptr;  // set for Body entries
  bool dynamic = false;         // a Body that is not static (it may be kinematic now)
  bool kinematic = false;
  bool inWorld = false;
  bool followsBody = false;  // a trigger or static collider below a moving body
  bool dirty = false;        // rebuild before the next step
  uint32_t stamp = 0;        // transform stamps of the object and its ancestors, last synced
  btVector3 com{0, 0, 0};    // centre of mass in the object's frame
  btScalar mass = 0;
  btVector3 inertia{0, 0, 0};
  Vec3 lastVelocity, lastAngular;  // what the last step wrote into RigidBodyData
  std::vector<Wheel> wheels;
  // Each child's outline on the ground (clearance), taken with the object at plannedAt.
  struct Plan {
    PlanBox box;
    bool made = false;
  };
  std::vector<Plan> plans;
  btTransform plannedAt;

  uint32_t objectOfChild(int index) const {
    return index >= 0 && size_t(index) < childObject.size() ? childObject[size_t(index)] : object;
  }
};

// btCollisionWorld::rayTest, with boxes and spheres met exactly (and much sooner).
void castRay(btCollisionWorld& world, const btVector3& from, const btVector3& to,
             btCollisionWorld::RayResultCallback& cb);

// The wheel colliders of one body for one step: suspension, tyre forces, readings.
void stepWheels(Scene& scene, btDynamicsWorld& world, Entry& car, btScalar dt, const btVector3& gravity);

}  // namespace pk::engine::physics

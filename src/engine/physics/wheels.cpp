// Wheel colliders: a suspension ray per wheel, spring and damper along the body's up,
// and tyre friction solved as impulses against the velocity the step is about to give.
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/physics/bullet_world.h"

namespace pk::engine::physics {

namespace {

constexpr btScalar kRolling = 0.015;     // rolling resistance, share of the wheel load
constexpr btScalar kRollInfluence = 0.25;  // side forces act this far below the centre of mass
constexpr int kIterations = 10;
constexpr size_t kMaxWheels = 16;

// The ground below a wheel: not its own car, not trigger zones.
struct GroundRay : btCollisionWorld::ClosestRayResultCallback {
  GroundRay(const btVector3& from, const btVector3& to, const btCollisionObject* self)
      : ClosestRayResultCallback(from, to), self_(self) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (co == self_) return false;
    if (co->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) return false;
    return true;
  }
  const btCollisionObject* self_;
};

struct Contact {
  Wheel* wheel = nullptr;
  WheelColliderData* data = nullptr;
  bool grounded = false;
  btRigidBody* ground = nullptr;  // a moving body under the wheel takes the reaction
  btVector3 groundRel;
  btVector3 rel, fwd, side;
  btScalar massFwd = 0, massSide = 0;
  btScalar drive = 0, brakeMax = 0, gripMax = 0;
  btScalar brake = 0, lateral = 0;       // accumulated, before the friction circle
  btScalar appliedFwd = 0, appliedSide = 0;
};

btScalar effectiveMass(const btRigidBody& b, const btVector3& rel, const btVector3& dir) {
  btVector3 rc = rel.cross(dir);
  btScalar k = b.getInvMass() + rc.dot(b.getInvInertiaTensorWorld() * rc);
  return k > 0 ? 1 / k : 0;
}

}  // namespace

void stepWheels(Scene& scene, btDynamicsWorld& world, Entry& car, btScalar dt, const btVector3& gravity) {
  btRigidBody& b = *car.body;
  const btTransform& T = b.getWorldTransform();
  const btMatrix3x3& R = T.getBasis();
  btVector3 up = R.getColumn(1), carFwd = R.getColumn(2);
  btVector3 com = T.getOrigin();

  std::array<Contact, kMaxWheels> cs;
  size_t n = std::min(car.wheels.size(), kMaxWheels);
  btVector3 force(0, 0, 0), torque(0, 0, 0);

  // Suspension.
  for (size_t i = 0; i < n; ++i) {
    Contact& c = cs[i];
    c.wheel = &car.wheels[i];
    ObjectData& od = scene.data(c.wheel->object);
    if (!od.wheelCollider) continue;
    c.data = &*od.wheelCollider;
    WheelColliderData& w = *c.data;
    btScalar travel = std::max<btScalar>(w.suspensionDistance, 0);
    btScalar reach = travel + std::max<btScalar>(w.radius, 0.01);
    btVector3 top = T * c.wheel->anchor;
    btVector3 to = top - up * reach;
    GroundRay ray(top, to, &b);
    castRay(world, top, to, ray);
    if (!ray.hasHit()) continue;
    c.grounded = true;
    btScalar dist = ray.m_closestHitFraction * reach;
    btVector3 point = ray.m_hitPointWorld;
    btVector3 normal = ray.m_hitNormalWorld.normalized();
    btVector3 rel = point - com;
    btScalar compression = reach - dist;
    btScalar spring = w.spring * std::min(compression, travel);
    // Past full travel the bump stop takes over, much stiffer than the spring.
    if (compression > travel) spring += w.spring * 10 * (compression - travel);
    btScalar speed = -b.getVelocityInLocalPoint(rel).dot(up);
    btScalar load = std::max<btScalar>(0, spring + w.damper * speed);
    btVector3 f = up * load;
    b.applyForce(f, rel);
    force += f;
    torque += rel.cross(f);
    auto* under = const_cast<btRigidBody*>(btRigidBody::upcast(ray.m_collisionObject));
    if (under && under != &b && under->getInvMass() > 0) {
      c.ground = under;
      c.groundRel = point - under->getCenterOfMassPosition();
      under->applyForce(-f, c.groundRel);
    }

    btQuaternion steer(up, btScalar(w.steerAngle) * SIMD_RADS_PER_DEG);
    btVector3 dir = quatRotate(steer, carFwd);
    c.fwd = dir - normal * dir.dot(normal);
    if (c.fwd.length2() < 1e-12) continue;
    c.fwd.normalize();
    c.side = normal.cross(c.fwd).normalized();
    // Side forces act higher up, nearer the centre of mass, so the car does not roll over.
    c.rel = rel - up * (rel.dot(up) * (1 - kRollInfluence));
    c.massFwd = effectiveMass(b, c.rel, c.fwd);
    c.massSide = effectiveMass(b, c.rel, c.side);
    btScalar radius = std::max<btScalar>(w.radius, 0.01);
    c.drive = w.motorTorque / radius * dt;
    c.brakeMax = (std::max<btScalar>(w.brakeTorque, 0) / radius + kRolling * load) * dt;
    c.gripMax = btScalar(w.grip) * load * dt;
  }

  // What gravity and the springs will add during the step: friction works against that too,
  // so a braked car at rest on a slope stays put.
  btVector3 dv = (gravity + force * b.getInvMass()) * dt;
  btVector3 dw = b.getInvInertiaTensorWorld() * torque * dt;
  auto pointVelocity = [&](const Contact& c) {
    btVector3 v = b.getLinearVelocity() + dv + (b.getAngularVelocity() + dw).cross(c.rel);
    return c.ground ? v - c.ground->getVelocityInLocalPoint(c.groundRel) : v;
  };

  for (int it = 0; it < kIterations; ++it) {
    for (size_t i = 0; i < n; ++i) {
      Contact& c = cs[i];
      if (!c.grounded || c.gripMax <= 0) continue;
      btVector3 v = pointVelocity(c);
      c.lateral = std::clamp(c.lateral - v.dot(c.side) * c.massSide, -c.gripMax, c.gripMax);
      c.brake = std::clamp(c.brake - v.dot(c.fwd) * c.massFwd, -c.brakeMax, c.brakeMax);
      if (it > 0) c.brake = std::clamp(c.brake, -c.brakeMax, c.brakeMax);
      btScalar along = c.drive + c.brake, across = c.lateral;
      btScalar len = std::sqrt(along * along + across * across);
      if (len > c.gripMax) {
        along *= c.gripMax / len;
        across *= c.gripMax / len;
      }
      btVector3 impulse = c.fwd * (along - c.appliedFwd) + c.side * (across - c.appliedSide);
      b.applyImpulse(impulse, c.rel);
      if (c.ground) c.ground->applyImpulse(-impulse, c.groundRel);
      c.appliedFwd = along;
      c.appliedSide = across;
    }
  }

  // Readings.
  for (size_t i = 0; i < n; ++i) {
    Contact& c = cs[i];
    if (!c.data) continue;
    WheelColliderData& w = *c.data;
    w.grounded = c.grounded;
    btScalar radius = std::max<btScalar>(w.radius, 0.01);
    if (c.grounded && c.fwd.length2() > 0) {
      btScalar roll = pointVelocity(c).dot(c.fwd);
      c.wheel->rpm = roll / (SIMD_2_PI * radius) * 60;
    } else if (w.brakeTorque > 0) {
      c.wheel->rpm = 0;
    } else {
      // A wheel in the air keeps turning and slowly runs down.
      c.wheel->rpm *= std::pow(0.5, double(dt));
    }
    w.rpm = float(c.wheel->rpm);
  }
}

}  // namespace pk::engine::physics

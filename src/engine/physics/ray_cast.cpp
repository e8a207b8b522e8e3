// Rays through the world. Bullet meets a ray with a convex shape by casting a point at it
// iteratively, to about a centimetre, and that was most of a headless tick (every wheel and
// every camera casts each tick); boxes and spheres, nearly every collider here, are met exactly.
#include <cmath>

#include "engine/physics/bullet_world.h"

namespace pk::engine::physics {

namespace {

// Where the ray from..to (in the box's frame) first enters the box, as a share of its length.
// A ray that starts inside does not hit it, as with Bullet's own cast.
bool enterBox(const btVector3& from, const btVector3& to, const btVector3& half, btScalar& fraction, btVector3& normal) {
  btScalar enter = 0, exit = 1;
  int axis = -1;
  btScalar sign = 0;
  btVector3 d = to - from;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(d[i]) < btScalar(1e-12)) {
      if (from[i] < -half[i] || from[i] > half[i]) return false;
      continue;
    }
    btScalar a = (-half[i] - from[i]) / d[i], b = (half[i] - from[i]) / d[i];
    btScalar s = -1;
    if (a > b) {
      std::swap(a, b);
      s = 1;
    }
    if (a > enter) {
      enter = a;
      axis = i;
      sign = s;
    }
    exit = std::min(exit, b);
    if (enter > exit) return false;
  }
  if (axis < 0) return false;  // starts inside
  fraction = enter;
  normal = btVector3(0, 0, 0);
  normal[axis] = sign;
  return true;
}

bool enterSphere(const btVector3& from, const btVector3& to, btScalar radius, btScalar& fraction, btVector3& normal) {
  btVector3 d = to - from;
  btScalar a = d.length2(), b = from.dot(d), c = from.length2() - radius * radius;
  if (c <= 0 || a <= 0 || b > 0) return false;  // inside, no length, or heading away
  btScalar disc = b * b - a * c;
  if (disc < 0) return false;
  btScalar t = (-b - std::sqrt(disc)) / a;
  if (t > 1) return false;
  fraction = t;
  normal = (from + d * t).normalized();
  return true;
}

// The exact shapes; anything else goes to Bullet.
bool exact(const btCollisionShape* s) {
  return s->getShapeType() == BOX_SHAPE_PROXYTYPE || s->getShapeType() == SPHERE_SHAPE_PROXYTYPE;
}

struct Walk : btBroadphaseRayCallback {
  Walk(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb)
      : from_(from), to_(to), cb_(cb) {
    btVector3 dir = (to - from).normalized();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = dir.dot(to - from);
  }

  bool process(const btBroadphaseProxy* proxy) override {
    if (cb_.m_closestHitFraction == 0) return false;
    auto* co = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (!cb_.needsCollision(co->getBroadphaseHandle())) return true;
    const btCollisionShape* shape = co->getCollisionShape();
    if (shape->isCompound()) {
      auto* compound = static_cast<const btCompoundShape*>(shape);
      int n = compound->getNumChildShapes();
      bool simple = n <= 32;
      for (int i = 0; simple && i < n; ++i) simple = exact(compound->getChildShape(i));
      if (simple) {
        for (int i = 0; i < n; ++i) meet(co, compound->getChildShape(i), co->getWorldTransform() * compound->getChildTransform(i), i);
        return true;
      }
    } else if (exact(shape)) {
      meet(co, shape, co->getWorldTransform(), -1);
      return true;
    }
    btTransform a(btQuaternion::getIdentity(), from_), b(btQuaternion::getIdentity(), to_);
    btCollisionWorld::rayTestSingle(a, b, co, shape, co->getWorldTransform(), cb_);
    return true;
  }

  // One box or sphere at `world`; `child` is its index in a compound, or -1.
  void meet(const btCollisionObject* co, const btCollisionShape* shape, const btTransform& world, int child) {
    btTransform inv = world.inverse();
    btVector3 f = inv * from_, t = inv * to_;
    btScalar fraction = 0;
    btVector3 normal;
    bool hit = shape->getShapeType() == BOX_SHAPE_PROXYTYPE
                   ? enterBox(f, t, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), fraction, normal)
                   : enterSphere(f, t, static_cast<const btSphereShape*>(shape)->getRadius(), fraction, normal);
    if (!hit || fraction >= cb_.m_closestHitFraction) return;
    btCollisionWorld::LocalShapeInfo info;
    info.m_shapePart = -1;
    info.m_triangleIndex = child;
    btCollisionWorld::LocalRayResult r(co, child >= 0 ? &info : nullptr, world.getBasis() * normal, fraction);
    cb_.addSingleResult(r, true);
  }

  btVector3 from_, to_;
  btCollisionWorld::RayResultCallback& cb_;
};

}  // namespace

void castRay(btCollisionWorld& world, const btVector3& from, const btVector3& to,
             btCollisionWorld::RayResultCallback& cb) {
  Walk walk(from, to, cb);
  world.getBroadphase()->rayTest(from, to, walk);
}

}  // namespace pk::engine::physics

#include <gtest/gtest.h>

#include <random>

#include "engine/physics/bullet_world.h"

namespace pk::engine::physics {
namespace {

// A small Bullet world of turned boxes and spheres, alone and in a compound, and a capsule,
// which is left to Bullet's own cast.
struct RayWorld {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::unique_ptr<btCompoundShape> compound = std::make_unique<btCompoundShape>();
  std::vector<std::unique_ptr<btCollisionObject>> objects;

  void add(btCollisionShape* shape, btVector3 at, btQuaternion turn) {
    auto co = std::make_unique<btCollisionObject>();
    co->setCollisionShape(shape);
    co->setWorldTransform(btTransform(turn, at));
    world.addCollisionObject(co.get());
    objects.push_back(std::move(co));
  }
  btCollisionShape* keep(btCollisionShape* s) {
    shapes.emplace_back(s);
    return s;
  }
  RayWorld() {
    add(keep(new btBoxShape({2, 0.5, 1})), {0, 0, 0}, btQuaternion({0, 1, 0}, 0.6));
    add(keep(new btSphereShape(0.8)), {4, 1, 0}, btQuaternion::getIdentity());
    compound->addChildShape(btTransform(btQuaternion({1, 0, 0}, 0.3), {0, 0, 0}), keep(new btBoxShape({1, 1, 1})));
    compound->addChildShape(btTransform(btQuaternion::getIdentity(), {0, 2.5, 0}), keep(new btSphereShape(0.7)));
    compound->addChildShape(btTransform(btQuaternion({0, 0, 1}, 0.8), {2, 0, 0}), keep(new btBoxShape({0.3, 1.5, 0.4})));
    add(compound.get(), {-4, 0.5, 2}, btQuaternion({1, 1, 0}, 0.4));
    add(keep(new btCapsuleShape(0.5, 1.2)), {0, 0, -4}, btQuaternion::getIdentity());
    world.updateAabbs();
  }

  // Each box or sphere with where it stands, and its object and part as a ray reports them.
  struct Solid {
    const btCollisionObject* object;
    int child;
    const btCollisionShape* shape;
    btTransform at;
    bool holds(const btVector3& world) const {
      btVector3 p = at.inverse() * world;
      if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE)
        return p.length() <= static_cast<const btSphereShape*>(shape)->getRadius();
      btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
      return std::abs(p.x()) <= h.x() && std::abs(p.y()) <= h.y() && std::abs(p.z()) <= h.z();
    }
  };
  std::vector<Solid> solids() const {
    std::vector<Solid> out;
    for (size_t i = 0; i < 3; ++i) {
      const btCollisionObject* co = objects[i].get();
      if (i != 2) out.push_back({co, -1, co->getCollisionShape(), co->getWorldTransform()});
      else
        for (int c = 0; c < compound->getNumChildShapes(); ++c)
          out.push_back({co, c, compound->getChildShape(c), co->getWorldTransform() * compound->getChildTransform(c)});
    }
    return out;
  }
};

struct Seen {
  bool hit = false;
  btScalar distance = 0;
  btVector3 normal{0, 0, 0};
  const btCollisionObject* object = nullptr;
  int child = -1;
};

struct Recorder : btCollisionWorld::ClosestRayResultCallback {
  using ClosestRayResultCallback::ClosestRayResultCallback;
  int child = -1;
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool inWorld) override {
    child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestRayResultCallback::addSingleResult(r, inWorld);
  }
};

template <class Cast>
Seen seen(Cast cast, const btVector3& from, const btVector3& to) {
  Recorder r(from, to);
  cast(r);
  return {r.hasHit(), r.m_closestHitFraction * (to - from).length(), r.m_hitNormalWorld.normalized(),
          r.m_collisionObject, r.child};
}

// The truth, stepped along the ray a millimetre at a time: the first box or sphere it enters,
// leaving out those it starts in.
Seen stepped(const std::vector<RayWorld::Solid>& solids, const btVector3& from, const btVector3& to) {
  btScalar length = (to - from).length();
  btVector3 dir = (to - from) / length;
  for (btScalar s = 0; s <= length; s += 0.001)
    for (const auto& solid : solids)
      if (!solid.holds(from) && solid.holds(from + dir * s)) return {true, s, {}, solid.object, solid.child};
  return {};
}

// Across thousands of rays aimed at and around every shape, from outside and from inside, the
// first hit is the one the stepped truth finds: the same object and part, within a
// millimetre, on a face whose normal faces the ray. The capsule is hit where Bullet hits it.
TEST(RayCast, MeetsBoxesAndSpheresExactlyAndLeavesTheRestToBullet) {
  RayWorld w;
  auto solids = w.solids();
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1, 1);
  auto around = [&](double r) { return btVector3(u(rng), u(rng), u(rng)) * r; };
  btVector3 centres[] = {{0, 0, 0}, {4, 1, 0}, {-4, 0.5, 2}, {-2, 2.5, 2}};
  const int rays = 2000;
  int hits = 0, fromInside = 0;
  for (int i = 0; i < rays; ++i) {
    const btVector3& c = centres[i % 4];
    btVector3 from = c + around(i % 5 == 0 ? 1.0 : 6.0), to = c + around(2.0);
    to = from + (to - from) * (1 + u(rng));  // some stop short of the shape
    Seen ours = seen([&](Recorder& r) { castRay(w.world, from, to, r); }, from, to);
    if (ours.object == w.objects[3].get()) continue;  // the capsule, below
    Seen truth = stepped(solids, from, to);
    for (const auto& s : solids) fromInside += s.holds(from);
    hits += truth.hit;
    EXPECT_EQ(ours.hit, truth.hit) << "ray " << i << " at " << ours.distance << " / " << truth.distance;
    if (!ours.hit || !truth.hit) continue;
    EXPECT_EQ(ours.object, truth.object) << "ray " << i;
    EXPECT_EQ(ours.child, truth.child) << "ray " << i;
    EXPECT_NEAR(ours.distance, truth.distance, 0.0015) << "ray " << i;
    EXPECT_LT(ours.normal.dot(to - from), 0) << "ray " << i;
  }
  EXPECT_GT(hits, rays / 5);  // the table really aims at the shapes, from inside them too
  EXPECT_GT(fromInside, rays / 20);

  for (btVector3 from : {btVector3(0, 3, -4), btVector3(2, 0.2, -4.5), btVector3(-1, -2, -3)}) {
    btVector3 to = btVector3(0, 0, -4) * 2 - from;
    Seen ours = seen([&](Recorder& r) { castRay(w.world, from, to, r); }, from, to);
    Seen bullet = seen([&](Recorder& r) { w.world.rayTest(from, to, r); }, from, to);
    ASSERT_TRUE(ours.hit && bullet.hit);
    EXPECT_EQ(ours.object, w.objects[3].get());
    EXPECT_EQ(ours.distance, bullet.distance);
  }
}

}  // namespace
}  // namespace pk::engine::physics

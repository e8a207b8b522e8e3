/*
 * Mirrors the scene's bodies, solid colliders and triggers as Bullet objects, one Entry each, and
 * advances them in steps of fixed length. A step copies scene changes into Bullet, runs the hooks
 * and the wheels, lets Bullet simulate once and writes moving bodies back; after that it compares
 * the contacts with the last step's and sends the messages. Loading a scene builds the entries,
 * and destroying an object marks the bodies it was part of for rebuilding at the next sync. Rays,
 * clearance and solid parts read the Bullet side, so they show the last sync or step, not scene
 * changes made since.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <tuple>

#include "engine/core/log.h"
#include "engine/physics/bullet_world.h"
#include "engine/physics/clearance.h"

namespace pk::engine {

using namespace physics;

namespace {

// Adds up the transform stamps of the object and its ancestors, so a parent's move shows in the
// child's sum too: stamps 3, 5 and 2 give 10, and 11 once the middle one goes to 6. The sum is
// compared for equality only, so its size means nothing.
uint32_t chainStamp(const Scene& scene, uint32_t i) {
  uint32_t s = 0;
  for (; i != kNoObject; i = scene.data(i).parent) s += scene.data(i).transformStamp;
  return s;
}

// The object's world transform, in the precision the scene keeps.
btTransform worldOf(const Scene& scene, uint32_t i) {
  return btTransform(bt(scene.worldRotation(i)), bt(scene.worldPosition(i)));
}

// Reads just the "v" and "f" lines of a Wavefront OBJ file. False for a file that cannot be
// opened, a corner that names no vertex read so far, or a file without triangles; the mesh may
// then be half filled, so the caller must drop it.
bool readObj(const std::string& path, TriangleMesh& mesh) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ss(line);
    std::string tag;
    ss >> tag;
    if (tag == "v") {
      Vec3 v;
      ss >> v.x >> v.y >> v.z;
      mesh.vertices.push_back(v);
    } else if (tag == "f") {
      std::vector<uint32_t> face;
      std::string corner;
      while (ss >> corner) {
        // strtol stops at the first slash, so "7/2/5" gives vertex 7. A corner that is no number
        // gives 0, which the range check turns down.
        long n = std::strtol(corner.c_str(), nullptr, 10);
        // Negative numbers count back from the newest vertex: with 8 read so far, -1 becomes 8 - 1
        // + 1 = 8, the last one.
        if (n < 0) n = long(mesh.vertices.size()) + n + 1;
        if (n < 1 || size_t(n) > mesh.vertices.size()) return false;
        face.push_back(uint32_t(n - 1));
      }
      // Cuts the face into a fan round its first corner: corners 0 1 2 3 give (0,1,2) and (0,2,3).
      // That covers convex faces; fewer than three corners give nothing.
      for (size_t k = 2; k < face.size(); ++k) {
        mesh.indices.push_back(face[0]);
        mesh.indices.push_back(face[k - 1]);
        mesh.indices.push_back(face[k]);
      }
    }
  }
  return !mesh.indices.empty();
}

// Ray queries: every layer but 2, triggers as the world says, closest hit. (Bullet's rays
// pass out of a collider they start in without a hit.)
struct QueryRay : btCollisionWorld::ClosestRayResultCallback {
  QueryRay(const btVector3& from, const btVector3& to, const Scene& s, bool triggers)
      : ClosestRayResultCallback(from, to), scene(s), hitTriggers(triggers) {}
  const Scene& scene;
  bool hitTriggers;
  uint32_t hitObject = kNoObject;

  // Returning the closest fraction so far, with nothing recorded, makes the ray go on as if the
  // object were not there. The last accepted hit sets hitObject, so hits must arrive no farther
  // away than the closest one yet, as the base class also expects.
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    auto* e = static_cast<const Entry*>(r.m_collisionObject->getUserPointer());
    if (!e) return m_closestHitFraction;
    if (e->kind == Entry::Trigger && !hitTriggers) return m_closestHitFraction;
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
    // A mesh child reports the triangle that was hit, say 37, where other shapes give the child's
    // number. With one child the answer can only be 0.
    if (e->compound && e->compound->getNumChildShapes() == 1) child = 0;
    uint32_t obj = e->objectOfChild(child);
    if (scene.data(obj).layer == 2) return m_closestHitFraction;
    hitObject = obj;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
  }
};

}  // namespace

// The Bullet side of one scene at a time. Entries name their object by index, and the generation
// stored with it tells a later object that reuses the index from the one the entry was built for.
struct PhysicsWorld::Impl {
  PhysicsWorld& owner;
  Scene* scene = nullptr;
  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btBroadphaseInterface> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  std::vector<std::unique_ptr<Entry>> entries;
  // The entries in the world, in the order of `entries`: a scene's other levels hold most
  // entries, and a step visits only these while no object's activity changed.
  std::vector<Entry*> live;
  // Set when an entry joins or leaves the world, which makes the next liveEntries() refill `live`.
  // Until then `live` may still point to entries that have been freed.
  bool liveStale = true;
  uint32_t syncedActive = 0;  // the scene's activeStamp() at the last full sync
  bool fullSync = true;       // an entry to rebuild, or a new world: visit every entry
  // Time received but not yet simulated; what is left over after the whole steps waits here for
  // the next update.
  double accumulator = 0;
  int64_t steps = 0;
  struct Event {
    enum Kind { Enter, Exit, Collide } kind;
    uint32_t a, b;
    Vec3 point{};  // a collision's first point of contact, world space
  };
  // Filled completely before the first message goes out, because a handler may destroy objects,
  // and with them entries and pairs that the collecting reads.
  std::vector<Event> events;

  // Pairs touching after the last step: (trigger object, other object) and
  // (lower owner, higher owner) of a collision.
  // Sorted vectors, reused step to step so a steady frame allocates nothing.
  using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;
  // Both stay sorted between steps, which has() depends on: collectEvents swaps in sorted lists,
  // and erasing from them keeps the order.
  Pairs triggerPairs, contactPairs;
  Pairs triggersNow, touchingNow, penetratingNow, contactsNow;
  std::vector<std::pair<std::pair<uint32_t, uint32_t>, Vec3>> contactPoints;  // where penetrating pairs touch
  std::vector<std::pair<uint32_t, PlanBox>> plans;  // clearance(), reused
  std::vector<PlanBox> mine;

  explicit Impl(PhysicsWorld& o) : owner(o) {}

  void createWorld() {
    // Bullet's default pools (4096 contact manifolds and algorithms, about 6 MB) are far more
    // than a level's bodies touch at once; past the pool it allocates as it goes.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = 512;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = 512;
    config = std::make_unique<btDefaultCollisionConfiguration>(pools);
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(),
                                                      solver.get(), config.get());
    world->setGravity(bt(owner.gravity));
    // None of the entries is in a new world yet, so the short path through the live ones would
    // find nothing to add.
    fullSync = liveStale = true;
    accumulator = 0;
    steps = 0;
  }

  void destroyWorld() {
    // Every object leaves the world before anything it uses is freed.
    for (auto& e : entries) removeFromWorld(*e);
    entries.clear();
    live.clear();
    triggerPairs.clear();
    contactPairs.clear();
    // The world uses the solver, broadphase and dispatcher, and the dispatcher uses the
    // configuration, so they go in the reverse of the order createWorld made them in.
    world.reset();
    solver.reset();
    broadphase.reset();
    dispatcher.reset();
    config.reset();
    scene = nullptr;
  }

  // A body marked static or without mass counts as static geometry. A frozen one is still
  // `dynamic` and keeps its group, so freezing it does not change what it meets.
  int groupOf(const Entry& e) const {
    return e.kind == Entry::Body ? (e.dynamic ? kBodies : kStatic)
                                 : e.kind == Entry::Trigger ? kTriggers : kStatic;
  }
  // Bullet's default filter pairs two objects only if each one's mask holds the other's group. A
  // body's mask is 1 | 2 | 4 = 7; a wall (group 2) and a trigger (group 4) both have mask 1, and 4
  // & 1 = 0, so they are not paired.
  int maskOf(const Entry& e) const {
    return groupOf(e) == kBodies ? (kBodies | kStatic | kTriggers) : kBodies;
  }

  void addToWorld(Entry& e) {
    if (e.inWorld) return;
    // Rigid bodies need addRigidBody, which gives moving ones their gravity and lists them among
    // those Bullet moves; a plain collision object has no use for either.
    if (e.body) world->addRigidBody(e.body, groupOf(e), maskOf(e));
    else world->addCollisionObject(e.co.get(), groupOf(e), maskOf(e));
    e.inWorld = true;
    liveStale = true;
  }
  void removeFromWorld(Entry& e) {
    if (!e.inWorld) return;
    if (e.body) world->removeRigidBody(e.body);
    else world->removeCollisionObject(e.co.get());
    e.inWorld = false;
    liveStale = true;
    // Pairs of an object that leaves go silently, as its behaviours no longer run.
    std::erase_if(triggerPairs, [&](auto& p) { return involves(e, p.first) || involves(e, p.second); });
    // A contact pair names a body by its own object, so one comparison is enough here. A trigger
    // pair names the child that was inside, which is why involves() looks through the children.
    std::erase_if(contactPairs, [&](auto& p) { return p.first == e.object || p.second == e.object; });
  }
  // Before an entry is freed: no other object keeps it on its ignore list.
  void forget(Entry& gone) {
    // A false check means the freed object is on this entry's ignore list. Bullet keeps plain
    // pointers there, and one left behind could match a new object made at the same address.
    for (auto& e : entries)
      if (e.get() != &gone && !e->co->checkCollideWithOverride(gone.co.get()))
        e->co->setIgnoreCollisionCheck(gone.co.get(), false);
  }
  static bool involves(const Entry& e, uint32_t obj) {
    return obj == e.object || std::find(e.childObject.begin(), e.childObject.end(), obj) != e.childObject.end();
  }

  // ---- building ----

  btCollisionShape* makeShape(Entry& e, const ColliderData& c, Vec3 scale) {
    // The simple shapes need sizes without a sign. Mesh vertices below take the signed scale, so a
    // mirrored object gets a mirrored mesh.
    Vec3 s{std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)};
    // A sphere has to stay round, so it grows by the largest scale: radius 0.5 at scale (1, 3, 2)
    // becomes 1.5.
    float maxS = std::max({s.x, s.y, s.z});
    std::unique_ptr<btCollisionShape> shape;
    switch (c.shape) {
      case ColliderShape::Box:
        // Bullet takes half sizes: a side of 2 at scale 1.5 is 3 long and is passed as 1.5.
        shape = std::make_unique<btBoxShape>(
            btVector3(c.size.x * s.x, c.size.y * s.y, c.size.z * s.z) * 0.5);
        break;
      case ColliderShape::Sphere:
        shape = std::make_unique<btSphereShape>(c.radius * maxS);
        break;
      case ColliderShape::Capsule: {
        float r = c.radius * std::max(s.x, s.z), h = c.height * s.y;
        // The collider's height includes both round ends, while Bullet wants the straight part
        // alone: height 2 with radius 0.5 passes 2 - 1 = 1. At twice the radius or less no
        // straight part is left, so a sphere takes over.
        if (h > 2 * r) shape = std::make_unique<btCapsuleShape>(r, h - 2 * r);
        else shape = std::make_unique<btSphereShape>(r);
        break;
      }
      case ColliderShape::Mesh: {
        const TriangleMesh* mesh = findMesh(c.mesh);
        if (!mesh) {
          Log::write("physics: no triangle mesh \"" + c.mesh + "\"; the collider is left out");
          return nullptr;
        }
        // Bullet reads vertices and indices in place, so the entry must keep them as long as the
        // shape. Another mesh may make the outer vector grow, but the inner ones are moved then
        // and their data stays at the same address.
        auto& verts = e.meshVertices.emplace_back();
        for (Vec3 v : mesh->vertices) {
          verts.push_back(v.x * scale.x);
          verts.push_back(v.y * scale.y);
          verts.push_back(v.z * scale.z);
        }
        auto& idx = e.meshIndices.emplace_back(mesh->indices.begin(), mesh->indices.end());
        auto arr = std::make_unique<btTriangleIndexVertexArray>(
            int(idx.size() / 3), idx.data(), int(3 * sizeof(int)), int(verts.size() / 3),
            verts.data(), int(3 * sizeof(btScalar)));
        shape = std::make_unique<btBvhTriangleMeshShape>(arr.get(), true);
        e.meshData.push_back(std::move(arr));
        break;
      }
    }
    e.shapes.push_back(std::move(shape));
    return e.shapes.back().get();
  }

  // Looks among the meshes already known, then tries the file and keeps what it read. A failure is
  // not remembered, so a missing mesh is looked for again at each build. Empty names and names
  // with ".." never reach the disk.
  const TriangleMesh* findMesh(const std::string& name) {
    auto it = owner.meshes.find(name);
    if (it != owner.meshes.end()) return &it->second;
    if (owner.assetsDir.empty() || name.empty() || name.find("..") != std::string::npos) return nullptr;
    TriangleMesh m;
    if (!readObj(owner.assetsDir + "/meshes/" + name + ".obj", m)) return nullptr;
    return &(owner.meshes[name] = std::move(m));
  }

  // Adds the object's colliders of one kind (solid or trigger) to a compound whose frame is `frame`.
  void addColliders(Entry& e, uint32_t obj, bool triggers, const btTransform& frameInv) {
    const ObjectData& d = scene->data(obj);
    btTransform objWorld = worldOf(*scene, obj);
    Vec3 scale = scene->worldScale(obj);
    for (const ColliderData& c : d.colliders) {
      if (c.trigger != triggers) continue;
      // Bullet's triangle-mesh shape is meant for geometry that stays put and gives no inertia for
      // a moving body. The test is on `dynamic`, so a body that is frozen just now loses its mesh
      // colliders as well.
      if (c.shape == ColliderShape::Mesh && e.kind == Entry::Body && e.dynamic) {
        Log::write("physics: a mesh collider on a moving body (" + scene->pathOf(obj) + ") is left out");
        continue;
      }
      btCollisionShape* shape = makeShape(e, c, scale);
      if (!shape) continue;
      btVector3 center(c.center.x * scale.x, c.center.y * scale.y, c.center.z * scale.z);
      // Read from the right: the collider's centre in its object, then out to the world, then into
      // the compound's frame. For a static or trigger entry frameInv undoes objWorld, so a centre
      // of (1, 0, 0) at scale 2 ends up at (2, 0, 0).
      btTransform local = frameInv * objWorld * btTransform(btQuaternion::getIdentity(), center);
      e.compound->addChildShape(local, shape);
      // Must grow together with the compound's children: contacts report a child's number, and
      // objectOfChild looks it up here.
      e.childObject.push_back(obj);
    }
  }

  // Objects below a body that belong to it: down to (not into) any nested body.
  void bodyParts(uint32_t obj, std::vector<uint32_t>& out, bool root) {
    const ObjectData& d = scene->data(obj);
    if (!d.alive) return;
    if (!root && d.rigidBody) return;
    out.push_back(obj);
    for (uint32_t c : d.children) bodyParts(c, out, false);
  }

  // The nearest object with a rigid body, starting with obj itself, or kNoObject when nothing up
  // to the root has one.
  uint32_t bodyOwner(uint32_t obj) const {
    for (uint32_t i = obj; i != kNoObject; i = scene->data(i).parent)
      if (scene->data(i).rigidBody) return i;
    return kNoObject;
  }

  // Each entry has its own allocation, so this reference and the user pointers Bullet keeps stay
  // good while `entries` grows. `co` is still null here: the caller has to set it or take the
  // entry out again.
  Entry& newEntry(Entry::Kind kind, uint32_t obj) {
    auto e = std::make_unique<Entry>();
    e->kind = kind;
    e->object = obj;
    e->generation = scene->data(obj).generation;
    e->compound = std::make_unique<btCompoundShape>();
    e->stamp = chainStamp(*scene, obj);
    entries.push_back(std::move(e));
    return *entries.back();
  }

  void buildBody(uint32_t obj) {
    ObjectData& d = scene->data(obj);
    const RigidBodyData& rb = *d.rigidBody;
    Entry& e = newEntry(Entry::Body, obj);
    e.dynamic = !rb.isStatic && rb.mass > 0;
    e.kinematic = rb.kinematic;
    e.com = e.dynamic ? bt(rb.centerOfMass) : btVector3(0, 0, 0);
    btTransform objWorld = worldOf(*scene, obj);
    // Bullet places a body by its centre of mass, so the colliders are laid out around that point.
    // With the centre 0.3 below the object's origin, a collider at the origin sits at +0.3 in the
    // compound.
    btTransform comWorld = objWorld * btTransform(btQuaternion::getIdentity(), e.com);
    btTransform inv = comWorld.inverse();
    std::vector<uint32_t> parts;
    bodyParts(obj, parts, true);
    for (uint32_t p : parts) addColliders(e, p, false, inv);
    bool solid = e.compound->getNumChildShapes() > 0;
    if (!solid) {
      // A body needs a shape; a small sphere that touches nothing stands in.
      e.shapes.push_back(std::make_unique<btSphereShape>(0.05));
      e.compound->addChildShape(btTransform::getIdentity(), e.shapes.back().get());
      e.childObject.push_back(obj);
    }
    e.mass = e.dynamic ? rb.mass : 0;
    e.inertia = btVector3(0, 0, 0);
    // Bullet estimates a compound's inertia from its bounding box, so the children must all be in
    // by now.
    if (e.dynamic) e.compound->calculateLocalInertia(e.mass, e.inertia);
    bool kin = e.dynamic && e.kinematic;
    // A frozen body starts with mass 0 and no inertia; the real values stay in the entry for
    // setKinematic to put back. Without a motion state, poses are set and read on the body
    // directly.
    btRigidBody::btRigidBodyConstructionInfo info(kin ? 0 : e.mass, nullptr, e.compound.get(),
                                                  kin ? btVector3(0, 0, 0) : e.inertia);
    info.m_startWorldTransform = comWorld;
    info.m_friction = 0.5;
    info.m_restitution = 0;
    // Bullet's damping is the share of speed lost per second and must lie between 0 and 1, so a
    // drag of 1.5 acts as 1.
    info.m_linearDamping = std::clamp<btScalar>(rb.drag, 0, 1);
    info.m_angularDamping = std::clamp<btScalar>(rb.angularDrag, 0, 1);
    auto body = std::make_unique<btRigidBody>(info);
    body->setUserPointer(&e);
    // Bullet lets slow bodies fall asleep, and setting a velocity does not wake them, so a resting
    // body could miss what the scene tells it.
    body->setActivationState(DISABLE_DEACTIVATION);
    if (!solid) body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (kin) body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (e.dynamic && !kin) {
      body->setLinearVelocity(bt(rb.velocity));
      body->setAngularVelocity(bt(rb.angularVelocity));
    }
    // Starts equal to the scene's velocity, so the first sync sees no change and leaves the body's
    // own value alone.
    e.lastVelocity = rb.velocity;
    e.lastAngular = rb.angularVelocity;
    e.body = body.get();
    e.co = std::move(body);
    // Wheels: suspension tops in the centre-of-mass frame.
    for (uint32_t p : parts) {
      const ObjectData& pd = scene->data(p);
      if (!pd.wheelCollider || !e.dynamic) continue;
      Wheel w;
      w.object = p;
      btVector3 top = worldOf(*scene, p) * bt(pd.wheelCollider->center);
      w.anchor = inv * top;
      e.wheels.push_back(w);
    }
  }

  // Takes the object's own colliders of one kind, not its children's. When none can be made, for
  // instance because the mesh is missing, the entry is removed again, so afterwards entries.back()
  // may belong to another object.
  void buildColliderEntry(uint32_t obj, bool triggers, uint32_t owner) {
    Entry& e = newEntry(triggers ? Entry::Trigger : Entry::Static, obj);
    btTransform objWorld = worldOf(*scene, obj);
    addColliders(e, obj, triggers, objWorld.inverse());
    if (e.compound->getNumChildShapes() == 0) {
      entries.pop_back();
      return;
    }
    e.followsBody = owner != kNoObject;
    auto co = std::make_unique<btCollisionObject>();
    co->setCollisionShape(e.compound.get());
    co->setWorldTransform(objWorld);
    co->setUserPointer(&e);
    co->setFriction(0.8);
    co->setActivationState(DISABLE_DEACTIVATION);
    if (triggers) co->setCollisionFlags(co->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // Colliders below a body are moved by place() from step to step, which Bullet calls kinematic;
    // the others count as static.
    if (e.followsBody) co->setCollisionFlags(co->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    else co->setCollisionFlags(co->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
    e.co = std::move(co);
  }

  // A body takes in the solid colliders below it, so the second pass makes solid entries only for
  // objects no body owns, while triggers get entries of their own. A car with a trigger below it
  // gives two entries, a lone wall one. Linking comes last, when both sides exist.
  void buildScene() {
    for (uint32_t i : scene->hierarchyOrder())
      if (scene->data(i).rigidBody) buildBody(i);
    for (uint32_t i : scene->hierarchyOrder()) {
      const ObjectData& d = scene->data(i);
      if (d.colliders.empty()) continue;
      uint32_t owner = bodyOwner(i);
      bool anyTrigger = false, anySolid = false;
      for (auto& c : d.colliders) (c.trigger ? anyTrigger : anySolid) = true;
      if (anySolid && owner == kNoObject) buildColliderEntry(i, false, kNoObject);
      if (anyTrigger) buildColliderEntry(i, true, owner);
    }
    linkOwnTriggers();
  }

  // A car's own triggers never report its own body.
  void linkOwnTriggers() {
    for (auto& t : entries) {
      if (t->kind != Entry::Trigger || !t->followsBody) continue;
      uint32_t owner = bodyOwner(t->object);
      for (auto& b : entries)
        if (b->kind == Entry::Body && b->object == owner && t->co->checkCollideWithOverride(b->co.get())) {
          // Bullet adds to the ignore list without looking for duplicates, and this runs again
          // after each rebuild, so the check above keeps a pair from being listed twice.
          t->co->setIgnoreCollisionCheck(b->co.get(), true);
          b->co->setIgnoreCollisionCheck(t->co.get(), true);
        }
    }
  }

  Entry* bodyEntry(uint32_t obj) const {
    for (auto& e : entries)
      if (e->kind == Entry::Body && e->object == obj) return e.get();
    return nullptr;
  }

  // Replaces an entry by one built from the scene as it is now. `old` is freed halfway, so what is
  // needed later is copied first, and the new entry goes to the back of `entries`.
  void rebuild(Entry& old) {
    uint32_t obj = old.object;
    bool had = old.body != nullptr;
    btTransform t = old.co->getWorldTransform();
    btVector3 v = had ? old.body->getLinearVelocity() : btVector3(0, 0, 0);
    btVector3 w = had ? old.body->getAngularVelocity() : btVector3(0, 0, 0);
    Entry::Kind kind = old.kind;
    uint32_t stamp = old.stamp;
    bool wasIn = old.inWorld;
    // Its touching pairs carry over: the same object is still where it was.
    Pairs keepTriggers = triggerPairs, keepContacts = contactPairs;
    // This drops the object's pairs. Without the copies put back below, the next step would send a
    // second enter or collision for things that were touching all along.
    removeFromWorld(old);
    triggerPairs = std::move(keepTriggers);
    contactPairs = std::move(keepContacts);
    forget(old);
    std::erase_if(entries, [&](auto& p) { return p.get() == &old; });
    if (!scene->data(obj).alive) return;
    if (kind == Entry::Body) {
      buildBody(obj);
      Entry& e = *entries.back();
      if (e.dynamic && !e.kinematic) {
        // Bullet's own pose and speed go back in, as the scene holds them rounded to float.
        e.body->setWorldTransform(t);
        e.body->setInterpolationWorldTransform(t);
        e.body->setLinearVelocity(v);
        e.body->setAngularVelocity(w);
      }
    } else {
      buildColliderEntry(obj, kind == Entry::Trigger, bodyOwner(obj));
    }
    // It carries on from where the old one was; a move since then still shows in the stamp.
    if (!entries.empty() && entries.back()->object == obj) {
      entries.back()->stamp = stamp;
      if (wasIn) addToWorld(*entries.back());
    }
    linkOwnTriggers();
  }

  // ---- stepping ----

  void setKinematic(Entry& e, bool k) {
    // Bullet sorts bodies into moving and fixed ones as they are added, so the body goes out,
    // changes and comes back. Calling the world directly, and not removeFromWorld, keeps its
    // touching pairs, and `live` stays right because membership ends as it began.
    bool was = e.inWorld;
    if (was) world->removeRigidBody(e.body);
    e.inWorld = false;
    int flags = e.body->getCollisionFlags();
    if (k) {
      e.body->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
      e.body->setMassProps(0, btVector3(0, 0, 0));
      e.body->setLinearVelocity(btVector3(0, 0, 0));
      e.body->setAngularVelocity(btVector3(0, 0, 0));
    } else {
      e.body->setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
      e.body->setMassProps(e.mass, e.inertia);
      // Setting the mass changes the inertia in the body's own frame only; the one in world axes
      // has to be worked out again from it.
      e.body->updateInertiaTensor();
    }
    e.body->setActivationState(DISABLE_DEACTIVATION);
    e.kinematic = k;
    if (was) {
      world->addRigidBody(e.body, groupOf(e), maskOf(e));
      e.inWorld = true;
    }
  }

  // Puts the Bullet object where the scene has it now. A body is shifted to its centre of mass: an
  // upright object at height 1 with the centre at -0.3 is placed at 0.7.
  void place(Entry& e) {
    btTransform t = worldOf(*scene, e.object);
    if (e.body) {
      t = t * btTransform(btQuaternion::getIdentity(), e.com);
      e.body->setWorldTransform(t);
      // Bullet works out a kinematic body's speed from the difference between these two poses.
      // Setting both makes the move a jump without speed, which does not fling what it touches.
      e.body->setInterpolationWorldTransform(t);
      e.body->clearForces();
    } else {
      e.co->setWorldTransform(t);
      e.co->setInterpolationWorldTransform(t);
    }
  }

  // Returns the member itself, so a loop over it must not free entries. Joining or leaving during
  // the loop shows only at the next call.
  const std::vector<Entry*>& liveEntries() {
    if (liveStale) {
      live.clear();
      for (auto& e : entries)
        if (e->inWorld) live.push_back(e.get());
      liveStale = false;
    }
    return live;
  }

  // Entries with solid parts that a plan-view measure sees (solidParts, clearance).
  static bool hasSolidParts(const Entry& e) {
    if (!e.inWorld || e.kind == Entry::Trigger || !e.compound) return false;
    return !(e.body && (e.body->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE));
  }
  static uint32_t ownerOfChild(const Entry& e, int i) {
    return e.kind == Entry::Body ? e.object : e.objectOfChild(i);
  }
  static bool isMesh(const Entry& e, int i) {
    return e.compound->getChildShape(i)->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE;
  }
  // Boxes the shape in by its bounds in its own frame, so a sphere of radius 0.5 counts as a cube
  // with half sizes of 0.5. The middle of the bounds, not the shape's origin, is what goes to the
  // world.
  static SolidPart partOf(const Entry& e, int i) {
    btVector3 lo, hi;
    e.compound->getChildShape(i)->getAabb(btTransform::getIdentity(), lo, hi);
    btTransform t = e.co->getWorldTransform() * e.compound->getChildTransform(i);
    btVector3 c = t * ((lo + hi) * 0.5);
    SolidPart part;
    part.object = e.objectOfChild(i);
    part.owner = ownerOfChild(e, i);
    part.center[0] = c.x();
    part.center[1] = c.y();
    part.center[2] = c.z();
    part.rotation = quat(t.getRotation());
    part.halfExtents = vec((hi - lo) * 0.5);
    part.moving = e.kind == Entry::Body && e.dynamic;
    return part;
  }

  // The outlines of the solid parts whose owner `keep` accepts, in entry order, with their
  // owners. An entry's outlines are kept while it stays where it was (scenery, all but the cars).
  template <class Keep> void collectPlans(std::vector<std::pair<uint32_t, PlanBox>>& out, Keep keep) {
    for (Entry* ep : liveEntries()) {
      Entry& e = *ep;
      if (!hasSolidParts(e)) continue;
      int n = e.compound->getNumChildShapes();
      const btTransform& at = e.co->getWorldTransform();
      // The poses are compared exactly, so the smallest move drops all the entry's outlines. The
      // count differs for an entry that has no outlines yet.
      if (e.plans.size() != size_t(n) || !(e.plannedAt == at)) {
        e.plans.assign(size_t(n), Entry::Plan{});
        e.plannedAt = at;
      }
      for (int i = 0; i < n; ++i) {
        uint32_t owner = ownerOfChild(e, i);
        if (isMesh(e, i) || !keep(owner)) continue;
        Entry::Plan& plan = e.plans[size_t(i)];
        // Made on first use: `keep` may turn an owner down in one call and accept it in a later
        // one from the same pose.
        if (!plan.made) plan = {planBox(partOf(e, i)), true};
        out.push_back({owner, plan.box});
      }
    }
  }

  void syncFromScene() {
    if (fullSync || scene->activeStamp() != syncedActive) {
      // Activity may have changed anywhere: every entry joins or leaves the world as its object is.
      syncedActive = scene->activeStamp();
      fullSync = false;
      for (size_t n = 0; n < entries.size(); ++n) {
        Entry& e = *entries[n];
        const ObjectData& d = scene->data(e.object);
        // A dead object, or a new one on the same index, is not this entry's; reading on would mix
        // up two objects.
        if (!d.alive || d.generation != e.generation) continue;
        if (e.dirty) {
          rebuild(e);  // replaces the entry; it is visited again below
          // The new entry is at the back and the next one has slid into place n, so n must be
          // visited again. At n = 0 the unsigned value wraps round and the loop's ++n brings it
          // back to 0.
          --n;
          continue;
        }
        if (!scene->activeInHierarchy(e.object)) {
          removeFromWorld(e);
          continue;
        }
        follow(e, d);
      }
      return;
    }
    // Nothing changed activity since: the entries in the world are the active ones.
    for (Entry* e : liveEntries()) {
      // `dirty` needs no check here, because objectDestroyed sets fullSync along with it and so
      // forces the long path.
      const ObjectData& d = scene->data(e->object);
      if (d.alive && d.generation == e->generation) follow(*e, d);
    }
  }

  // An active entry takes part in the world where its object now is.
  void follow(Entry& e, const ObjectData& d) {
    uint32_t stamp = chainStamp(*scene, e.object);
    bool moved = stamp != e.stamp;
    if (!e.inWorld) {
      moved = true;  // it may have been moved while it was out
      addToWorld(e);
    }
    e.stamp = stamp;
    if (e.kind == Entry::Body && e.dynamic) {
      const RigidBodyData& rb = *d.rigidBody;
      if (rb.kinematic != e.kinematic) setKinematic(e, rb.kinematic);
      if (moved) place(e);
      if (!e.kinematic) {
        // Only a velocity the scene changed since writeBack is taken over. Copying it each step
        // would replace Bullet's value with one rounded to float.
        if (!(rb.velocity == e.lastVelocity)) e.body->setLinearVelocity(bt(rb.velocity));
        if (!(rb.angularVelocity == e.lastAngular)) e.body->setAngularVelocity(bt(rb.angularVelocity));
      }
    } else if (moved || e.followsBody) {
      // Colliders below a body are placed even when the stamp is unchanged, so they keep up with a
      // body that writeBack has moved.
      place(e);
    }
  }

  void writeBack() {
    for (Entry* ep : liveEntries()) {
      Entry& e = *ep;
      if (e.kind != Entry::Body || !e.dynamic || !e.inWorld) continue;
      RigidBodyData& rb = *scene->data(e.object).rigidBody;
      if (e.kinematic) {
        rb.velocity = rb.angularVelocity = {};
      } else {
        // Undoes the shift made in place(): a body at height 0.7 with its centre of mass at -0.3
        // puts the object back at 1.
        btTransform t = e.body->getWorldTransform() *
                        btTransform(btQuaternion::getIdentity(), -e.com);
        scene->setWorldPosition(e.object, vec(t.getOrigin()), false);
        scene->setWorldRotation(e.object, quat(t.getRotation()), false);
        rb.velocity = vec(e.body->getLinearVelocity());
        rb.angularVelocity = vec(e.body->getAngularVelocity());
      }
      // Remembered so that follow() can tell a velocity set by the game from the one written here.
      e.lastVelocity = rb.velocity;
      e.lastAngular = rb.angularVelocity;
    }
  }

  static bool has(const Pairs& sorted, const std::pair<uint32_t, uint32_t>& p) {
    return std::binary_search(sorted.begin(), sorted.end(), p);
  }
  static void sortUnique(Pairs& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
  }

  // Sorts Bullet's contact points into trigger pairs and collision pairs, then compares both with
  // the last step's. A pair found in both steps gives no event, however many points it touches at.
  void collectEvents(std::vector<Event>& out) {
    triggersNow.clear();
    touchingNow.clear();
    penetratingNow.clear();
    contactPoints.clear();
    int n = dispatcher->getNumManifolds();
    for (int m = 0; m < n; ++m) {
      btPersistentManifold* mf = dispatcher->getManifoldByIndexInternal(m);
      auto* A = static_cast<const Entry*>(mf->getBody0()->getUserPointer());
      auto* B = static_cast<const Entry*>(mf->getBody1()->getUserPointer());
      if (!A || !B || !A->inWorld || !B->inWorld) continue;
      bool ta = A->kind == Entry::Trigger, tb = B->kind == Entry::Trigger;
      if (ta && tb) continue;
      for (int p = 0; p < mf->getNumContacts(); ++p) {
        const btManifoldPoint& pt = mf->getContactPoint(p);
        // Bullet also keeps points that are close but still apart. A distance of 0.004 counts as
        // touching, -0.001 as overlapping.
        bool overlap = pt.getDistance() < 0;
        if (ta || tb) {
          if (!overlap) continue;
          const Entry* T = ta ? A : B;
          const Entry* O = ta ? B : A;
          // m_index0 belongs to the first object of the manifold and m_index1 to the second, so
          // the child is read from the side that is not the trigger.
          uint32_t other = O->objectOfChild(ta ? pt.m_index1 : pt.m_index0);
          triggersNow.push_back({T->object, other});
        } else {
          bool aMoves = A->kind == Entry::Body && A->dynamic && !A->kinematic;
          bool bMoves = B->kind == Entry::Body && B->dynamic && !B->kinematic;
          // Something has to be moving freely: a frozen car standing against a wall starts no
          // collision.
          if (!aMoves && !bMoves) continue;
          if (A->body && (A->body->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) continue;
          if (B->body && (B->body->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) continue;
          // The other object: the body's owner, or else the collider's object.
          uint32_t oa = A->kind == Entry::Body ? A->object : A->objectOfChild(pt.m_index0);
          uint32_t ob = B->kind == Entry::Body ? B->object : B->objectOfChild(pt.m_index1);
          // Bullet may list the two either way round; (7, 3) and (3, 7) both become (3, 7), so
          // they count as one pair.
          std::pair<uint32_t, uint32_t> key{std::min(oa, ob), std::max(oa, ob)};
          touchingNow.push_back(key);
          if (overlap) {
            penetratingNow.push_back(key);
            if (owner.onContact) contactPoints.push_back({key, vec(pt.getPositionWorldOnA())});
          }
        }
      }
    }
    // Four contact points between two objects leave four equal pairs. Sorting brings them together
    // for removal and readies the lists for has().
    sortUnique(triggersNow);
    sortUnique(touchingNow);
    sortUnique(penetratingNow);
    // Leaving before entering: a zone one collider leaves as another enters in the same step
    // ends the step with the newcomer inside.
    for (auto& p : triggerPairs)
      if (!has(triggersNow, p)) out.push_back({Event::Exit, p.first, p.second});
    for (auto& p : triggersNow)
      if (!has(triggerPairs, p)) out.push_back({Event::Enter, p.first, p.second});
    std::swap(triggerPairs, triggersNow);
    // A contact begins with real penetration and lasts while the bodies stay in contact.
    contactsNow.clear();
    // A pair that began at -0.001 lasts at 0.004, while one first seen at 0.004 does not begin
    // yet. Otherwise bodies trembling around zero would collide again and again.
    for (auto& p : touchingNow)
      if (has(contactPairs, p) || has(penetratingNow, p)) contactsNow.push_back(p);
    for (auto& p : contactsNow) {
      if (has(contactPairs, p)) continue;
      Event ev{Event::Collide, p.first, p.second};
      for (auto& [key, at] : contactPoints)
        if (key == p) {
          // The first penetrating point in Bullet's order stands for the whole contact.
          ev.point = at;
          break;
        }
      out.push_back(ev);
    }
    std::swap(contactPairs, contactsNow);
  }

  void deliver(const std::vector<Event>& events) {
    for (const Event& ev : events) {
      // Checked for each event, since the handler of an earlier one may have destroyed either
      // object.
      if (!scene->data(ev.a).alive || !scene->data(ev.b).alive) continue;
      switch (ev.kind) {
        case Event::Enter:
          scene->sendTriggerEnter(ev.a, ev.b);
          scene->sendTriggerEnter(ev.b, ev.a);
          break;
        case Event::Exit:
          scene->sendTriggerExit(ev.a, ev.b);
          scene->sendTriggerExit(ev.b, ev.a);
          break;
        case Event::Collide:
          if (owner.onContact) owner.onContact(ev.a, ev.b, ev.point);
          scene->sendCollisionEnter(ev.a, ev.b);
          scene->sendCollisionEnter(ev.b, ev.a);
          for (auto& watch : owner.onCollision) watch(ev.a, ev.b);
          break;
      }
    }
  }

  void step(double dt) {
    // The sync comes before the hooks, so they find Bullet matching the scene. `live` is fetched
    // after them, as a hook may change what is in the world.
    syncFromScene();
    for (auto& hook : owner.beforeStep) hook(*scene, dt);
    btVector3 g = bt(owner.gravity);
    world->setGravity(g);
    for (Entry* e : liveEntries()) {
      if (e->kind != Entry::Body || !e->dynamic || !e->inWorld || e->wheels.empty()) continue;
      if (!e->kinematic) {
        stepWheels(*scene, *world, *e, dt, g);
        continue;
      }
      // A frozen car's wheels stand still.
      for (Wheel& w : e->wheels) {
        // The rpm is cleared in the entry and in the scene, so no reading from before the freeze
        // stays behind.
        w.rpm = 0;
        if (auto& wc = scene->data(w.object).wheelCollider) wc->rpm = 0;
      }
    }
    // With 0 substeps Bullet advances once by exactly dt. Otherwise it would cut time into steps
    // of its own and carry a remainder beside our accumulator.
    world->stepSimulation(dt, 0);
    ++steps;
    writeBack();
    events.clear();
    collectEvents(events);
    deliver(events);
  }
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>(*this)) {}

// Members go in reverse order, which would free the entries while the world still points to them,
// so they are taken out first.
PhysicsWorld::~PhysicsWorld() { impl_->destroyWorld(); }

void PhysicsWorld::sceneLoaded(Scene& scene) {
  // Comes before `scene` is set, because destroyWorld clears it.
  impl_->destroyWorld();
  impl_->scene = &scene;
  impl_->createWorld();
  impl_->buildScene();
  // Rays cast while the scene starts see the world as it stands.
  impl_->syncFromScene();
}

void PhysicsWorld::sceneStarted(Scene& scene) {
  // Takes in what the objects changed while starting, before the first step.
  if (impl_->scene == &scene) impl_->syncFromScene();
}

void PhysicsWorld::sceneUnloading(Scene& scene) {
  if (impl_->scene == &scene) impl_->destroyWorld();
}

// Entries of the object itself go at once. A body that merely contained it, as a collider or a
// wheel, is marked and rebuilt at the next sync.
void PhysicsWorld::objectDestroyed(Scene& scene, uint32_t object) {
  Impl& m = *impl_;
  if (m.scene != &scene) return;
  for (size_t n = 0; n < m.entries.size();) {
    Entry& e = *m.entries[n];
    if (e.object == object) {
      m.removeFromWorld(e);
      m.forget(e);
      // The rest move down one, so n stays. The search goes on, since an object can have both a
      // body and a trigger entry.
      m.entries.erase(m.entries.begin() + long(n));
      continue;
    }
    bool part = std::find(e.childObject.begin(), e.childObject.end(), object) != e.childObject.end();
    for (auto& w : e.wheels) part = part || w.object == object;
    if (part) e.dirty = m.fullSync = true;  // rebuilt without it before the next step
    ++n;
  }
  // The object may be in a pair as a part of some body, which removing its own entries does not
  // cover.
  std::erase_if(m.triggerPairs, [&](auto& p) { return p.first == object || p.second == object; });
  std::erase_if(m.contactPairs, [&](auto& p) { return p.first == object || p.second == object; });
}

void PhysicsWorld::physicsUpdate(Scene& scene, double scaledDt) {
  Impl& m = *impl_;
  if (m.scene != &scene || !m.world) return;
  // Negative time counts as none, so the clock cannot run backwards.
  m.accumulator += std::max(0.0, scaledDt);
  // A hair of slack so 1/60 s frames land on steps the same way every run.
  while (m.accumulator >= kStep - 1e-9) {
    m.accumulator -= kStep;
    m.step(kStep);
  }
  // The slack can let a step run a hair early and leave about -1e-9 here; zeroing it keeps the
  // error from adding up.
  if (m.accumulator < 0) m.accumulator = 0;
}

// The direction may have any length, as it is normalised first; one of zero length, or a distance
// of 0 or less, hits nothing. `hit` may be null when only the answer matters.
bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hit) const {
  const Impl& m = *impl_;
  if (!m.world || !m.scene || maxDistance <= 0) return false;
  Vec3 dir = direction.normalized();
  if (dir.length() == 0) return false;
  btVector3 from = bt(origin), to = from + bt(dir) * btScalar(maxDistance);
  QueryRay ray(from, to, *m.scene, raysHitTriggers);
  castRay(*m.world, from, to, ray);
  if (!ray.hasHit() || ray.hitObject == kNoObject) return false;
  if (hit) {
    hit->point = vec(ray.m_hitPointWorld);
    hit->normal = vec(ray.m_hitNormalWorld.normalized());
    // The fraction is a share of the whole ray: 0.25 of a distance of 20 is 5.
    hit->distance = float(ray.m_closestHitFraction * maxDistance);
    hit->object = m.scene->handle(ray.hitObject);
  }
  return true;
}

// The smallest gap seen from above between the body and anything that fails the level, at most
// maxDistance, which also stands for "nothing near" and "no such body". It fills lists shared
// through Impl although it is const, so two calls must not run at once.
float PhysicsWorld::clearance(SceneObject body, float maxDistance) const {
  Impl& m = *impl_;
  if (!m.scene || !m.scene->resolve(body)) return maxDistance;
  const Scene& scene = *m.scene;
  uint32_t self = body.index();
  // Whatever would fail the level on touching it.
  auto fails = [&](uint32_t owner) {
    if (owner >= scene.size()) return false;
    const ObjectData& d = scene.data(owner);
    return d.layer == 8 || d.tag == "Traffic Car";
  };
  m.plans.clear();
  // One pass collects the body's own outlines and the others', told apart by owner afterwards.
  m.collectPlans(m.plans, [&](uint32_t owner) { return owner == self || fails(owner); });
  m.mine.clear();
  for (auto& [owner, b] : m.plans)
    if (owner == self) m.mine.push_back(b);
  if (m.mine.empty()) return maxDistance;
  double low = 1e18, high = -1e18, cx = 0, cz = 0, reach = 0;
  for (auto& b : m.mine) {
    low = std::min(low, b.bottom);
    high = std::max(high, b.top);
    cx += b.cx / double(m.mine.size());
    cz += b.cz / double(m.mine.size());
  }
  // The radius of a circle round the average centre that holds all the body's outlines; a single
  // one with half sizes 3 and 4 gives 5.
  for (auto& b : m.mine) reach = std::max(reach, std::hypot(b.cx - cx, b.cz - cz) + std::hypot(b.hu, b.hv));
  // Whatever would fail the level on touching it, from a little below the body (a cone
  // under a bumper) to its roof.
  low -= 0.4;
  double best = maxDistance;
  for (auto& [owner, o] : m.plans) {
    if (owner == self) continue;
    // Something wholly above the roof or below the lowered bottom cannot be hit, however near it
    // looks from above.
    if (o.top < low || o.bottom > high) continue;
    // Circles give the least the gap can be: centres 10 apart, radii 1 and 3, so at least 6. With
    // 4 already found, the exact measure is skipped.
    if (std::hypot(o.cx - cx, o.cz - cz) - std::hypot(o.hu, o.hv) - reach > best) continue;
    for (auto& b : m.mine) best = std::min(best, planGap(b, o));
  }
  return float(best);
}

int64_t PhysicsWorld::stepsRun() const { return impl_->steps; }

// The object's origin straight from Bullet, in double and without the scene's rounding to float.
// False, with `out` untouched, when the object has no body.
bool PhysicsWorld::bodyPosition(uint32_t object, double out[3]) const {
  Entry* e = impl_->bodyEntry(object);
  if (!e) return false;
  btTransform t = e->body->getWorldTransform() * btTransform(btQuaternion::getIdentity(), -e->com);
  out[0] = t.getOrigin().x();
  out[1] = t.getOrigin().y();
  out[2] = t.getOrigin().z();
  return true;
}

// An object can have several entries, but syncs let them in and out by the same test, so the first
// one answers for all.
bool PhysicsWorld::inWorld(uint32_t object) const {
  for (auto& e : impl_->entries)
    if (e->object == object) return e->inWorld;
  return false;
}

void PhysicsWorld::solidParts(std::vector<SolidPart>& out) const {
  for (Entry* e : impl_->liveEntries()) {
    if (!Impl::hasSolidParts(*e)) continue;
    for (int i = 0; i < e->compound->getNumChildShapes(); ++i)
      if (!Impl::isMesh(*e, i)) out.push_back(Impl::partOf(*e, i));
  }
}

}  // namespace pk::engine

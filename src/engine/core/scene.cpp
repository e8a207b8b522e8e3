/*
 * Holds a scene's objects in one index-addressed array and drives the behaviours on them. A
 * destroyed object keeps its slot but gets a new generation, so old handles stop resolving. The
 * order is create() and addBehaviour(), then begin() for awake, onEnable and start, then updates,
 * then end(). setActive() runs enable and disable callbacks down the subtree, and destroy() only
 * queues until flushDestroyed(). Callbacks may change the scene during a walk, so the loops around
 * them go over copied lists or by index.
 */
#include "engine/core/scene.h"

#include <algorithm>
#include <atomic>
#include <set>

#include "engine/core/log.h"

namespace pk::engine {

ModuleComponents& moduleComponents(ObjectData& d) { return d.components; }

void reportStaleHandle(const char* what) {
  static std::set<std::string> seen;
  if (seen.insert(what).second)
    Log::write(std::string("warning: ") + what + " on an empty or stale scene object (logged once)");
}

// Generations are unique across scenes, so a handle into an unloaded scene never
// resolves in a new scene that happens to reuse its address.
// Atomic: the start-up check builds scenes on a worker.
static uint32_t nextGeneration() {
  static std::atomic<uint32_t> g = 0;
  return ++g;
}

namespace {
// Scenes alive now; rarely more than two (the current one and one being built).
std::vector<const Scene*>& liveScenes() {
  static std::vector<const Scene*> live;
  return live;
}
}  // namespace

// Compares addresses without following the pointer, so it can be asked about a scene already gone.
// A new scene at the same address also answers true; resolve() tells those apart by generation.
bool Scene::isLive(const Scene* scene) {
  for (const Scene* s : liveScenes())
    if (s == scene) return true;
  return false;
}

Scene::Scene(std::string name, int buildIndex, const Services* services)
    : name_(std::move(name)), buildIndex_(buildIndex), services_(services) {
  liveScenes().push_back(this);
}

Scene::~Scene() {
  // end() comes first, so the onDisable calls still find this scene in the live list with all its
  // objects.
  if (running_) end();
  auto& live = liveScenes();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

uint32_t Scene::create(std::string name, uint32_t parent) {
  uint32_t i = uint32_t(objects_.size());
  objects_.emplace_back();
  objects_[i].name = std::move(name);
  objects_[i].parent = parent;
  objects_[i].generation = nextGeneration();
  if (parent == kNoObject)
    roots_.push_back(i);
  else
    objects_[parent].children.push_back(i);
  markOrderDirty();
  if (running_ && activeInHierarchy(i)) enableSubtree(i);
  return i;
}

// The cached list is copied out because a callback in the caller's loop may add a behaviour and
// cause a rebuild. Inactive objects are listed too, so update() and runStarts() test the slot
// flags.
void Scene::behaviourObjects(std::vector<uint32_t>& into) const {
  if (withDirty_) {
    withBehaviours_.clear();
    for (uint32_t i : hierarchyOrder())
      if (!objects_[i].behaviours.empty()) withBehaviours_.push_back(i);
    withDirty_ = false;
  }
  into.assign(withBehaviours_.begin(), withBehaviours_.end());
}

BehaviourSlot& Scene::addBehaviour(uint32_t object, const ClassInfo& info) {
  withDirty_ = true;
  auto& slots = objects_[object].behaviours;
  // All flags start false: nothing is called back here, and the behaviour stays asleep until
  // enableSlot() reaches it. attach() runs before that, so awake() already has its object and
  // services.
  slots.push_back({&info, info.create(), false, false, false});
  slots.back().behaviour->attach(handle(object), services_);
  return slots.back();
}

ObjectData* Scene::resolve(const SceneObject& h) {
  if (h.scene() != this || h.index() >= objects_.size()) return nullptr;
  ObjectData& d = objects_[h.index()];
  return (d.alive && d.generation == h.generation()) ? &d : nullptr;
}
const ObjectData* Scene::resolve(const SceneObject& h) const {
  return const_cast<Scene*>(this)->resolve(h);
}

const std::vector<uint32_t>& Scene::hierarchyOrder() const {
  if (!orderDirty_) return order_;
  order_.clear();
  // Children go on the stack last first, so the first child comes off first: roots A (children B,
  // C) and D give A, B, C, D. Inactive objects are included. The result is a reference into the
  // cache, so loops that run callbacks copy it.
  std::vector<uint32_t> stack(roots_.rbegin(), roots_.rend());
  while (!stack.empty()) {
    uint32_t i = stack.back();
    stack.pop_back();
    if (!objects_[i].alive) continue;
    order_.push_back(i);
    auto& ch = objects_[i].children;
    for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(*it);
  }
  orderDirty_ = false;
  return order_;
}

void Scene::activeObjects(std::vector<uint32_t>& out, std::vector<uint32_t>& stack) const {
  out.clear();
  stack.assign(roots_.rbegin(), roots_.rend());
  while (!stack.empty()) {
    uint32_t i = stack.back();
    stack.pop_back();
    const ObjectData& d = objects_[i];
    // Stopping at an inactive object drops its whole subtree, so out holds the objects
    // activeInHierarchy() accepts, in hierarchy order, without a walk up for each.
    if (!d.alive || !d.activeSelf) continue;
    out.push_back(i);
    stack.insert(stack.end(), d.children.rbegin(), d.children.rend());
  }
}

bool Scene::activeInHierarchy(uint32_t i) const {
  while (i != kNoObject) {
    const ObjectData& d = objects_[i];
    if (!d.alive || !d.activeSelf) return false;
    i = d.parent;
  }
  return true;
}

void Scene::addLevel(uint32_t object, level::Level level) {
  levels_.push_back({object, objects_[object].generation, std::move(level)});
}

const level::Level* Scene::shownLevel(uint32_t* object) const {
  for (const LevelEntry& e : levels_)
    if (objects_[e.object].generation == e.generation && activeInHierarchy(e.object)) {
      if (object) *object = e.object;
      return &e.level;
    }
  return nullptr;
}

SceneObject Scene::find(std::string_view name, bool activeOnly) {
  for (uint32_t i : hierarchyOrder())
    if (objects_[i].name == name && (!activeOnly || activeInHierarchy(i))) return handle(i);
  return {};
}

SceneObject Scene::findPath(std::string_view path, bool activeOnly) {
  size_t slash = path.find('/');
  if (slash == std::string_view::npos) return find(path, activeOnly);
  // The first name may match an inactive object even with activeOnly; only the final object has to
  // be active, which covers its ancestors as well.
  SceneObject base = find(path.substr(0, slash), false);
  if (!base) return {};
  SceneObject o = descend(base, path.substr(slash + 1));
  if (o && activeOnly && !activeInHierarchy(o.index())) return {};
  return o;
}

SceneObject Scene::findRelative(uint32_t from, std::string_view path) {
  SceneObject base = handle(from);
  // Each "../" climbs one parent, and climbing above a root gives an empty handle. From Room/Lamp,
  // "../Door" searches everything below Room for Door.
  while (path.starts_with("../")) {
    if (objects_[base.index()].parent == kNoObject) return {};
    base = handle(objects_[base.index()].parent);
    path.remove_prefix(3);
  }
  if (path.starts_with("./")) path.remove_prefix(2);
  if (path == "." || path.empty()) return base;
  return descend(base, path);
}

// Each '/'-separated name is searched anywhere below the previous match, depth first.
SceneObject Scene::descend(SceneObject base, std::string_view rest) {
  while (!rest.empty()) {
    size_t s = rest.find('/');
    std::string_view part = rest.substr(0, s);
    SceneObject found;
    std::vector<uint32_t> stack(objects_[base.index()].children.rbegin(),
                                objects_[base.index()].children.rend());
    while (!stack.empty()) {
      uint32_t i = stack.back();
      stack.pop_back();
      if (!objects_[i].alive) continue;
      if (objects_[i].name == part) {
        found = handle(i);
        break;
      }
      auto& ch = objects_[i].children;
      for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(*it);
    }
    // No stepping back: if the first Arm has no Hand below it, "Arm/Hand" gives an empty handle
    // even when a second Arm has one.
    if (!found) return {};
    base = found;
    rest = s == std::string_view::npos ? std::string_view{} : rest.substr(s + 1);
  }
  return base;
}

SceneObject Scene::findWithTag(std::string_view tag) {
  for (uint32_t i : hierarchyOrder())
    if (objects_[i].tag == tag && activeInHierarchy(i)) return handle(i);
  return {};
}

std::vector<SceneObject> Scene::findAllWithTag(std::string_view tag) {
  std::vector<SceneObject> out;
  for (uint32_t i : hierarchyOrder())
    if (objects_[i].tag == tag && activeInHierarchy(i)) out.push_back(handle(i));
  return out;
}

std::string Scene::pathOf(uint32_t i) const {
  std::string p = objects_[i].name;
  for (uint32_t a = objects_[i].parent; a != kNoObject; a = objects_[a].parent)
    p = objects_[a].name + "/" + p;
  return p;
}

Vec3 Scene::worldPosition(uint32_t i) const {
  const ObjectData& d = objects_[i];
  if (d.parent == kNoObject) return d.localPosition;
  // Scale, then rotate, then move by the parent. With the parent at x = 10, scale 2 and no
  // rotation, local x = 1 lands at 12.
  Vec3 s = worldScale(d.parent);
  Vec3 scaled{d.localPosition.x * s.x, d.localPosition.y * s.y, d.localPosition.z * s.z};
  return worldPosition(d.parent) + worldRotation(d.parent).rotate(scaled);
}

Quat Scene::worldRotation(uint32_t i) const {
  const ObjectData& d = objects_[i];
  if (d.parent == kNoObject) return d.localRotation;
  return (worldRotation(d.parent) * d.localRotation).normalized();
}

Vec3 Scene::worldScale(uint32_t i) const {
  const ObjectData& d = objects_[i];
  if (d.parent == kNoObject) return d.localScale;
  Vec3 p = worldScale(d.parent);
  return {p.x * d.localScale.x, p.y * d.localScale.y, p.z * d.localScale.z};
}

void Scene::setWorldPosition(uint32_t i, Vec3 p, bool bumpStamp) {
  ObjectData& d = objects_[i];
  if (d.parent == kNoObject) {
    d.localPosition = p;
  } else {
    // Undoes worldPosition() backwards: 12 less the parent's 10 is 2, divided by scale 2 gives
    // local 1. An axis with scale 0 cannot be undone and gets 0.
    Vec3 rel = worldRotation(d.parent).inverse().rotate(p - worldPosition(d.parent));
    Vec3 s = worldScale(d.parent);
    d.localPosition = {s.x != 0 ? rel.x / s.x : 0, s.y != 0 ? rel.y / s.y : 0,
                       s.z != 0 ? rel.z / s.z : 0};
  }
  if (bumpStamp) ++d.transformStamp;
}

void Scene::setWorldRotation(uint32_t i, Quat q, bool bumpStamp) {
  ObjectData& d = objects_[i];
  d.localRotation =
      d.parent == kNoObject ? q.normalized() : (worldRotation(d.parent).inverse() * q).normalized();
  if (bumpStamp) ++d.transformStamp;
}

// ---- lifecycle ----

void Scene::enableSlot(uint32_t i, BehaviourSlot& slot) {
  (void)i;
  if (slot.enabled) return;
  // Set before the callbacks, so a nested enable returns at once and a nested disable can clear it
  // again. awoken keeps awake() to one call in the behaviour's life.
  slot.enabled = true;
  if (!slot.awoken) {
    slot.awoken = true;
    slot.behaviour->awake();
  }
  // awake may have deactivated the object again
  if (slot.enabled) slot.behaviour->onEnable();
}

void Scene::disableSlot(BehaviourSlot& slot) {
  if (!slot.enabled) return;
  slot.enabled = false;
  slot.behaviour->onDisable();
}

void Scene::enableSubtree(uint32_t i) {
  if (!objects_[i].alive || !objects_[i].activeSelf) return;
  // Index loops: a callback may add behaviours or objects.
  for (size_t b = 0; b < objects_[i].behaviours.size(); ++b) {
    if (!activeInHierarchy(i)) return;
    enableSlot(i, objects_[i].behaviours[b]);
  }
  std::vector<uint32_t> children = objects_[i].children;
  for (uint32_t c : children)
    if (activeInHierarchy(c)) enableSubtree(c);
}

void Scene::disableSubtree(uint32_t i) {
  for (size_t b = 0; b < objects_[i].behaviours.size(); ++b) {
    BehaviourSlot& slot = objects_[i].behaviours[b];
    if (slot.enabled) {
      disableSlot(slot);
      // A deactivated behaviour's timed sequences end, as its object no longer runs.
      slot.behaviour->stopSequences();
    }
  }
  std::vector<uint32_t> children = objects_[i].children;
  for (uint32_t c : children)
    if (objects_[c].activeSelf) disableSubtree(c);
}

void Scene::begin() {
  // Set before the first awake(), so that a setActive() made there runs its callbacks instead of
  // only changing the flag.
  running_ = true;
  std::vector<uint32_t> order = hierarchyOrder();
  for (uint32_t i : order) {
    for (size_t b = 0; b < objects_[i].behaviours.size(); ++b) {
      if (!activeInHierarchy(i)) break;
      enableSlot(i, objects_[i].behaviours[b]);
    }
  }
  // Starts wait until the whole hierarchy has had awake and onEnable, so a start() can rely on the
  // other active objects being set up.
  runStarts();
}

void Scene::runStarts() {
  // Starts may enable further behaviours; they start in the same pass.
  for (int pass = 0; pass < 64; ++pass) {
    bool any = false;
    behaviourObjects(startScratch_);
    for (uint32_t i : startScratch_) {
      for (size_t b = 0; b < objects_[i].behaviours.size(); ++b) {
        BehaviourSlot& slot = objects_[i].behaviours[b];
        if (slot.enabled && !slot.started) {
          slot.started = true;
          any = true;
          slot.behaviour->start();
        }
      }
    }
    // A pass that starts nothing ends the loop. The bound of 64 stops a chain in which each start
    // enables another; a slot left over is started by the next call.
    if (!any) return;
  }
}

void Scene::update() {
  behaviourObjects(updateScratch_);
  for (uint32_t i : updateScratch_) {
    for (size_t b = 0; b < objects_[i].behaviours.size(); ++b) {
      BehaviourSlot& slot = objects_[i].behaviours[b];
      if (slot.enabled && slot.started) slot.behaviour->update();
    }
  }
}

void Scene::tickSequences(double dt) {
  // No enabled test: disableSubtree() has ended the sequences of what it switched off. Not for use
  // after end(), which leaves slots without a behaviour.
  behaviourObjects(tickScratch_);
  for (uint32_t i : tickScratch_)
    for (size_t b = 0; b < objects_[i].behaviours.size(); ++b)
      objects_[i].behaviours[b].behaviour->tickSequences(dt);
}

void Scene::end() {
  if (!running_) return;
  std::vector<uint32_t> order = hierarchyOrder();
  for (uint32_t i : order)
    for (auto& slot : objects_[i].behaviours) disableSlot(slot);
  running_ = false;
  for (auto& d : objects_)
    for (auto& slot : d.behaviours) slot.behaviour.reset();
}

void Scene::setActive(uint32_t i, bool active) {
  ObjectData& d = objects_[i];
  if (d.activeSelf == active) return;
  ++activeStamp_;
  if (!running_) {
    d.activeSelf = active;
    return;
  }
  // Below an inactive parent only the flag changes; the callbacks come when the parent is switched
  // on.
  bool parentActive = d.parent == kNoObject || activeInHierarchy(d.parent);
  if (active) {
    d.activeSelf = true;
    if (parentActive) enableSubtree(i);
  } else {
    // The flag drops after the callbacks, so onDisable still sees the object active; switching on
    // does it the other way round, as enableSubtree() tests the flag.
    if (parentActive) disableSubtree(i);
    objects_[i].activeSelf = false;
  }
}

void Scene::sendTriggerEnter(uint32_t object, uint32_t other) {
  for (size_t b = 0; b < objects_[object].behaviours.size(); ++b) {
    auto& slot = objects_[object].behaviours[b];
    if (slot.enabled) slot.behaviour->onTriggerEnter(handle(other));
  }
}

void Scene::sendTriggerExit(uint32_t object, uint32_t other) {
  for (size_t b = 0; b < objects_[object].behaviours.size(); ++b) {
    auto& slot = objects_[object].behaviours[b];
    if (slot.enabled) slot.behaviour->onTriggerExit(handle(other));
  }
}

void Scene::sendCollisionEnter(uint32_t object, uint32_t other) {
  for (size_t b = 0; b < objects_[object].behaviours.size(); ++b) {
    auto& slot = objects_[object].behaviours[b];
    if (slot.enabled) slot.behaviour->onCollisionEnter(handle(other));
  }
}

void Scene::destroy(uint32_t i) {
  // The object stays alive and usable until flushDestroyed(). It may be queued twice, or along
  // with its parent; the alive test there skips the repeat.
  if (i < objects_.size() && objects_[i].alive) pendingDestroy_.push_back(i);
}

void Scene::flushDestroyed() {
  std::vector<uint32_t> pending;
  // Swapped out so that a destroy() made from a callback waits for the next flush rather than
  // growing the list being walked.
  pending.swap(pendingDestroy_);
  for (uint32_t i : pending) {
    if (!objects_[i].alive) continue;
    if (running_ && activeInHierarchy(i)) disableSubtree(i);
    // Collect the subtree first, then let modules drop their parts, then free.
    std::vector<uint32_t> sub{i};
    // sub grows while it is walked, parents before children; the reverse walk below then reports
    // children before their parents.
    for (size_t k = 0; k < sub.size(); ++k)
      for (uint32_t c : objects_[sub[k]].children) sub.push_back(c);
    for (auto it = sub.rbegin(); it != sub.rend(); ++it)
      if (onDestroy) onDestroy(*it);
    for (uint32_t k : sub) {
      ObjectData& d = objects_[k];
      d.alive = false;
      // The new generation ends handles to this object and its entry in levels_.
      d.generation = nextGeneration();
      d.behaviours.clear();
    }
    // Only the top of the subtree is unlinked, as the objects below it are dead and reached
    // through it alone.
    uint32_t p = objects_[i].parent;
    auto& list = p == kNoObject ? roots_ : objects_[p].children;
    list.erase(std::remove(list.begin(), list.end(), i), list.end());
    markOrderDirty();
  }
}

void Scene::press(uint32_t buttonObject) {
  ObjectData& d = objects_[buttonObject];
  if (!d.button || !d.button->interactable || d.button->targetBehaviour < 0) return;
  ObjectData& target = objects_[d.button->targetObject];
  if (!target.alive || size_t(d.button->targetBehaviour) >= target.behaviours.size()) return;
  BehaviourSlot& slot = target.behaviours[size_t(d.button->targetBehaviour)];
  std::string_view binding = d.button->binding;
  // "Menu.play" looks up "play". Without a dot find() gives npos, and npos + 1 wraps to 0, so the
  // whole binding is the name. An unknown name does nothing.
  auto op = slot.info->operations.find(binding.substr(binding.find('.') + 1));
  if (op != slot.info->operations.end() && slot.behaviour) op->second(*slot.behaviour);
}

// Box around the solid colliders of root and the objects below it, in world axes or, when local,
// relative to root's position and rotation with its scale still applied. With no such collider the
// result is a default SolidBounds.
SolidBounds solidBounds(const Scene& scene, uint32_t root, bool local) {
  SolidBounds b;
  Vec3 origin = scene.worldPosition(root);
  Quat toLocal = scene.worldRotation(root).inverse();
  std::vector<uint32_t> open{root};
  while (!open.empty()) {
    uint32_t o = open.back();
    open.pop_back();
    const ObjectData& d = scene.data(o);
    if (o != root && d.rigidBody) continue;  // another body's parts are its own
    for (uint32_t c : d.children) open.push_back(c);
    Vec3 s = scene.worldScale(o), at = scene.worldPosition(o);
    Quat rot = scene.worldRotation(o);
    for (const ColliderData& c : d.colliders) {
      if (c.trigger || c.shape == ColliderShape::Mesh) continue;
      // A capsule stands along y and its height counts end to end, but the half never drops below
      // the radius: height 1 with radius 0.75 gives 0.75, not 0.5.
      Vec3 half = c.shape == ColliderShape::Box       ? c.size * 0.5f
                  : c.shape == ColliderShape::Capsule ? Vec3{c.radius, std::max(c.height / 2, c.radius), c.radius}
                                                      : Vec3{c.radius, c.radius, c.radius};
      // The three low bits of k choose the corner's signs: k = 5 is 101, so +x, -y, +z.
      for (int k = 0; k < 8; ++k) {
        Vec3 corner = c.center + Vec3{k & 1 ? half.x : -half.x, k & 2 ? half.y : -half.y, k & 4 ? half.z : -half.z};
        Vec3 p = at + rot.rotate({corner.x * s.x, corner.y * s.y, corner.z * s.z});
        if (local) p = toLocal.rotate(p - origin);
        b.lo = {std::min(b.lo.x, p.x), std::min(b.lo.y, p.y), std::min(b.lo.z, p.z)};
        b.hi = {std::max(b.hi.x, p.x), std::max(b.hi.y, p.y), std::max(b.hi.z, p.z)};
      }
    }
  }
  return b;
}

}  // namespace pk::engine

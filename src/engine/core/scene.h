#pragma once
// A loaded scene: its objects in a hierarchy, their components and behaviours, and the
// behaviour lifecycle.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/components.h"
#include "engine/core/schema.h"
#include "engine/level/level.h"
#include "platform/behaviour.h"
#include "platform/registry.h"
#include "platform/scene_object.h"

namespace pk::engine {

inline constexpr uint32_t kNoObject = UINT32_MAX;

struct BehaviourSlot {
  const ClassInfo* info = nullptr;
  std::unique_ptr<Behaviour> behaviour;
  bool awoken = false;
  bool enabled = false;  // onEnable ran and onDisable has not
  bool started = false;
};

struct ObjectData {
  std::string name;
  std::string tag = "Untagged";
  int layer = 0;
  bool activeSelf = true;
  bool alive = true;
  uint32_t generation = 1;
  uint32_t parent = kNoObject;
  std::vector<uint32_t> children;

  Vec3 localPosition;
  Quat localRotation;
  Vec3 localScale{1, 1, 1};
  // Bumped whenever game code or a script sets the transform; physics syncs bodies from it.
  uint32_t transformStamp = 0;

  std::optional<AudioSourceData> audioSource;
  std::optional<RigidBodyData> rigidBody;
  std::vector<ColliderData> colliders;
  std::optional<WheelColliderData> wheelCollider;
  std::optional<RendererData> renderer;
  std::optional<CameraData> camera;
  std::optional<LightData> light;
  std::optional<RectData> rect;
  std::optional<ImageData> image;
  std::optional<LabelData> label;
  std::optional<ButtonData> button;
  std::optional<CanvasData> canvas;
  // Components that engine modules own (vehicle, traffic, cameras...), filled from their schemas.
  ModuleComponents components;

  std::vector<BehaviourSlot> behaviours;
};

class Scene {
 public:
  Scene(std::string name, int buildIndex, const Services* services);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // True while a scene at that address is alive: handles check this before anything else.
  static bool isLive(const Scene* scene);

  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  const Services* services() const { return services_; }

  // Building (the loader, tests).
  uint32_t create(std::string name, uint32_t parent = kNoObject);
  BehaviourSlot& addBehaviour(uint32_t object, const ClassInfo& info);

  ObjectData& data(uint32_t i) { return objects_[i]; }
  const ObjectData& data(uint32_t i) const { return objects_[i]; }
  size_t size() const { return objects_.size(); }
  SceneObject handle(uint32_t i) { return SceneObject(this, i, objects_[i].generation); }
  // The data behind a handle of this scene, or null when empty, stale or of another scene.
  ObjectData* resolve(const SceneObject& h);
  const ObjectData* resolve(const SceneObject& h) const;

  // Every live object, each before its children, siblings in order.
  const std::vector<uint32_t>& hierarchyOrder() const;
  bool activeInHierarchy(uint32_t i) const;
  // Changes whenever an object is created, destroyed or set active or inactive: while it stays
  // the same, every object's activeInHierarchy does too.
  uint32_t activeStamp() const { return activeStamp_; }
  // The objects active in the hierarchy, in hierarchy order, into `out`; `stack` is scratch.
  // Touches nothing below an inactive object (a gameplay scene's other levels).
  void activeObjects(std::vector<uint32_t>& out, std::vector<uint32_t>& stack) const;

  // Lookups. find/findPath see inactive objects too when activeOnly is false.
  SceneObject find(std::string_view name, bool activeOnly = true);
  // "A/B": an object named B anywhere below the first object named A (any depth of '/').
  SceneObject findPath(std::string_view path, bool activeOnly = false);
  // A path relative to an object: "./B/C" below it, "../B" below its parent, "." itself.
  SceneObject findRelative(uint32_t from, std::string_view path);
  SceneObject findWithTag(std::string_view tag);
  std::vector<SceneObject> findAllWithTag(std::string_view tag);
  std::string pathOf(uint32_t i) const;

  // Transform.
  Vec3 worldPosition(uint32_t i) const;
  Quat worldRotation(uint32_t i) const;
  Vec3 worldScale(uint32_t i) const;
  void setWorldPosition(uint32_t i, Vec3 p, bool bumpStamp = true);
  void setWorldRotation(uint32_t i, Quat q, bool bumpStamp = true);

  // Lifecycle. Before begin() activation only sets flags; afterwards it runs callbacks.
  void begin();          // awake + onEnable in hierarchy order, then every start
  void runStarts();      // start for behaviours enabled since the last call
  void update();         // every enabled behaviour's update, hierarchy order
  void tickSequences(double dt);
  void end();            // onDisable for every enabled behaviour, then destroy them
  bool running() const { return running_; }
  void setActive(uint32_t i, bool active);

  // Events from physics (or tests). The handlers of every behaviour on the object run.
  void sendTriggerEnter(uint32_t object, uint32_t other);
  void sendTriggerExit(uint32_t object, uint32_t other);
  void sendCollisionEnter(uint32_t object, uint32_t other);

  void destroy(uint32_t i);  // deferred to flushDestroyed()
  void flushDestroyed();
  // Engine modules learn of destroyed objects (before their data goes) through this.
  std::function<void(uint32_t)> onDestroy;

  // The scene's skybox material name, and its material table.
  std::string skybox;
  std::map<std::string, MaterialData> materials;

  // The levels built from level files, each under its object; the one shown is the one
  // whose object is active in the hierarchy (null when none is), and `object` that object.
  void addLevel(uint32_t object, level::Level level);
  const level::Level* shownLevel(uint32_t* object = nullptr) const;

  // Operation bound to a button, run between frames.
  void press(uint32_t buttonObject);

  template <class F> void forEachBehaviour(F&& f) {
    for (uint32_t i : hierarchyOrder())
      for (auto& slot : objects_[i].behaviours) f(i, slot);
  }

 private:
  void markOrderDirty() {
    orderDirty_ = withDirty_ = true;
    ++activeStamp_;
  }
  // Objects that carry behaviours, in hierarchy order, copied into `into` (whose capacity
  // is kept, so a steady frame allocates nothing).
  void behaviourObjects(std::vector<uint32_t>& into) const;
  SceneObject descend(SceneObject base, std::string_view rest);
  void enableSubtree(uint32_t i);
  void disableSubtree(uint32_t i);
  void enableSlot(uint32_t i, BehaviourSlot& slot);
  void disableSlot(BehaviourSlot& slot);

  std::string name_;
  int buildIndex_;
  const Services* services_;
  std::vector<ObjectData> objects_;
  std::vector<uint32_t> roots_;
  mutable std::vector<uint32_t> order_;
  mutable bool orderDirty_ = true;
  mutable std::vector<uint32_t> withBehaviours_;
  mutable bool withDirty_ = true;
  std::vector<uint32_t> startScratch_, updateScratch_, tickScratch_;
  bool running_ = false;
  uint32_t activeStamp_ = 0;
  std::vector<uint32_t> pendingDestroy_;
  struct LevelEntry {
    uint32_t object, generation;
    level::Level level;
  };
  std::vector<LevelEntry> levels_;
};

// The box round the solid colliders of `root` and its parts (triggers, meshes and other bodies'
// parts left out), in root's own frame when `local`, else in the world's axes; empty() when
// nothing solid is there.
struct SolidBounds {
  Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  bool empty() const { return lo.x > hi.x; }
};
SolidBounds solidBounds(const Scene& scene, uint32_t root, bool local);

// Logs a call on an empty or stale handle, once per process.
void reportStaleHandle(const char* what);

}  // namespace pk::engine

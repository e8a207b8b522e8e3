#include "engine/app/modules.h"

#include "engine/physics/physics_world.h"
#include "engine/traffic/traffic_system.h"
#include "engine/vehicle/vehicle_camera.h"
#include "engine/vehicle/vehicle_system.h"

namespace pk::engine {

namespace {

// The engine calls its systems until it goes, and runApp's engine goes after the modules.
// It reaches them through these links, which outlive both and fall silent once the
// modules have unloaded the scene from their systems.
class SystemLink final : public System {
 public:
  explicit SystemLink(System* t) : target(t) {}
  System* target;
  void sceneLoaded(Scene& s) override { if (target) target->sceneLoaded(s); }
  void sceneStarted(Scene& s) override { if (target) target->sceneStarted(s); }
  void sceneUnloading(Scene& s) override { if (target) target->sceneUnloading(s); }
  void objectDestroyed(Scene& s, uint32_t i) override { if (target) target->objectDestroyed(s, i); }
  void physicsUpdate(Scene& s, double dt) override { if (target) target->physicsUpdate(s, dt); }
  void lateUpdate(Scene& s, float dt) override { if (target) target->lateUpdate(s, dt); }
};

std::vector<std::unique_ptr<SystemLink>>& links() {
  static std::vector<std::unique_ptr<SystemLink>> all;
  return all;
}

}  // namespace

Modules createModules(Engine& engine, Registry& registry, bool windowed) {
  (void)registry;
  (void)windowed;
  Modules m;
  // Each module adds itself here, in frame order.
  auto physics = std::make_unique<PhysicsWorld>();
  auto vehicles = std::make_unique<vehicle::VehicleSystem>();
  auto traffic = std::make_unique<traffic::TrafficSystem>();
  auto cameras = std::make_unique<vehicle::VehicleCameraSystem>();
  physics->assetsDir = engine.loader().assetsDir().string();
  // The drivers set their wheels before every fixed step, so driving does not depend on the frame rate.
  physics->beforeStep.push_back([v = vehicles.get()](Scene& s, double dt) { v->fixedStep(s, dt); });
  physics->beforeStep.push_back([t = traffic.get()](Scene& s, double dt) { t->fixedStep(s, dt); });
  engine.setPhysics(physics.get());
  m.systems.push_back(std::move(physics));
  m.systems.push_back(std::move(vehicles));
  m.systems.push_back(std::move(traffic));
  m.systems.push_back(std::move(cameras));

  std::vector<SystemLink*> mine;
  for (auto& s : m.systems) {
    links().push_back(std::make_unique<SystemLink>(s.get()));
    mine.push_back(links().back().get());
    engine.addSystem(mine.back());
  }
  // `keep` goes before `systems`: unload the scene from them while they are all here.
  Engine* eng = &engine;
  m.keep.push_back(std::shared_ptr<void>(nullptr, [eng, mine](void*) {
    static NoPhysics none;
    if (Scene* sc = eng->scene())
      for (SystemLink* l : mine) l->sceneUnloading(*sc);
    for (SystemLink* l : mine) l->target = nullptr;
    eng->setPhysics(&none);
  }));
  return m;
}

}  // namespace pk::engine

#include "engine/app/modules.h"

#include "engine/ads/house_ad_service.h"
#include "engine/app/ad_moment.h"
#include "engine/app/crash_replay.h"
#include "engine/app/ghost_run.h"
#include "engine/audio/sound_director.h"
#include "engine/audio/sound_system.h"
#include "engine/autopilot/autopilot.h"
#include "engine/physics/physics_world.h"
#include "engine/traffic/traffic_system.h"
#include "engine/ui/tap_shake.h"
#include "engine/vehicle/vehicle_camera.h"
#include "engine/vehicle/vehicle_system.h"

namespace pk::engine {

RunParts Modules::parts() const {
  RunParts p;
  p.overlay = crash;
  p.ads = ads;
  p.autopilot = autopilot;
  return p;
}

Modules createModules(Engine& engine, Registry& registry, bool windowed) {
  (void)registry;
  Modules m;

  // The advertising service outlives every scene; hooks reach it through AdService.
  std::shared_ptr<HouseAdService> ads = createAdService(!windowed);
  AdService::install(ads.get());
  HouseAdService* a = ads.get();
  m.keep.push_back(ads);
  m.ads = a;

  // The ghost car sheds its body and colliders before physics builds the scene's.
  auto ghost = std::make_unique<GhostRun>();
  m.ghost = ghost.get();
  m.systems.push_back(std::move(ghost));

  // Physics, then the drivers, then the cameras after every update.
  auto physics = std::make_unique<PhysicsWorld>();
  auto vehicles = std::make_unique<vehicle::VehicleSystem>();
  auto traffic = std::make_unique<traffic::TrafficSystem>();
  auto cameras = std::make_unique<vehicle::VehicleCameraSystem>();
  physics->assetsDir = engine.loader().assetsDir().string();
  // The drivers set their wheels before every fixed step, so driving does not depend on the frame rate.
  physics->beforeStep.push_back([v = vehicles.get()](Scene& s, double dt) { v->fixedStep(s, dt); });
  physics->beforeStep.push_back([t = traffic.get()](Scene& s, double dt) { t->fixedStep(s, dt); });
  engine.setPhysics(physics.get());
  auto pilot = std::make_shared<autopilot::Autopilot>(*physics, *vehicles, traffic.get());
  physics->onCollision.push_back([p = pilot.get(), &engine](uint32_t a, uint32_t b) {
    if (engine.scene()) p->collision(*engine.scene(), a, b);
  });
  m.autopilot = pilot.get();
  m.keep.push_back(pilot);
  PhysicsWorld* physicsWorld = physics.get();
  m.systems.push_back(std::move(physics));
  m.systems.push_back(std::move(vehicles));
  m.systems.push_back(std::move(traffic));
  m.systems.push_back(std::move(cameras));
  m.systems.push_back(std::make_unique<TapShake>());
  // Sound components exist in every run, so headless and windowed runs build the same scenes;
  // headless, no backend is installed and every clip is silent.
  m.systems.push_back(std::make_unique<SoundSystem>());
  auto director = std::make_unique<SoundDirector>();
  director->covered = [a] { return a->coversScreen(); };
  m.systems.push_back(std::move(director));
  auto crash = std::make_unique<CrashReplay>();
  m.crash = crash.get();
  crash->covered = [a] { return a->coversScreen(); };
  a->moment = AdMomentReader(engine, *crash);
  physicsWorld->onContact = [c = crash.get()](uint32_t a, uint32_t b, Vec3 p) { c->contact(a, b, p); };
  m.systems.push_back(std::move(crash));

  // Scene systems, in the order they run in a frame.
  for (auto& s : m.systems) engine.addSystem(s.get());
  return m;
}

}  // namespace pk::engine

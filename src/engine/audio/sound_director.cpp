/*
 * Boils the scene down, once a frame, to one SoundScene of plain values for the mix. sceneLoaded
 * has to come first: it stores the indices of the objects that matter, and lateUpdate works only
 * on the scene it was given. There the ducking, the car and the meter are read in turn. carSound
 * needs the change since the previous frame, so lateUpdate keeps the last reading. Knocks bypass
 * the SoundScene, being events rather than states.
 */
#include "engine/audio/sound_director.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_components.h"
#include "engine/audio/sound_system.h"

namespace pk::engine {

namespace {

// One output for all directors, not owned here: the mix has to outlive its use or be unset with
// nullptr first.
SoundMix* output = nullptr;

float smoothstep(float a, float b, float x) {
  float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

}  // namespace

void SoundDirector::setOutput(SoundMix* mix) { output = mix; }

void SoundDirector::sceneLoaded(Scene& scene) {
  scene_ = &scene;
  track_ = 0;  // the menus' piece unless the scene names its own
  ambience_ = Ambience::None;
  duckers_.clear();
  meter_ = kNoObject;
  meterBefore_ = 0;
  haveCar_ = false;
  for (uint32_t i = 0; i < scene.size(); ++i) {
    const ModuleComponents& c = scene.data(i).components;
    if (const MusicData* m = c.get<MusicData>()) {
      track_ = m->track;
      ambience_ = Ambience(m->ambience);
    }
    if (const SoundData* s = c.get<SoundData>()) {
      if (s->ducksMusic) duckers_.push_back(i);
      if (s->meter) meter_ = i;
    }
  }
}

// A scene unloaded after its successor has loaded must not silence the new one, so only the
// current scene clears the pointer.
void SoundDirector::sceneUnloading(Scene& scene) {
  if (scene_ == &scene) scene_ = nullptr;
}

SoundDirector::CarSound SoundDirector::carSound(const CarReading& now, const CarReading& before, float dt) {
  CarSound out;
  bool standing = std::abs(now.forwardSpeed) < 0.5f;
  // Throttle against the rolling direction is braking: -1 at 5 m/s gives no load, while -1 at 0.2
  // m/s counts as standing and pulls with load 1.
  bool pulling = !now.handbrake && std::abs(now.throttle) > 0.02f &&
                 (standing || (now.throttle > 0) == (now.forwardSpeed > 0));
  bool braking = now.handbrake || (!standing && std::abs(now.throttle) > 0.02f && !pulling);
  out.load = pulling ? std::abs(now.throttle) : 0.0f;
  float moving = smoothstep(1.5f, 4.0f, now.speed);
  // Tight turns: the sideways pull (speed times turn rate) nears what the tyres hold.
  float turn = smoothstep(3.5f, 7.5f, std::abs(now.speed * now.yawRate)) * moving;
  float brake = 0;
  if (braking && dt > 1e-4f) {
    // Comparing absolute speeds makes this work in reverse too. From 5 to 4.9 m/s in 1/60 s is 6
    // m/s per second, about 0.32 on the curve below.
    float decel = (std::abs(before.forwardSpeed) - std::abs(now.forwardSpeed)) / dt;
    brake = smoothstep(4.5f, 8.5f, decel) * moving;
    if (now.handbrake) brake = std::max(brake, 0.7f * smoothstep(2.0f, 6.0f, now.speed));
  }
  out.tyres = std::max(turn, brake);
  out.reversing = now.forwardSpeed < -0.3f;
  // The body thrown upwards in a frame: its wheels met a bump or it landed.
  float jolt = now.verticalSpeed - before.verticalSpeed;
  // A jolt of 1.5 m/s gives 0.7; full strength is reached at 2.1.
  if (jolt > 0.5f) out.knock = std::clamp(0.2f + (jolt - 0.5f) / 2.0f, 0.0f, 1.0f);
  return out;
}

void SoundDirector::lateUpdate(Scene& scene, float scaledDt) {
  if (!output || scene_ != &scene) return;
  SoundScene s;
  s.track = track_;
  s.ambience = ambience_;
  s.duck = covered && covered();
  for (uint32_t i : duckers_) s.duck = s.duck || scene.activeInHierarchy(i);

  const Services* sv = scene.services();
  float timeScale = sv && sv->clock ? sv->clock->timeScale() : 1;
  const ObjectData* car = nullptr;
  uint32_t carIndex = kNoObject;
  for (uint32_t i : scene.hierarchyOrder()) {
    const ObjectData& d = scene.data(i);
    if (d.tag == "Player" && d.rigidBody && scene.activeInHierarchy(i)) {
      car = &d;
      carIndex = i;
      break;
    }
  }
  EngineTone tone;
  if (car && !car->rigidBody->kinematic && readEngineTone(*car, &tone) && timeScale >= 0.5f) {
    auto* in = sv ? dynamic_cast<const InputState*>(sv->input) : nullptr;
    CarReading now;
    Vec3 v = car->rigidBody->velocity;
    now.speed = v.length();
    now.forwardSpeed = dot(v, scene.worldRotation(carIndex).rotate(Vec3::forward()));
    now.yawRate = car->rigidBody->angularVelocity.y;
    now.verticalSpeed = v.y;
    if (in) {
      now.throttle = in->drive.throttle;
      now.handbrake = in->drive.brake;
    }
    // With no earlier reading the car is compared with itself, so its first frame yields neither a
    // knock nor a deceleration.
    CarSound cs = carSound(now, haveCar_ ? before_ : now, scaledDt);
    // Revs climb with speed, and higher still while the throttle pulls.
    s.enginePitch = tone.pitch(now.speed) * (1 + 0.22f * cs.load);
    s.engineGain = tone.volume;
    s.engineLoad = cs.load;
    s.tyres = cs.tyres;
    s.reversing = cs.reversing;
    sinceKnock_ += scaledDt;
    if (cs.knock > 0 && sinceKnock_ > 0.15f) {
      output->knock(cs.knock);
      sinceKnock_ = 0;
    }
    before_ = now;
    haveCar_ = true;
  } else {
    haveCar_ = false;
  }

  if (meter_ != kNoObject && scene.data(meter_).image && scene.activeInHierarchy(meter_)) {
    float fill = scene.data(meter_).image->fill;
    s.meterFill = fill;
    // Only a rise since the last visible frame counts as filling; a steady, falling or full meter
    // does not.
    s.meterFilling = fill > meterBefore_ && fill < 1;
    meterBefore_ = fill;
  }
  last_ = s;
  output->setScene(s);
}

}  // namespace pk::engine

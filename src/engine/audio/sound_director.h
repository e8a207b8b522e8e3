#pragma once
// Turns what happens in the scene into what the mix plays: the scene's piece and ambience,
// ducking while a full-screen ad or a ducking panel covers play, the player's engine under
// load, tyres in tight turns and hard braking, the reverse beeper, knocks on bumps, and the
// parking meter's ticks. Runs in every run; without an output (headless) it does nothing.
#include <functional>

#include "engine/audio/sound_mix.h"
#include "engine/core/engine.h"

namespace pk::engine {

class SoundDirector final : public System {
 public:
  void sceneLoaded(Scene& scene) override;
  void sceneUnloading(Scene& scene) override;
  void lateUpdate(Scene& scene, float scaledDt) override;

  // Where the sound goes; nullptr (the default) is silent.
  static void setOutput(SoundMix* mix);
  // True while a full-screen ad covers the screen.
  std::function<bool()> covered;

  // What the last frame asked of the mix (tests).
  const SoundScene& last() const { return last_; }

  // The car's readings that make its sounds, and what they make; pure, for tests.
  struct CarReading {
    float speed = 0;         // m/s, any direction
    float forwardSpeed = 0;  // m/s along the car; negative backs up
    float yawRate = 0;       // rad/s
    float verticalSpeed = 0; // m/s
    float throttle = 0;      // the driving input, -1..1
    bool handbrake = false;
  };
  struct CarSound {
    float load = 0, tyres = 0;
    bool reversing = false;
    float knock = 0;  // 0: none
  };
  static CarSound carSound(const CarReading& now, const CarReading& before, float dt);

 private:
  Scene* scene_ = nullptr;
  int track_ = 0;
  Ambience ambience_ = Ambience::None;
  std::vector<uint32_t> duckers_;
  uint32_t meter_ = kNoObject;
  float meterBefore_ = 0;
  bool haveCar_ = false;
  CarReading before_;
  float sinceKnock_ = 1;
  SoundScene last_;
};

}  // namespace pk::engine

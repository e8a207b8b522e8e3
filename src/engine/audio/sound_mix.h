#pragma once
// Everything the player hears, mixed in one place: the music (cross-faded between pieces,
// ducked under ads and the pause panel), the car's engine, tyres and reverse beeper, the
// parking meter's ticks, the place's ambience with the car park's echo, and one-shot clips.
// A limiter on the sum keeps every sample inside full scale. No device: the window feeds it
// to SDL_mixer, tests render it straight.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/clips.h"
#include "engine/audio/music.h"
#include "engine/audio/synth.h"

namespace pk::engine {

enum class Ambience : uint8_t { None, Yard, Carpark, Street };

// What the game is doing, as far as sound goes; set once a frame.
struct SoundScene {
  int track = 0;  // index into trackNames(); -1 no music
  Ambience ambience = Ambience::None;
  bool duck = false;  // a full-screen ad or the pause panel covers play: music softer
  // The player's car.
  float enginePitch = 1, engineGain = 0, engineLoad = 0;  // EngineTone pitch; 0..1; 0..1
  float tyres = 0;         // 0..1: how hard the tyres squeal
  bool reversing = false;  // the beeper sounds
  // The parking meter: ticks while it fills, faster the fuller it is.
  bool meterFilling = false;
  float meterFill = 0;  // 0..1
};

class SoundMix {
 public:
  explicit SoundMix(int rate = kClipRate);

  // Any thread.
  void setScene(const SoundScene& scene);
  // Music and effects volumes, 0..1, the player's master and mute already applied.
  void setVolumes(float music, float effects);
  // A clip once, volume 0..1, pan -1..1; false for an unknown clip.
  bool play(std::string_view clip, float volume, float pan = 0);
  // A knock of the car's body (a bump, a kerb): strength 0..1.
  void knock(float strength);
  static bool knows(std::string_view clip);

  // The audio thread: `frames` interleaved stereo samples, each within ±kCeiling.
  void render(float* stereo, int frames);
  int rate() const { return rate_; }

  static constexpr float kCeiling = 0.94f;  // the limiter's ceiling, below full scale

 private:
  struct ClipVoice {
    const std::vector<float>* samples = nullptr;
    size_t at = 0;
    float left = 0, right = 0;
  };
  struct Request {
    int clip = -1;
    float volume = 0, pan = 0;
  };
  struct Reverb {
    std::array<std::vector<float>, 4> comb;
    std::array<size_t, 4> combAt{};
    std::array<float, 4> combLow{};
    std::array<std::vector<float>, 4> pass;  // two a side
    std::array<size_t, 4> passAt{};
    void init(int rate);
    void process(float in, float& left, float& right);
  };

  float per(float k44) const;
  void renderBlock(float* l, float* r, int frames, const SoundScene& sc);
  void ambienceBlock(float* mono, float* l, float* r, int frames, Ambience a);

  int rate_;
  std::mutex lock_;
  SoundScene scene_, next_;
  float musicVolume_ = 1, effectsVolume_ = 1, nextMusic_ = 1, nextEffects_ = 1;
  std::array<Request, 16> requests_{};
  size_t requestCount_ = 0;

  // Audio thread only.
  std::vector<std::vector<float>> clips_;
  std::array<ClipVoice, 16> clipVoices_{};
  std::vector<Track> tracks_;
  std::vector<MusicPlayer> players_;
  std::vector<float> playerGain_;
  float duck_ = 1;
  float musicVol_ = 1, fxVol_ = 1;
  EngineVoice engine_;
  float tyreGain_ = 0;
  double tyrePhase_[3] = {0, 0, 0};
  synth::Svf tyreNoise_;
  float beepClock_ = 0, beepGain_ = 0;
  double beepPhase_ = 0;
  bool wasReversing_ = false;
  float meterClock_ = 0, tickAge_ = 1, tickHz_ = 1500;
  double tickPhase_ = 0;
  std::array<float, 3> ambienceGain_{};  // yard, car park, street
  float windLow_ = 0, windLow2_ = 0, rumbleLow_ = 0, rumbleLow2_ = 0, airLow_ = 0;
  double humPhase_ = 0, passPhase_ = 0;
  float passAge_ = 99, passEvery_ = 6, chirpAge_ = 99, chirpEvery_ = 3, dripAge_ = 99, dripEvery_ = 4;
  double chirpPhase_ = 0, dripPhase_ = 0;
  float chirpHz_ = 4000, dripHz_ = 1800;
  uint32_t noiseAt_ = 0, random_ = 0x1234567;
  Reverb reverb_;
  float reverbMix_ = 0;
  float limiterGain_ = 1;
  std::vector<float> l_, r_, fx_, wet_;
};

}  // namespace pk::engine

#pragma once
// The game's sound effects, made in code: short clips and the engine's running note.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pk::engine {

inline constexpr int kClipRate = 44100;

// A named clip as mono 16-bit samples at kClipRate; nullopt for an unknown name.
std::optional<std::vector<int16_t>> synthesizeClip(const std::string& name);
const std::vector<std::string>& clipNames();
// The clip as a WAV file image (what SDL_mixer loads).
std::vector<uint8_t> wavFile(const std::vector<int16_t>& samples, int rate = kClipRate);

struct EngineTone {
  float idlePitch = 0.7f, maxPitch = 2.2f, topSpeed = 20, volume = 0.5f;
  // Pitch (1 = the base note) for a speed in m/s.
  float pitch(float speed) const;
};

// Generates the engine's note sample by sample; the pitch may change at any time.
class EngineVoice {
 public:
  // Mono samples -1..1 at `rate`, gliding towards `pitch`, `gain` and `load` (0 coasting,
  // 1 the throttle pulling hard).
  void render(float* out, int count, int rate, float pitch, float gain, float load = 0);

 private:
  double phase_ = 0;
  float pitch_ = 1, gain_ = 0, load_ = 0, noise_ = 0;
  uint32_t seed_ = 12345;
};

}  // namespace pk::engine

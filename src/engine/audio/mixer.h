#pragma once
// Sound through SDL2_mixer: the generated clips played once, and the engine's note.
// Opening fails quietly (silent, said once) when there is no sound device.
#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/audio/clips.h"
#include "engine/core/audio.h"

struct Mix_Chunk;

namespace pk::engine {

class MixerAudio final : public AudioBackend {
 public:
  // nullptr (and a one-line reason) when no sound device opens.
  static std::unique_ptr<MixerAudio> open(std::string* why);
  ~MixerAudio() override;

  void play(std::string_view clip, Vec3 position, float volume, bool spatial) override;
  // The engine note: pitch from EngineTone::pitch, gain 0..1 (0 is silent).
  void setEngine(float pitch, float gain);
  void pauseAll(bool paused);
  // The player's volume over every sound, 0..1 (0 is silent).
  void setMasterVolume(float volume);
  void setListener(Vec3 p) { listener_ = p; }

 private:
  MixerAudio() = default;
  static void hook(void* self, uint8_t* stream, int len);
  std::map<std::string, Mix_Chunk*, std::less<>> chunks_;
  std::set<std::string, std::less<>> unknown_;
  std::atomic<float> enginePitch_{1}, engineGain_{0}, master_{1};
  EngineVoice voice_;
  int rate_ = 44100, channels_ = 2;
  Vec3 listener_;
};

}  // namespace pk::engine

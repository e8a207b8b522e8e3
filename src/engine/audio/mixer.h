#pragma once
// Sound through SDL2_mixer: the device plays our own mix (SoundMix). Opening fails quietly
// (silent, said once) when there is no sound device.
#include <atomic>
#include <memory>
#include <set>
#include <string>

#include "engine/audio/sound_mix.h"
#include "engine/core/audio.h"

namespace pk::engine {

class MixerAudio final : public AudioBackend {
 public:
  // nullptr (and a one-line reason) when no sound device opens.
  static std::unique_ptr<MixerAudio> open(std::string* why);
  ~MixerAudio() override;

  void play(std::string_view clip, Vec3 position, float volume, bool spatial) override;
  void pauseAll(bool paused);
  // The music's and the effects' volumes, 0..1 (0 is silent).
  void setVolumes(float music, float effects);
  void setListener(Vec3 p) { listener_ = p; }
  SoundMix& mix() { return mix_; }

 private:
  MixerAudio(int rate, int channels);
  static void hook(void* self, uint8_t* stream, int len);
  SoundMix mix_;
  std::set<std::string, std::less<>> unknown_;
  std::atomic<bool> paused_{false};
  int channels_ = 2;
  Vec3 listener_;
};

}  // namespace pk::engine

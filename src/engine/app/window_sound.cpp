/*
 * Owns the mixer and lends raw pointers to it to AudioOut and SoundDirector; the other methods do
 * nothing when no device opened.
 */
#include "engine/app/window_sound.h"

#include <string>

#include "engine/audio/mixer.h"
#include "engine/audio/sound_director.h"
#include "engine/core/audio.h"
#include "engine/core/log.h"

namespace pk::engine {

WindowSound::WindowSound(Engine& engine) : engine_(engine) {
  std::string why;
  audio_ = MixerAudio::open(&why);
  if (!audio_) {
    Log::write(why + "; the game is silent");
    return;
  }
  AudioOut::setBackend(audio_.get());
  SoundDirector::setOutput(&audio_->mix());
}

WindowSound::~WindowSound() {
  // Members are destroyed after this body, so both borrowed pointers are cleared while the mixer
  // still exists.
  AudioOut::setBackend(nullptr);
  SoundDirector::setOutput(nullptr);
}

void WindowSound::apply(const PlayerSettings& p) {
  // Volume 0.5 with musicVolume 0.8 gives music 0.4.
  float master = p.muted ? 0 : p.volume;
  if (audio_) audio_->setVolumes(master * p.musicVolume, master * p.effectsVolume);
}

void WindowSound::pause(bool paused) {
  if (audio_) audio_->pauseAll(paused);
}

void WindowSound::followListener() {
  if (!audio_ || !engine_.scene()) return;
  // With no valid Player, the listener keeps its last position.
  if (SceneObject car = engine_.findWithTag("Player"); car.valid()) audio_->setListener(car.position());
}

}  // namespace pk::engine

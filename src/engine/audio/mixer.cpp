#include "engine/audio/mixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <vector>

#include "engine/core/log.h"

namespace pk::engine {

namespace {
// The sound libraries print their own complaints when no device answers; we say it once.
struct QuietStderr {
  QuietStderr() {
    std::fflush(stderr);
    saved = dup(2);
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 2);
      close(null);
    }
  }
  ~QuietStderr() {
    std::fflush(stderr);
    if (saved >= 0) {
      dup2(saved, 2);
      close(saved);
    }
  }
  int saved = -1;
};
}  // namespace

std::unique_ptr<MixerAudio> MixerAudio::open(std::string* why) {
  QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (why) *why = std::string("no sound: ") + SDL_GetError();
    return nullptr;
  }
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    // The subsystem stays up: quitting it waits out its device watcher's tenth-of-a-second
    // poll, which start-up cannot spare. The window quits it when it closes.
    if (why) *why = std::string("no sound device: ") + Mix_GetError();
    return nullptr;
  }
  std::unique_ptr<MixerAudio> a(new MixerAudio());
  Uint16 format = 0;
  Mix_QuerySpec(&a->rate_, &format, &a->channels_);
  Mix_AllocateChannels(16);
  for (const std::string& name : clipNames()) {
    auto samples = synthesizeClip(name);
    std::vector<uint8_t> wav = wavFile(*samples);
    if (Mix_Chunk* c = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), int(wav.size())), 1)) a->chunks_[name] = c;
  }
  Mix_HookMusic(&MixerAudio::hook, a.get());
  return a;
}

MixerAudio::~MixerAudio() {
  Mix_HookMusic(nullptr, nullptr);
  Mix_HaltChannel(-1);
  for (auto& [_, c] : chunks_) Mix_FreeChunk(c);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerAudio::play(std::string_view clip, Vec3 position, float volume, bool spatial) {
  auto it = chunks_.find(clip);
  if (it == chunks_.end()) {
    if (unknown_.emplace(clip).second) Log::write("sound: no clip named \"" + std::string(clip) + "\"; silent");
    return;
  }
  float v = std::clamp(volume, 0.0f, 1.0f) * master_.load();
  if (spatial) v *= std::clamp(1.0f - distance(position, listener_) / 60.0f, 0.0f, 1.0f);
  int ch = Mix_PlayChannel(-1, it->second, 0);
  if (ch >= 0) Mix_Volume(ch, int(v * MIX_MAX_VOLUME));
}

void MixerAudio::setEngine(float pitch, float gain) {
  enginePitch_ = pitch;
  engineGain_ = gain;
}

void MixerAudio::setMasterVolume(float volume) { master_ = std::clamp(volume, 0.0f, 1.0f); }

void MixerAudio::pauseAll(bool paused) {
  if (paused) {
    Mix_Pause(-1);
    Mix_PauseMusic();
  } else {
    Mix_Resume(-1);
    Mix_ResumeMusic();
  }
}

// Runs on the audio thread: only the atomics cross over.
void MixerAudio::hook(void* selfPtr, uint8_t* stream, int len) {
  auto* self = static_cast<MixerAudio*>(selfPtr);
  int channels = std::max(1, self->channels_);
  int frames = len / int(sizeof(int16_t)) / channels;
  static thread_local std::vector<float> mono;
  mono.resize(size_t(frames));
  self->voice_.render(mono.data(), frames, self->rate_, self->enginePitch_.load(),
                     self->engineGain_.load() * self->master_.load());
  auto* out = reinterpret_cast<int16_t*>(stream);
  for (int i = 0; i < frames; ++i) {
    int16_t v = int16_t(std::clamp(mono[size_t(i)], -1.0f, 1.0f) * 32000);
    for (int c = 0; c < channels; ++c) out[i * channels + c] = v;
  }
}

}  // namespace pk::engine

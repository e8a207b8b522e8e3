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
  if (Mix_OpenAudio(kClipRate, AUDIO_S16SYS, 2, 1024) != 0) {
    // The subsystem stays up: quitting it waits out its device watcher's tenth-of-a-second
    // poll, which start-up cannot spare. The window quits it when it closes.
    if (why) *why = std::string("no sound device: ") + Mix_GetError();
    return nullptr;
  }
  int rate = kClipRate, channels = 2;
  Uint16 format = 0;
  Mix_QuerySpec(&rate, &format, &channels);
  std::unique_ptr<MixerAudio> a(new MixerAudio(rate, channels));
  // Our own mix is the whole output: SDL_mixer's channels stay unused.
  Mix_HookMusic(&MixerAudio::hook, a.get());
  return a;
}

MixerAudio::MixerAudio(int rate, int channels) : mix_(rate), channels_(channels) {}

MixerAudio::~MixerAudio() {
  Mix_HookMusic(nullptr, nullptr);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerAudio::play(std::string_view clip, Vec3 position, float volume, bool spatial) {
  float v = std::clamp(volume, 0.0f, 1.0f);
  if (spatial) v *= std::clamp(1.0f - distance(position, listener_) / 60.0f, 0.0f, 1.0f);
  if (!mix_.play(clip, v) && unknown_.emplace(clip).second)
    Log::write("sound: no clip named \"" + std::string(clip) + "\"; silent");
}

void MixerAudio::setVolumes(float music, float effects) { mix_.setVolumes(music, effects); }

void MixerAudio::pauseAll(bool paused) { paused_ = paused; }

// Runs on the audio thread.
void MixerAudio::hook(void* selfPtr, uint8_t* stream, int len) {
  auto* self = static_cast<MixerAudio*>(selfPtr);
  int channels = std::max(1, self->channels_);
  int frames = len / int(sizeof(int16_t)) / channels;
  auto* out = reinterpret_cast<int16_t*>(stream);
  if (self->paused_.load()) {
    std::fill_n(out, size_t(frames) * size_t(channels), int16_t(0));
    return;
  }
  static thread_local std::vector<float> stereo;
  stereo.resize(size_t(frames) * 2);
  self->mix_.render(stereo.data(), frames);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) {
      float v = stereo[size_t(i) * 2 + size_t(c < 2 ? c : 0)];
      if (channels == 1) v = 0.5f * (stereo[size_t(i) * 2] + stereo[size_t(i) * 2 + 1]);
      out[i * channels + c] = int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767));
    }
}

}  // namespace pk::engine

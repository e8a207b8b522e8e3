#pragma once
// Where audio sources send their clips. Silent until the window installs a real backend.
#include <string_view>

#include "platform/math.h"

namespace pk::engine {

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // Plays a named clip once; volume 0..1; spatial clips fade with distance from the listener.
  virtual void play(std::string_view clip, Vec3 position, float volume, bool spatial) = 0;
};

class AudioOut {
 public:
  static void play(std::string_view clip, Vec3 position, float volume, bool spatial);
  static void setBackend(AudioBackend* backend);  // nullptr: silent
  static long playCount();                        // clips played since launch
};

}  // namespace pk::engine

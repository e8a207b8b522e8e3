/*
 * Forwards clips to one shared backend that the caller keeps alive, counting every request first,
 * so silent ones raise playCount too.
 */
#include "engine/core/audio.h"

namespace pk::engine {

namespace {
AudioBackend* backend = nullptr;
long plays = 0;
}  // namespace

void AudioOut::play(std::string_view clip, Vec3 position, float volume, bool spatial) {
  ++plays;
  if (backend) backend->play(clip, position, volume, spatial);
}
void AudioOut::setBackend(AudioBackend* b) { backend = b; }
long AudioOut::playCount() { return plays; }

}  // namespace pk::engine

#include "engine/ui/tap_shake.h"

#include <cmath>

#include "engine/core/audio.h"
#include "engine/ui/ui_components.h"

namespace pk::engine {

void TapShake::tapSwallowed(Scene& scene, uint32_t element) {
  // The tapped element or the nearest ancestor that asks for the shake.
  uint32_t o = element;
  while (o != kNoObject && !scene.data(o).components.get<ShakeOnTapData>()) o = scene.data(o).parent;
  if (o == kNoObject || !scene.data(o).rect) return;
  const ShakeOnTapData& shake = *scene.data(o).components.get<ShakeOnTapData>();
  AudioOut::play(shake.clip, {}, shake.volume, false);
  for (Shake& s : shakes_)
    if (s.object == o) {
      s.frame = 0;  // tapped again while shaking: start over from where it rests
      return;
    }
  shakes_.push_back({o, scene.data(o).generation, scene.data(o).rect->pos});
}

void TapShake::lateUpdate(Scene& scene, float) {
  // Counted in ticks, not game time: the feedback keeps its pace under a frozen clock.
  for (size_t i = 0; i < shakes_.size();) {
    Shake& s = shakes_[i];
    ObjectData* d = s.object < scene.size() ? &scene.data(s.object) : nullptr;
    if (!d || !d->alive || d->generation != s.generation || !d->rect) {
      shakes_.erase(shakes_.begin() + long(i));
      continue;
    }
    ++s.frame;
    float t = float(s.frame) / kFrames;
    if (s.frame >= kFrames) {
      d->rect->pos = s.rest;
      shakes_.erase(shakes_.begin() + long(i));
      continue;
    }
    d->rect->pos = {s.rest.x + kAmplitude * (1 - t) * std::sin(t * 6 * 3.14159265f), s.rest.y};
    ++i;
  }
}

}  // namespace pk::engine

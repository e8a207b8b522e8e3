#pragma once
// The sound module's components: "sound" (clips on enabling and on collisions), "music"
// (the scene's piece and ambience) and "engineSound" (the car's running note).
#include <string>
#include <vector>

#include "engine/audio/clips.h"
#include "engine/core/schema.h"

namespace pk::engine {

// The pieces of music, in the order SoundMix numbers them.
inline const std::vector<std::string>& trackNames() {
  static const std::vector<std::string> n = {"menu", "yard", "carpark", "street"};
  return n;
}

struct SoundSpec {
  std::string onEnable, onCollision;  // clips; empty: none
  std::vector<int> layers;            // a collision plays only with these layers or tags, if any
  std::vector<std::string> tags;
  float volume = 1;
  bool ducksMusic = false;  // the music softens while the object is active
  bool meter = false;       // the parking meter that ticks as it fills
};

struct MusicSpec {
  int track = 0;     // index into trackNames()
  int ambience = 0;  // Ambience: none, yard, carpark, street
};

struct EngineSoundSpec : EngineTone {
  bool enabled = true;
};

inline void registerAudioComponents(ComponentRegistry& r) {
  r.add<SoundSpec>("sound")
      .field("onEnable", &SoundSpec::onEnable)
      .field("onCollision", &SoundSpec::onCollision)
      .field("layers", &SoundSpec::layers).range(0, 31)
      .field("tags", &SoundSpec::tags)
      .field("volume", &SoundSpec::volume).range(0, 4)
      .field("ducksMusic", &SoundSpec::ducksMusic)
      .field("meter", &SoundSpec::meter);
  r.add<MusicSpec>("music")
      .fieldAs(FieldKind::Choice, "track", &MusicSpec::track).oneOf(trackNames())
      .fieldAs(FieldKind::Choice, "ambience", &MusicSpec::ambience).oneOf({"none", "yard", "carpark", "street"});
  r.add<EngineSoundSpec>("engineSound")
      .field("idlePitch", &EngineSoundSpec::idlePitch).range(0.01, 10)
      .field("maxPitch", &EngineSoundSpec::maxPitch).range(0.01, 10)
      .field("topSpeed", &EngineSoundSpec::topSpeed).range(0.1, 1000)
      .field("volume", &EngineSoundSpec::volume).range(0, 4)
      .field("enabled", &EngineSoundSpec::enabled);
}

}  // namespace pk::engine

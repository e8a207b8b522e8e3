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

struct SoundData {
  std::string onEnable, onCollision;  // clips; empty: none
  std::vector<int> layers;            // a collision plays only with these layers or tags, if any
  std::vector<std::string> tags;
  float volume = 1;
  bool ducksMusic = false;  // the music softens while the object is active
  bool meter = false;       // the parking meter that ticks as it fills
};

struct MusicData {
  int track = 0;     // index into trackNames()
  int ambience = 0;  // Ambience: none, yard, carpark, street
};

struct EngineSoundData : EngineTone {
  bool enabled = true;
};

inline void registerAudioComponents(ComponentRegistry& r) {
  r.add<SoundData>("sound")
      .field("onEnable", &SoundData::onEnable)
      .field("onCollision", &SoundData::onCollision)
      .field("layers", &SoundData::layers).range(0, 31)
      .field("tags", &SoundData::tags)
      .field("volume", &SoundData::volume).range(0, 4)
      .field("ducksMusic", &SoundData::ducksMusic)
      .field("meter", &SoundData::meter);
  r.add<MusicData>("music")
      .fieldAs(FieldKind::Choice, "track", &MusicData::track).oneOf(trackNames())
      .fieldAs(FieldKind::Choice, "ambience", &MusicData::ambience).oneOf({"none", "yard", "carpark", "street"});
  r.add<EngineSoundData>("engineSound")
      .field("idlePitch", &EngineSoundData::idlePitch).range(0.01, 10)
      .field("maxPitch", &EngineSoundData::maxPitch).range(0.01, 10)
      .field("topSpeed", &EngineSoundData::topSpeed).range(0.1, 1000)
      .field("volume", &EngineSoundData::volume).range(0, 4)
      .field("enabled", &EngineSoundData::enabled);
}

}  // namespace pk::engine

#pragma once
// The game's music: four short pieces written for it as scores in code (chords, melody,
// bass, drums) and played by a small synthesiser as they go, looped without a seam.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pk::engine {

enum class Instrument : uint8_t { Pad, Keys, Pluck, Clav, Lead, Bell, Bass, Kick, Snare, Hat, OpenHat, Rim };

struct ScoreNote {
  int64_t start = 0;   // sample within the loop
  int32_t length = 0;  // samples held (the release rings on after)
  Instrument instrument = Instrument::Pad;
  float hz = 440;
  float gain = 1;
  float pan = 0;   // -1 left .. 1 right
  float echo = 0;  // share sent to the track's echo
};

struct Track {
  std::string name;
  int rate = 44100;
  int64_t loopLength = 0;  // samples; the piece repeats after this many
  int64_t echoDelay = 1;   // samples
  float echoFeedback = 0.3f;
  std::vector<ScoreNote> notes;  // by start
};

// The four pieces are trackNames() (audio_components.h): "menu", "yard" (Practice),
// "carpark" (Basement), "street" (Road).
// The score of a piece at a sample rate; an empty track (no notes) for an unknown name.
Track composeTrack(std::string_view name, int rate);

// Plays a track from its start, round and round: notes ringing past the loop's end carry
// on over the next pass, so the seam is never heard.
class MusicPlayer {
 public:
  explicit MusicPlayer(const Track* track = nullptr) : track_(track) {}
  const Track* track() const { return track_; }
  // Adds `frames` stereo samples, times `gain`, to left and right.
  void render(float* left, float* right, int frames, float gain);
  int64_t position() const { return position_; }
  // Back to the start, silent: nothing rings on.
  void restart();

 private:
  // A sounding note. Phases are fixed-point turns, so harmonics wrap by themselves; decays
  // run as products per sample rather than an exp() each.
  struct Voice {
    const ScoreNote* note = nullptr;
    int64_t age = 0, end = 0;
    uint32_t phase[2] = {0, 0}, step[2] = {0, 0};
    float decay[3] = {1, 1, 1}, decayStep[3] = {1, 1, 1};
    float env = 0, envDecay = 1, envDecayStep = 1, envRelease = 1, envReleaseStep = 1, released = 0;
    float state[2] = {0, 0};
  };
  void start(const ScoreNote& n, int offset);
  float sample(Voice& v) const;

  const Track* track_ = nullptr;
  int64_t position_ = 0;  // within the loop
  size_t next_ = 0;       // the next note to start
  std::vector<Voice> voices_ = std::vector<Voice>(64);
  std::vector<float> echoL_, echoR_, sendL_, sendR_;
  size_t echoAt_ = 0;
  struct Pending {
    int offset;
    const ScoreNote* note;
  };
  std::vector<Pending> pending_ = std::vector<Pending>(64);
};

}  // namespace pk::engine

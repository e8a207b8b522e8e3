#include "engine/audio/music.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "engine/audio/synth.h"

namespace pk::engine {

using synth::Envelope;
using synth::hashNoise;
using synth::sine;

namespace {

// How each instrument holds and lets go of a note.
Envelope envelopeOf(Instrument i) {
  switch (i) {
    case Instrument::Pad: return {0.35f, 1.2f, 0.75f, 0.7f};
    case Instrument::Keys: return {0.003f, 0.7f, 0.22f, 0.25f};
    case Instrument::Pluck: return {0.002f, 0.28f, 0.0f, 0.08f};
    case Instrument::Clav: return {0.002f, 0.12f, 0.35f, 0.04f};
    case Instrument::Lead: return {0.012f, 0.3f, 0.7f, 0.12f};
    case Instrument::Bell: return {0.002f, 0.9f, 0.0f, 0.5f};
    case Instrument::Bass: return {0.004f, 0.25f, 0.6f, 0.05f};
    case Instrument::Kick: return {0.001f, 0.11f, 0.0f, 0.05f};
    case Instrument::Snare: return {0.001f, 0.07f, 0.0f, 0.05f};
    case Instrument::Hat: return {0.0005f, 0.018f, 0.0f, 0.01f};
    case Instrument::OpenHat: return {0.0005f, 0.12f, 0.0f, 0.05f};
    case Instrument::Rim: return {0.0005f, 0.02f, 0.0f, 0.01f};
  }
  return {};
}

// Chord symbols: a root (C..B, # or b) and a quality.
struct Chord {
  int root = 0;  // pitch class
  std::vector<int> intervals;
};

Chord parseChord(std::string_view s) {
  static const std::map<char, int> letters = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
  Chord c;
  c.root = letters.at(s[0]);
  size_t i = 1;
  if (i < s.size() && s[i] == '#') c.root += 1, ++i;
  else if (i < s.size() && s[i] == 'b') c.root += 11, ++i;
  c.root %= 12;
  std::string_view q = s.substr(i);
  if (q == "") c.intervals = {0, 4, 7};
  else if (q == "m") c.intervals = {0, 3, 7};
  else if (q == "7") c.intervals = {0, 4, 7, 10};
  else if (q == "m7") c.intervals = {0, 3, 7, 10};
  else if (q == "maj7") c.intervals = {0, 4, 7, 11};
  else if (q == "sus4") c.intervals = {0, 5, 7};
  else if (q == "add9") c.intervals = {0, 4, 7, 14};
  else c.intervals = {0, 4, 7};
  return c;
}

// The chord's notes placed as close above `low` as they go: smooth voice leading for free.
std::vector<int> voicing(const Chord& c, int low) {
  std::vector<int> out;
  for (int iv : c.intervals) {
    int n = c.root + iv;
    while (n < low) n += 12;
    while (n >= low + 12 + (iv >= 12 ? 12 : 0)) n -= 12;
    out.push_back(n);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Writes a piece on a grid of sixteenth notes.
class Composer {
 public:
  Composer(std::string name, int rate, float bpm, int bars) {
    t_.name = std::move(name);
    t_.rate = rate;
    step_ = int64_t(std::llround(rate * 60.0 / bpm / 4));
    bars_ = bars;
    t_.loopLength = step_ * 16 * bars;
  }
  int64_t step() const { return step_; }
  void echo(int steps, float feedback) {
    t_.echoDelay = step_ * steps;
    t_.echoFeedback = feedback;
  }
  void note(int at, int len, Instrument i, float midi, float gain, float pan = 0, float echo = 0) {
    ScoreNote n;
    n.start = (at * step_) % t_.loopLength;
    n.length = int32_t(len * step_ - step_ / 8);
    n.instrument = i;
    n.hz = synth::midiHz(midi);
    n.gain = gain;
    n.pan = pan;
    n.echo = echo;
    t_.notes.push_back(n);
  }
  // A melody: "E5:4 G5:2 -:2 ..." notes (or rests) and their lengths in sixteenths, from bar 0.
  void melody(std::string_view text, Instrument i, float gain, float pan, float echo, int transpose = 0) {
    int at = 0;
    size_t p = 0;
    while (p < text.size()) {
      while (p < text.size() && text[p] == ' ') ++p;
      if (p >= text.size()) break;
      size_t colon = text.find(':', p), end = text.find(' ', p);
      if (end == std::string_view::npos) end = text.size();
      std::string_view name = text.substr(p, colon - p);
      int len = std::stoi(std::string(text.substr(colon + 1, end - colon - 1)));
      if (name != "-") note(at, len, i, float(pitch(name) + transpose), gain, pan, echo);
      at += len;
      p = end;
    }
  }
  // Per bar, a chord; per step of a 16-step pattern, what plays: for a part that follows
  // the chords. 'x' the chord (comping), 'R' '3' '5' '7' 'O' a chord note for the bass,
  // 'a' the next note of an arpeggio; '.' holds on, '-' is silent.
  void comp(const std::vector<std::string>& chords, std::string_view pattern, Instrument i, float gain, int low,
            float echo = 0, float spread = 0.3f) {
    int arp = 0;
    for (int bar = 0; bar < bars_; ++bar) {
      Chord c = parseChord(chords[size_t(bar) % chords.size()]);
      std::vector<int> v = voicing(c, low);
      for (int s = 0; s < 16; ++s) {
        char ch = pattern[size_t(s) % pattern.size()];
        if (ch == '.' || ch == '-') continue;
        int len = 1;
        while (s + len < 16 && pattern[size_t(s + len) % pattern.size()] == '.') ++len;
        int at = bar * 16 + s;
        if (ch == 'x') {
          for (size_t k = 0; k < v.size(); ++k)
            note(at, len, i, float(v[k]), gain / std::sqrt(float(v.size())), spread * (float(k) / float(v.size()) - 0.5f), echo);
        } else if (ch == 'a') {
          int n = v[size_t(arp) % v.size()] + 12 * int((arp / int(v.size())) % 2);
          note(at, len, i, float(n), gain, (arp % 2 ? 0.35f : -0.35f), echo);
          ++arp;
        } else {
          int root = low + ((c.root - low) % 12 + 12) % 12;
          int n = root;
          if (ch == '5') n = root + 7;
          if (ch == 'O') n = root + 12;
          if (ch == '3') n = root + c.intervals[1];
          if (ch == '7') n = root + (c.intervals.size() > 3 ? c.intervals[3] : 10);
          if (ch == 'L') n = root - 5;  // the fifth below
          note(at, len, i, float(n), gain, 0, echo);
        }
      }
    }
  }
  // Drums: one 16-step line repeated every bar, 'x' a hit and 'X' an accent; `last` replaces
  // it in the final bar (a fill into the loop's start) when given.
  void drums(std::string_view line, Instrument i, float gain, float pan = 0, std::string_view last = {}) {
    for (int bar = 0; bar < bars_; ++bar) {
      std::string_view l = bar == bars_ - 1 && !last.empty() ? last : line;
      for (int s = 0; s < 16; ++s) {
        char ch = l[size_t(s) % l.size()];
        if (ch == 'x' || ch == 'X') note(bar * 16 + s, 1, i, 60, ch == 'X' ? gain : gain * 0.6f, pan);
      }
    }
  }
  Track done() {
    std::stable_sort(t_.notes.begin(), t_.notes.end(),
                     [](const ScoreNote& a, const ScoreNote& b) { return a.start < b.start; });
    return std::move(t_);
  }

 private:
  static int pitch(std::string_view n) {
    static const std::map<char, int> letters = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
    int p = letters.at(n[0]);
    size_t i = 1;
    if (n[i] == '#') ++p, ++i;
    else if (n[i] == 'b') --p, ++i;
    return p + 12 * (std::stoi(std::string(n.substr(i))) + 1);
  }
  Track t_;
  int64_t step_ = 1;
  int bars_ = 8;
};

using I = Instrument;

// The menus: an easy, warm loop in C.
Track menuTrack(int rate) {
  Composer c("menu", rate, 96, 8);
  c.echo(3, 0.3f);
  std::vector<std::string> chords = {"Cmaj7", "Am7", "Dm7", "G7", "Cmaj7", "Am7", "Fmaj7", "G7"};
  c.comp(chords, "x.....x.....x...", I::Keys, 0.34f, 55, 0.15f);
  c.comp(chords, "x...............", I::Pad, 0.12f, 60);
  c.comp(chords, "R.....R...5.R.O.", I::Bass, 0.42f, 36);
  c.melody("E5:4 G5:2 B5:2 A5:4 G5:4 "
           "E5:6 C5:2 D5:4 E5:4 "
           "F5:4 A5:2 C6:2 B5:2 A5:2 F5:4 "
           "G5:8 -:4 D5:2 E5:2 "
           "E5:4 G5:2 B5:2 D6:4 C6:4 "
           "A5:6 G5:2 E5:4 C5:4 "
           "A5:4 G5:2 F5:2 E5:4 D5:4 "
           "D5:4 F5:4 B4:4 -:4",
           I::Lead, 0.2f, 0.1f, 0.35f);
  c.drums("X.....x.X.......", I::Kick, 0.55f);
  c.drums("....x.......x...", I::Rim, 0.25f, -0.2f);
  c.drums("x.x.x.x.x.x.x.x.", I::Hat, 0.1f, 0.3f);
  return c.done();
}

// The driving-school yard: bright and bouncy, in G.
Track yardTrack(int rate) {
  Composer c("yard", rate, 120, 8);
  c.echo(3, 0.22f);
  std::vector<std::string> chords = {"G", "D", "Em", "C", "G", "D", "C", "D"};
  c.comp(chords, "--x---x---x---x-", I::Keys, 0.26f, 60);
  c.comp(chords, "R.-OR.-O5.-O3.-O", I::Bass, 0.4f, 36);
  c.melody("B4:2 D5:2 G5:2 D5:2 B4:2 D5:2 G5:4 "
           "A4:2 D5:2 F#5:2 D5:2 A5:4 F#5:4 "
           "G5:2 F#5:2 E5:2 B4:2 E5:4 G5:4 "
           "E5:2 D5:2 C5:2 E5:2 G5:4 -:4 "
           "B5:2 A5:2 G5:2 D5:2 B4:2 D5:2 G5:4 "
           "F#5:2 E5:2 D5:2 A4:2 D5:4 F#5:4 "
           "E5:4 G5:4 C6:4 B5:2 A5:2 "
           "A5:4 F#5:4 D5:4 -:4",
           I::Pluck, 0.42f, -0.1f, 0.2f);
  c.drums("X.......X.x.....", I::Kick, 0.55f);
  c.drums("....X.......X...", I::Snare, 0.32f, 0, "....X.......X.xx");
  c.drums("x.x.x.x.x.x.x.x.", I::Hat, 0.12f, 0.25f);
  return c.done();
}

// The underground car park: slow and dim, in A minor, with a long echo.
Track carparkTrack(int rate) {
  Composer c("carpark", rate, 84, 8);
  c.echo(6, 0.45f);
  std::vector<std::string> chords = {"Am", "Fmaj7", "Dm7", "E7", "Am", "Fmaj7", "Dm7", "E7"};
  c.comp(chords, "x...............", I::Pad, 0.2f, 52);
  c.comp(chords, "a.a.a.a.a.a.a.a.", I::Pluck, 0.16f, 57, 0.4f);
  c.comp(chords, "R.......R.....5.", I::Bass, 0.46f, 33);
  c.melody("E5:6 -:2 A5:4 G5:4 "
           "F5:6 E5:2 C5:8 "
           "D5:4 F5:4 A5:4 G5:4 "
           "G#5:8 B5:4 -:4 "
           "E5:6 -:2 C6:4 B5:4 "
           "A5:6 G5:2 E5:8 "
           "F5:4 E5:4 D5:4 C5:4 "
           "B4:8 E5:4 -:4",
           I::Bell, 0.22f, 0.15f, 0.45f);
  c.drums("X.........X.....", I::Kick, 0.55f);
  c.drums("........x.......", I::Rim, 0.28f, 0.2f);
  c.drums("..x...x...x...x.", I::Hat, 0.08f, -0.3f);
  return c.done();
}

// The street: a busy funk groove in E dorian.
Track streetTrack(int rate) {
  Composer c("street", rate, 112, 8);
  c.echo(2, 0.2f);
  std::vector<std::string> chords = {"Em7", "A7", "Em7", "A7", "Cmaj7", "Bm7", "Am7", "B7"};
  c.comp(chords, "--x.-x--x.-x--x-", I::Clav, 0.24f, 59);
  c.comp(chords, "R.-R-.O.-R5.-R7.", I::Bass, 0.44f, 38);
  c.melody("-:2 E5:2 G5:2 A5:2 B5:4 A5:2 G5:2 "
           "A5:3 G5:1 E5:4 C#5:2 D5:2 E5:4 "
           "-:2 E5:2 G5:2 A5:2 B5:2 D6:2 B5:4 "
           "C#6:4 B5:2 A5:2 G5:4 E5:4 "
           "G5:4 E5:2 G5:2 B5:4 C6:4 "
           "D6:4 B5:2 A5:2 F#5:8 "
           "E5:2 G5:2 A5:2 C6:2 B5:4 A5:4 "
           "F#5:4 A5:4 D#6:4 B5:4",
           I::Lead, 0.18f, 0.05f, 0.25f, -12);
  c.drums("X.....x...X..x..", I::Kick, 0.6f);
  c.drums("....X.......X...", I::Snare, 0.34f, 0, "....X.......X.XX");
  c.drums("xxXxxxXxxxXxxx.x", I::Hat, 0.09f, 0.3f);
  c.drums("..............x.", I::OpenHat, 0.1f, 0.3f);
  return c.done();
}

}  // namespace

Track composeTrack(std::string_view name, int rate) {
  if (name == "menu") return menuTrack(rate);
  if (name == "yard") return yardTrack(rate);
  if (name == "carpark") return carparkTrack(rate);
  if (name == "street") return streetTrack(rate);
  Track t;
  t.name = std::string(name);
  t.rate = rate;
  t.loopLength = rate;
  return t;
}

void MusicPlayer::restart() {
  position_ = 0;
  next_ = 0;
  for (Voice& v : voices_) v.note = nullptr;
  std::fill(echoL_.begin(), echoL_.end(), 0.0f);
  std::fill(echoR_.begin(), echoR_.end(), 0.0f);
}

// Per instrument: the decays its timbre uses, per second (see sample()).
std::array<float, 3> decaysOf(Instrument i) {
  switch (i) {
    case Instrument::Keys: return {4.5f, 30, 0};
    case Instrument::Pluck: return {14, 6, 0};
    case Instrument::Clav: return {25, 0, 0};
    case Instrument::Bell: return {2.2f, 0, 0};
    case Instrument::Bass: return {6, 10, 14};
    case Instrument::Kick: return {30, 300, 0};
    case Instrument::Snare: return {22, 0, 0};
    case Instrument::Rim: return {50, 90, 0};
    default: return {0, 0, 0};
  }
}

void MusicPlayer::start(const ScoreNote& n, int offset) {
  Voice* v = nullptr;
  for (Voice& c : voices_)
    if (!c.note) {
      v = &c;
      break;
    }
  if (!v) {
    // Out of voices: the note nearest its end gives way.
    v = &voices_[0];
    for (Voice& c : voices_)
      if (c.end - c.age < v->end - v->age) v = &c;
  }
  double rate = track_->rate;
  Envelope env = envelopeOf(n.instrument);
  *v = Voice{};
  v->note = &n;
  v->age = -offset;
  v->end = n.length + int64_t(env.tail() * float(rate));
  double detune = n.instrument == Instrument::Pad ? 1.003 : 1;
  v->step[0] = synth::turnsPerSample(n.hz * detune, rate);
  // The second oscillator: the pad's other saw, the bell's modulator, the lead's vibrato.
  double second = n.instrument == Instrument::Pad ? n.hz / detune : n.instrument == Instrument::Bell ? n.hz * 3.5 : 5.5;
  v->step[1] = synth::turnsPerSample(second, rate);
  auto decays = decaysOf(n.instrument);
  for (size_t k = 0; k < 3; ++k) v->decayStep[k] = float(std::exp(-decays[k] / rate));
  v->envDecayStep = float(std::exp(-1 / (env.decay * rate)));
  v->envReleaseStep = float(std::exp(-1 / (env.release * rate)));
}

// One sample of a voice, before its envelope's gain; advances its oscillators.
float MusicPlayer::sample(Voice& v) const {
  const ScoreNote& n = *v.note;
  float* d = v.decay;
  for (int k = 0; k < 3; ++k) d[k] *= v.decayStep[k];
  uint32_t p = v.phase[0] += v.step[0];
  auto s = synth::sineTurns;
  constexpr float kTurn = 4294967296.0f;
  switch (n.instrument) {
    case Instrument::Pad: {
      // Two slightly detuned saws, softened: the higher partials fall off fast.
      uint32_t q = v.phase[1] += v.step[1];
      float out = 0;
      for (uint32_t k = 1; k <= 4; ++k) out += (s(p * k) + s(q * k)) / float(k * k);
      return out * 0.5f;
    }
    case Instrument::Keys: {
      // FM electric piano: the bell of the tine fades into a round tone.
      float index = 1.8f * d[0] + 0.25f;
      return s(p + uint32_t(int64_t(index * s(p) / float(synth::kTau) * kTurn))) + 0.12f * s(p * 14) * d[1];
    }
    case Instrument::Pluck:
      return s(p) + 0.35f * s(p * 4) * d[0] + 0.15f * s(p * 2) * d[1];
    case Instrument::Clav: {
      // A bright pulse through a closing filter.
      float pulse = 0;
      for (uint32_t k = 1; k <= 9; ++k) pulse += s(p * k) * (k % 3 == 0 ? 0.2f : 1.0f) / float(k);
      float cut = 0.05f + 0.6f * d[0];
      v.state[0] += (pulse - v.state[0]) * cut;
      return v.state[0] * 0.8f;
    }
    case Instrument::Lead: {
      // Odd harmonics (a soft square) with a slow vibrato coming in.
      uint32_t lfo = v.phase[1] += v.step[1];
      float t = float(v.age) / float(track_->rate);
      float vib = 0.005f * std::min(1.0f, t / 0.35f) * s(lfo);
      v.phase[0] += uint32_t(int64_t(float(v.step[0]) * vib));
      return s(p) + s(p * 3) / 4.5f + s(p * 5) / 9 + s(p * 7) / 16;
    }
    case Instrument::Bell: {
      uint32_t q = v.phase[1] += v.step[1];
      float index = 1.4f * d[0];
      return s(p + uint32_t(int64_t(index * s(q) / float(synth::kTau) * kTurn)));
    }
    case Instrument::Bass:
      return s(p) + 0.5f * d[0] * s(p * 2) + 0.25f * d[1] * s(p * 3) + 0.12f * d[2] * s(p * 4);
    case Instrument::Kick: {
      // The pitch falls from 135 Hz to 45 Hz as the skin settles.
      v.phase[0] += uint32_t(float(v.step[0]) * (45 + 90 * d[0]) / n.hz) - v.step[0];
      return s(p) + 0.3f * hashNoise(uint32_t(v.age), uint32_t(n.start)) * d[1];
    }
    case Instrument::Snare: {
      float w = hashNoise(uint32_t(v.age), uint32_t(n.start));
      float hp = w - v.state[0];
      v.state[0] = w;
      uint32_t q = v.phase[1] += synth::turnsPerSample(185, track_->rate);
      return 0.45f * hp + 0.6f * s(q) * d[0];
    }
    case Instrument::Hat:
    case Instrument::OpenHat: {
      float w = hashNoise(uint32_t(v.age), uint32_t(n.start));
      float hp = w - v.state[0];
      v.state[0] = w;
      float hp2 = hp - v.state[1];
      v.state[1] = hp;
      return 0.4f * hp2;
    }
    case Instrument::Rim: {
      uint32_t q = v.phase[1] += synth::turnsPerSample(820, track_->rate);
      return s(q) * d[0] + 0.4f * hashNoise(uint32_t(v.age), uint32_t(n.start)) * d[1];
    }
  }
  return 0;
}

void MusicPlayer::render(float* left, float* right, int frames, float gain) {
  if (!track_ || track_->loopLength <= 0) return;
  const Track& tr = *track_;
  if (echoL_.empty()) {
    echoL_.assign(size_t(std::max<int64_t>(tr.echoDelay, 1)), 0.0f);
    echoR_.assign(echoL_.size(), 0.0f);
  }
  // The notes that begin within these frames, the loop's end wrapping round to its start.
  size_t pending = 0;
  for (int done = 0; done < frames;) {
    int64_t until = std::min<int64_t>(tr.loopLength, position_ + (frames - done));
    while (next_ < tr.notes.size() && tr.notes[next_].start < until) {
      if (pending < pending_.size())
        pending_[pending++] = {int(done + (tr.notes[next_].start - position_)), &tr.notes[next_]};
      ++next_;
    }
    done += int(until - position_);
    position_ = until;
    if (position_ >= tr.loopLength) {
      position_ = 0;
      next_ = 0;
    }
  }
  for (size_t k = 0; k < pending; ++k) start(*pending_[k].note, pending_[k].offset);

  if (sendL_.size() < size_t(frames)) {
    sendL_.resize(size_t(frames));
    sendR_.resize(size_t(frames));
  }
  std::fill_n(sendL_.begin(), frames, 0.0f);
  std::fill_n(sendR_.begin(), frames, 0.0f);
  float rate = float(tr.rate);
  for (Voice& v : voices_) {
    if (!v.note) continue;
    const ScoreNote& n = *v.note;
    Envelope env = envelopeOf(n.instrument);
    int64_t attack = std::max<int64_t>(1, int64_t(env.attack * rate));
    float l = gain * n.gain * std::sqrt(0.5f * (1 - n.pan)), r = gain * n.gain * std::sqrt(0.5f * (1 + n.pan));
    for (int i = 0; i < frames; ++i, ++v.age) {
      if (v.age < 0) continue;
      if (v.age >= v.end) {
        v.note = nullptr;
        break;
      }
      // Attack, decay towards the sustain level, and after the note's length the release.
      float e;
      if (v.age < n.length) {
        if (v.age < attack) {
          e = float(v.age) / float(attack);
        } else {
          v.envDecay *= v.envDecayStep;
          e = env.sustain + (1 - env.sustain) * v.envDecay;
        }
        v.released = e;
      } else {
        v.envRelease *= v.envReleaseStep;
        e = v.released * v.envRelease;
      }
      float s = sample(v) * e;
      left[i] += s * l;
      right[i] += s * r;
      if (n.echo > 0) {
        sendL_[size_t(i)] += s * l * n.echo;
        sendR_[size_t(i)] += s * r * n.echo;
      }
    }
  }
  // The echo: a ring one delay long; each slot gives back what went in a delay ago, crossed
  // between the sides, and keeps it, fed back, with the new send.
  size_t size = echoL_.size();
  for (int i = 0; i < frames; ++i) {
    size_t at = (echoAt_ + size_t(i)) % size;
    float el = echoL_[at], er = echoR_[at];
    left[i] += er * 0.8f;
    right[i] += el * 0.8f;
    echoL_[at] = er * tr.echoFeedback + sendL_[size_t(i)];
    echoR_[at] = el * tr.echoFeedback + sendR_[size_t(i)];
  }
  echoAt_ = (echoAt_ + size_t(frames)) % size;
}

}  // namespace pk::engine

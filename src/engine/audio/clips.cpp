#include "engine/audio/clips.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pk::engine {

namespace {

constexpr double kTau = 6.283185307179586;

struct Synth {
  std::vector<float> s;
  explicit Synth(double seconds) : s(size_t(seconds * kClipRate), 0.0f) {}
  // A tone from t0 for len seconds with an attack and an exponential decay.
  void tone(double t0, double len, double freq, float amp, double decay, double harmonic2 = 0.3) {
    size_t a = size_t(t0 * kClipRate), n = size_t(len * kClipRate);
    for (size_t i = 0; i < n && a + i < s.size(); ++i) {
      double t = double(i) / kClipRate;
      double env = std::min(1.0, t / 0.004) * std::exp(-t * decay);
      double v = std::sin(kTau * freq * t) + harmonic2 * std::sin(kTau * 2 * freq * t);
      s[a + i] += float(amp * env * v);
    }
  }
  // An FM bell: bright at the strike, mellowing as it rings.
  void bell(double t0, double len, double freq, float amp, double decay) {
    size_t a = size_t(t0 * kClipRate), n = size_t(len * kClipRate);
    for (size_t i = 0; i < n && a + i < s.size(); ++i) {
      double t = double(i) / kClipRate;
      double env = std::min(1.0, t / 0.003) * std::exp(-t * decay);
      double index = 2.0 * std::exp(-t * 5);
      s[a + i] += float(amp * env * std::sin(kTau * freq * t + index * std::sin(kTau * freq * 2 * t)));
    }
  }
  // A brass-like note: many harmonics through a filter that opens as the note swells; the
  // last note of a sting droops and wobbles.
  void brass(double t0, double len, double freq, float amp, bool sag) {
    size_t a = size_t(t0 * kClipRate), n = size_t((len + 0.12) * kClipRate);
    double phase = 0, low = 0;
    for (size_t i = 0; i < n && a + i < s.size(); ++i) {
      double t = double(i) / kClipRate;
      double f = freq * (sag ? 1 - 0.035 * t + 0.012 * std::sin(kTau * 5 * t) * std::min(1.0, t * 2) : 1);
      phase += f / kClipRate;
      double saw = 0;
      for (int k = 1; k <= 10; ++k) saw += std::sin(kTau * k * phase) / k;
      double env = std::min(1.0, t / 0.04) * (t < len ? 1.0 : std::exp(-(t - len) * 40));
      double cut = 0.04 + 0.12 * env;
      low += (saw - low) * cut;
      s[a + i] += float(amp * env * low);
    }
  }
  std::vector<int16_t> done() {
    float peak = 1e-6f;
    for (float v : s) peak = std::max(peak, std::abs(v));
    float k = peak > 0.9f ? 0.9f / peak : 1.0f;
    std::vector<int16_t> out(s.size());
    for (size_t i = 0; i < s.size(); ++i) out[i] = int16_t(std::lround(s[i] * k * 32767));
    // fade the last 5 ms so no clip ends in a click
    size_t fade = std::min(out.size(), size_t(kClipRate / 200));
    for (size_t i = 0; i < fade; ++i) out[out.size() - 1 - i] = int16_t(out[out.size() - 1 - i] * float(i) / fade);
    return out;
  }
};

uint32_t nextRandom(uint32_t& x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}
float noise(uint32_t& x) { return float(nextRandom(x) & 0xffff) / 32768.0f - 1.0f; }

}  // namespace

const std::vector<std::string>& clipNames() {
  static const std::vector<std::string> n = {"click", "crash", "complete", "fail", "coin", "locked", "knock"};
  return n;
}

std::optional<std::vector<int16_t>> synthesizeClip(const std::string& name) {
  if (name == "click") {
    Synth s(0.05);
    s.tone(0, 0.05, 1500, 0.6f, 120, 0.2);
    s.tone(0, 0.03, 3100, 0.2f, 200, 0);
    return s.done();
  }
  if (name == "locked") {
    // two low knocks: "not yet"
    Synth s(0.22);
    s.tone(0, 0.08, 196, 0.55f, 35);
    s.tone(0.11, 0.09, 164.8, 0.55f, 35);
    return s.done();
  }
  if (name == "coin") {
    Synth s(0.35);
    s.tone(0, 0.1, 987.8, 0.5f, 20);
    s.tone(0.08, 0.27, 1318.5, 0.5f, 9);
    return s.done();
  }
  if (name == "complete") {
    // A rising bell arpeggio landing on a held major chord over a low root: parked.
    Synth s(1.8);
    const double run[] = {783.99, 1046.5, 1318.5, 1568.0};
    for (int i = 0; i < 4; ++i) s.bell(i * 0.09, 0.5, run[i], 0.3f, 6);
    const double chord[] = {523.25, 659.25, 783.99, 1046.5};
    for (double f : chord) s.bell(0.38, 1.4, f, 0.22f, 2.6);
    s.tone(0.38, 1.4, 130.81, 0.35f, 2.8, 0.4);
    return s.done();
  }
  if (name == "fail") {
    // Three falling notes and a long, sagging last one: a brass "wah wah wah waaah".
    Synth s(1.9);
    const double notes[] = {329.63, 311.13, 293.66, 277.18};
    for (int i = 0; i < 4; ++i) s.brass(i * 0.3, i == 3 ? 1.0 : 0.26, notes[i], 0.4f, i == 3);
    return s.done();
  }
  if (name == "knock") {
    // A dull knock of the body on its springs: a low thump with a short click on top.
    Synth s(0.25);
    uint32_t seed = 7;
    for (size_t i = 0; i < s.s.size(); ++i) {
      double t = double(i) / kClipRate;
      double thump = std::sin(kTau * (100 - 60 * t) * t) * std::exp(-t * 22);
      s.s[i] = float(std::tanh(2 * thump) + noise(seed) * std::exp(-t * 160) * 0.3);
    }
    return s.done();
  }
  if (name == "crash") {
    Synth s(1.0);
    uint32_t seed = 99;
    float lp = 0, lp2 = 0;
    for (size_t i = 0; i < s.s.size(); ++i) {
      double t = double(i) / kClipRate;
      float n = noise(seed);
      lp += (n - lp) * 0.35f;
      lp2 += (lp - lp2) * 0.08f;
      // a bright crunch over a low thud, with a rattle of metal in the tail
      double crunch = lp * std::exp(-t * 9) * 0.9;
      double thud = std::sin(kTau * (70 - 30 * t) * t) * std::exp(-t * 7) * 0.8;
      double rattle = lp2 * 3 * std::exp(-t * 4) * (0.6 + 0.4 * std::sin(kTau * 23 * t));
      // Driven into saturation: a dense, loud crunch rather than a thin spike.
      s.s[i] = float(std::tanh(2.5 * (crunch + thud + rattle)));
    }
    return s.done();
  }
  return std::nullopt;
}

std::vector<uint8_t> wavFile(const std::vector<int16_t>& samples, int rate) {
  std::vector<uint8_t> w(44 + samples.size() * 2);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&w[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&w[at], &v, 2); };
  std::memcpy(&w[0], "RIFF", 4);
  put32(4, uint32_t(36 + samples.size() * 2));
  std::memcpy(&w[8], "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);  // PCM
  put16(22, 1);  // mono
  put32(24, uint32_t(rate));
  put32(28, uint32_t(rate * 2));
  put16(32, 2);
  put16(34, 16);
  std::memcpy(&w[36], "data", 4);
  put32(40, uint32_t(samples.size() * 2));
  std::memcpy(&w[44], samples.data(), samples.size() * 2);
  return w;
}

float EngineTone::pitch(float speed) const {
  float t = topSpeed > 0 ? std::clamp(std::abs(speed) / topSpeed, 0.0f, 1.0f) : 0.0f;
  // Quick rise at low speed, as a car pulling away revs up.
  return idlePitch + (maxPitch - idlePitch) * std::sqrt(t);
}

void EngineVoice::render(float* out, int count, int rate, float pitch, float gain, float load) {
  const double base = 38.0;  // Hz of the firing note at pitch 1
  for (int i = 0; i < count; ++i) {
    pitch_ += (pitch - pitch_) * 0.0005f;
    gain_ += (gain - gain_) * 0.0005f;
    load_ += (load - load_) * 0.0003f;
    phase_ += base * pitch_ / rate;
    if (phase_ >= 1) phase_ -= 1;
    double p = phase_ * kTau;
    noise_ += (noise(seed_) - noise_) * 0.05f;
    // Low pulses with a few harmonics and a little rumble: an engine, not a beep. Under load
    // the upper harmonics and the intake's roar come up; off the throttle it goes round.
    double v = 0.55 * std::sin(p) + 0.3 * std::sin(2 * p + 0.5) + (0.12 + 0.14 * load_) * std::sin(3 * p + 1.3) +
               (0.06 + 0.12 * load_) * std::sin(4 * p) + 0.08 * load_ * std::sin(6 * p + 0.7) +
               (0.3 + 0.25 * load_) * noise_ * (0.6 + 0.4 * std::sin(p));
    out[i] = float(v * (0.28 + 0.2 * load_) * gain_);
  }
}

}  // namespace pk::engine

#pragma once
// Small building blocks of the game's synthesiser: a sine table, stateless noise, envelopes
// and one-pole filters. Everything is a pure function of a sample count where it can be,
// so a looped track plays the same samples on every pass.
#include <cmath>
#include <cstdint>

namespace pk::engine::synth {

inline constexpr double kTau = 6.283185307179586;

// sin(2π·phase) for any phase, from a table; accurate to about 1e-4.
float sine(double phase);
// The same for a fixed-point phase: 2^32 is one turn.
float sineTurns(uint32_t phase);
inline uint32_t turnsPerSample(double hz, double rate) { return uint32_t(int64_t(hz / rate * 4294967296.0)); }
// The same for a phase already in [0, 1).
float sineWrapped(float phase);

// White noise in [-1, 1) from a sample index and a seed: the same index gives the same value.
inline float hashNoise(uint32_t n, uint32_t seed) {
  uint32_t x = n * 0x9E3779B1u ^ (seed * 0x85EBCA77u + 0x27d4eb2du);
  x ^= x >> 15;
  x *= 0x2C1B3C6Du;
  x ^= x >> 12;
  x *= 0x297A2D39u;
  x ^= x >> 15;
  return float(x & 0xffffff) / 8388608.0f - 1.0f;
}

// Attack (linear), decay to a sustain level, and a release after the note's length; seconds.
struct Envelope {
  float attack = 0.005f, decay = 0.2f, sustain = 0.6f, release = 0.15f;
  float at(float t, float length) const {
    auto held = [&](float u) {
      if (u < attack) return u / attack;
      return sustain + (1 - sustain) * std::exp(-(u - attack) / decay);
    };
    if (t < length) return held(t);
    return held(length) * std::exp(-(t - length) / release);
  }
  // Seconds after the note's end until it is inaudible (-60 dB).
  float tail() const { return release * 6.9f; }
};

// A one-pole low-pass: y += (x - y) * k, k from a cut-off in Hz.
struct OnePole {
  float y = 0, k = 1;
  void setCutoff(float hz, float rate) { k = 1 - std::exp(float(-kTau) * hz / rate); }
  float low(float x) { return y += (x - y) * k; }
  float high(float x) { return x - low(x); }
};

// A state-variable filter (Chamberlin): band-pass and low-pass of one input.
struct Svf {
  float low = 0, band = 0, f = 0.1f, q = 1;
  void set(float hz, float resonance, float rate) {
    f = 2 * std::sin(float(kTau / 2) * std::fmin(hz, rate / 6) / rate);
    q = 1 / std::fmax(resonance, 0.5f);
  }
  void step(float x) {
    low += f * band;
    float high = x - low - q * band;
    band += f * high;
  }
};

inline float midiHz(float note) { return 440.0f * std::exp2((note - 69) / 12); }

}  // namespace pk::engine::synth

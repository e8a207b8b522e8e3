/*
 * Looks sines up in one shared table, built on first use and read with linear interpolation; the
 * entry points differ in how they turn a phase into an index.
 */
#include "engine/audio/synth.h"

#include <array>

namespace pk::engine::synth {

namespace {
constexpr int kTable = 4096;
// One entry more than a turn needs, so interpolating from index 4095 can read i + 1 without
// wrapping.
const std::array<float, kTable + 1>& table() {
  static const std::array<float, kTable + 1> t = [] {
    std::array<float, kTable + 1> a{};
    for (int i = 0; i <= kTable; ++i) a[size_t(i)] = float(std::sin(kTau * i / kTable));
    return a;
  }();
  return t;
}
}  // namespace

float sineWrapped(float phase) {
  const auto& t = table();
  float x = phase * kTable;
  int i = int(x);
  if (i < 0) i = 0;
  if (i >= kTable) i = kTable - 1;
  float f = x - float(i);
  return t[size_t(i)] + (t[size_t(i) + 1] - t[size_t(i)]) * f;
}

float sineTurns(uint32_t phase) {
  const auto& t = table();
  uint32_t i = phase >> 20;  // 12 bits of table
  float f = float(phase & 0xfffff) * (1.0f / 1048576.0f);
  return t[i] + (t[i + 1] - t[i]) * f;
}

float sine(double phase) { return sineWrapped(float(phase - std::floor(phase))); }

}  // namespace pk::engine::synth

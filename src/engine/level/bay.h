#pragma once
// A parking bay's painted lines and the trigger zones that judge a car by them, in the
// bay's own frame: y up from the ground, the car parking along z, the way in at -z.
namespace pk::engine::level {

inline constexpr float kBayLine = 0.12f;       // width of the painted lines
inline constexpr float kBayCornerArm = 0.7f;   // each corner's stretch of line, from the corner
inline constexpr float kBayMeterLength = 2.2f;  // the meter's bar over the far end, full
// Outer width of the lines: the widest car (2.0 m) with 0.25 m each side, and short of the
// 2.70 m the shortest car (3.9 x 1.75 m) needs to stand 15 degrees crooked inside them.
inline constexpr float kBayMinWidth = 2.74f, kBayMaxWidth = 2.9f;
// Length: the longest car (5.0 m) with 0.24 m at each end; at most so long that half the
// space inside the lines is shorter than the shortest car's diagonal (4.27 m).
inline constexpr float kBayMinLength = 5.6f, kBayMaxLength = 6.6f;
inline constexpr float kBayZoneGap = 0.04f;  // between a band's front and rear zone
// The two height bands of the zones (their middles above the ground) and their half height;
// the cars' corner probes ride in them when the car stands on its wheels.
inline constexpr float kProbeLow = 0.6f, kProbeHigh = 0.95f, kBandHalf = 0.12f;

// The space inside the lines: both sides and the far end painted, the way in open.
struct BayRect {
  float halfWidth, back, front, mid;
};
inline BayRect bayInside(float width, float length) {
  float back = -length / 2, front = length / 2 - kBayLine;
  return {width / 2 - kBayLine, back, front, (back + front) / 2};
}

// Zone k of the four (0, 1 at the front half, 2, 3 at the rear; 0 and 3 in the low band):
// the middle of its box above the ground and along the bay, and its length.
struct BayZone {
  float y, z, length;
};
inline BayZone bayZone(const BayRect& r, int k) {
  bool front = k < 2, low = k == 0 || k == 3;
  float z0 = front ? r.mid + kBayZoneGap / 2 : r.back, z1 = front ? r.front : r.mid - kBayZoneGap / 2;
  return {low ? kProbeLow : kProbeHigh, (z0 + z1) / 2, z1 - z0};
}

}  // namespace pk::engine::level

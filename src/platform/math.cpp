/*
 * Implements rotations as quaternions, with conversions from and to Euler degrees and from a
 * viewing direction. The Euler conversions must agree on one order, Ry * Rx * Rz, or a round trip
 * would change the rotation.
 */
#include "platform/math.h"

#include <algorithm>

namespace pk {

// Half the angle goes into the quaternion: 90 degrees about up gives y and w of about 0.707.
Quat Quat::angleAxis(float degrees, Vec3 axis) {
  Vec3 a = axis.normalized();
  float h = degrees * kDegToRad * 0.5f;
  float s = std::sin(h);
  return {a.x * s, a.y * s, a.z * s, std::cos(h)};
}

// The right-hand factor acts first, so a * b turns by b and then by a.
Quat Quat::operator*(const Quat& o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y,
          w * o.y - x * o.z + y * o.w + z * o.x,
          w * o.z + x * o.y - y * o.x + z * o.w,
          w * o.w - x * o.x - y * o.y - z * o.z};
}

// Shortcut for q * v * conjugate(q); it holds only for a unit quaternion.
Vec3 Quat::rotate(Vec3 v) const {
  Vec3 u{x, y, z};
  Vec3 t = cross(u, v) * 2.0f;
  return v + t * w + cross(u, t);
}

Quat Quat::normalized() const {
  float l = std::sqrt(x * x + y * y + z * z + w * w);
  // Too short to divide by, so a default Quat is returned instead.
  if (l < 1e-12f) return {};
  return {x / l, y / l, z / l, w / l};
}

// Applied to a vector, this turns about z first, then x, then y.
Quat Quat::fromEuler(Vec3 d) {
  return (angleAxis(d.y, Vec3::up()) * angleAxis(d.x, Vec3::right()) *
          angleAxis(d.z, Vec3::forward()))
      .normalized();
}

// Wraps an angle into (-180, 180].
static float wrap180(float a) {
  while (a > 180.0f) a -= 360.0f;
  // float noise near the seam reads as 180, not -180
  while (a <= -180.0f + 1e-3f) a += 360.0f;
  return a;
}

Vec3 Quat::euler() const {
  // Rotation matrix entries of R = Ry * Rx * Rz, computed in double for a stable round trip.
  double qx = x, qy = y, qz = z, qw = w;
  double m12 = 2 * (qy * qz - qw * qx);  // row 1, col 2 = -sin(x)
  // Rounding can push the sine slightly past 1, where asin would return NaN.
  double sx = std::clamp(-m12, -1.0, 1.0);
  double ax, ay, az;
  if (std::abs(sx) < 0.9999999) {
    ax = std::asin(sx);
    double m02 = 2 * (qx * qz + qw * qy);
    double m22 = 1 - 2 * (qx * qx + qy * qy);
    double m10 = 2 * (qx * qy + qw * qz);
    double m11 = 1 - 2 * (qx * qx + qz * qz);
    ay = std::atan2(m02, m22);
    az = std::atan2(m10, m11);
  } else {
    // Gimbal lock: x is +-90; fold the remaining turn into y.
    ax = sx > 0 ? kPi / 2 : -kPi / 2;
    double m00 = 1 - 2 * (qy * qy + qz * qz);
    double m20 = 2 * (qx * qz - qw * qy);
    // At the pole only y and z combined matter: x = 90, y = 30, z = 10 comes back as y = 20, z =
    // 0.
    ay = std::atan2(-m20, m00);
    az = 0;
  }
  return {wrap180(float(ax * kRadToDeg)), wrap180(float(ay * kRadToDeg)),
          wrap180(float(az * kRadToDeg))};
}

Quat Quat::lookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = forward.normalized();
  if (f.length() < 1e-6f) return {};
  Vec3 r = cross(up, f).normalized();
  // When up is parallel to f their cross product vanishes, so the world forward axis supplies the
  // right vector.
  if (r.length() < 1e-6f) r = cross(Vec3::forward(), f).normalized();
  Vec3 u = cross(f, r);
  // Columns r, u, f form the rotation matrix.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float tr = m00 + m11 + m22;
  Quat q;
  // Each branch solves for a large component first, keeping the divisor s, four times that
  // component, away from zero. With no turn, tr is 3, s is 4 and w is 1.
  if (tr > 0) {
    float s = std::sqrt(tr + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

float angleBetween(const Quat& a, const Quat& b) {
  // q and -q are the same rotation, so the sign of the dot product is dropped; both inputs must be
  // unit length.
  float d = std::abs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
  return 2.0f * std::acos(std::min(d, 1.0f)) * kRadToDeg;
}

}  // namespace pk

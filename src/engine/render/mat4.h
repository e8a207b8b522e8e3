#pragma once
// Column-major 4x4 matrices for the renderer, as OpenGL takes them.
#include <cmath>

#include "platform/math.h"

namespace pk::engine {

struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }

  Mat4 operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
      for (int rr = 0; rr < 4; ++rr) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += at(rr, k) * o.at(k, c);
        r.at(rr, c) = s;
      }
    return r;
  }
  // True when the upper 3x3 turns space inside out (an odd number of negative scales), which
  // reverses the winding of whatever it places.
  bool mirrors() const {
    float d = at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) - at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) +
              at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
    return d < 0;
  }
  Vec3 transformPoint(Vec3 p) const {
    float x = at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3);
    float y = at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3);
    float z = at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3);
    float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
    return Vec3{x, y, z} / (w == 0 ? 1 : w);
  }

  static Mat4 trs(Vec3 t, Quat q, Vec3 s) {
    Vec3 X = q.rotate({1, 0, 0}) * s.x, Y = q.rotate({0, 1, 0}) * s.y, Z = q.rotate({0, 0, 1}) * s.z;
    Mat4 r;
    r.at(0, 0) = X.x; r.at(1, 0) = X.y; r.at(2, 0) = X.z;
    r.at(0, 1) = Y.x; r.at(1, 1) = Y.y; r.at(2, 1) = Y.z;
    r.at(0, 2) = Z.x; r.at(1, 2) = Z.y; r.at(2, 2) = Z.z;
    r.at(0, 3) = t.x; r.at(1, 3) = t.y; r.at(2, 3) = t.z;
    return r;
  }
  // A view from `eye` along the basis: the game's +X right, +Y up, +Z forward on screen.
  static Mat4 view(Vec3 eye, Vec3 right, Vec3 up, Vec3 forward) {
    Mat4 r;
    Vec3 rows[3] = {right, up, -forward};
    for (int i = 0; i < 3; ++i) {
      r.at(i, 0) = rows[i].x;
      r.at(i, 1) = rows[i].y;
      r.at(i, 2) = rows[i].z;
      r.at(i, 3) = -dot(rows[i], eye);
    }
    return r;
  }
  static Mat4 perspective(float fovYDeg, float aspect, float n, float f) {
    float t = 1.0f / std::tan(fovYDeg * kDegToRad / 2);
    Mat4 r;
    r.at(0, 0) = t / aspect;
    r.at(1, 1) = t;
    r.at(2, 2) = (f + n) / (n - f);
    r.at(2, 3) = 2 * f * n / (n - f);
    r.at(3, 2) = -1;
    r.at(3, 3) = 0;
    return r;
  }
  static Mat4 ortho(float l, float rt, float b, float t, float n, float f) {
    Mat4 r;
    r.at(0, 0) = 2 / (rt - l);
    r.at(1, 1) = 2 / (t - b);
    r.at(2, 2) = -2 / (f - n);
    r.at(0, 3) = -(rt + l) / (rt - l);
    r.at(1, 3) = -(t + b) / (t - b);
    r.at(2, 3) = -(f + n) / (f - n);
    return r;
  }
};

}  // namespace pk::engine

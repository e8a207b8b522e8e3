/*
 * Paints the icon by testing sample points against simple shapes and averaging the results for
 * each pixel. Shapes use coordinates from 0 to 1, so the same tests serve any size.
 */
#include "engine/app/icon.h"

#include <algorithm>
#include <cmath>

namespace pk::engine {

namespace {

struct Rgba {
  float r, g, b, a;
};

bool inBox(float x, float y, float x0, float y0, float x1, float y1) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }

bool inRoundedSquare(float x, float y, float lo, float hi, float radius) {
  // Clamping finds the nearest point of a square inset by the radius. With bounds 0.03 and 0.97
  // and radius 0.2, (0.05, 0.05) is about 0.25 from it and falls outside the rounded corner.
  float cx = std::clamp(x, lo + radius, hi - radius), cy = std::clamp(y, lo + radius, hi - radius);
  return std::hypot(x - cx, y - cy) <= radius && x >= lo && x <= hi && y >= lo && y <= hi;
}

// The letter P: a stem, two bars and a round bowl, in unit coordinates (y down).
bool inLetter(float x, float y) {
  const float stem0 = 0.31f, stem1 = 0.43f, top = 0.20f, bottom = 0.80f;
  const float cx = 0.52f, cy = 0.395f, outer = 0.195f, inner = 0.085f;
  if (inBox(x, y, stem0, top, stem1, bottom)) return true;
  // The bars span y 0.20 to 0.31 and 0.48 to 0.59, meeting the ends of the half ring drawn below.
  if (x <= cx && (inBox(x, y, stem0, top, cx, top + outer - inner) ||
                  inBox(x, y, stem0, cy + inner, cx, cy + outer)))
    return true;
  float d = std::hypot(x - cx, y - cy);
  return x >= cx && d <= outer && d >= inner;
}

Rgba colourAt(float x, float y) {
  // The first match wins, so the letter and the line cover the background.
  if (!inRoundedSquare(x, y, 0.03f, 0.97f, 0.2f)) return {0, 0, 0, 0};
  if (inLetter(x, y)) return {1, 1, 1, 1};
  if (inBox(x, y, 0.22f, 0.85f, 0.78f, 0.89f)) return {0.96f, 0.77f, 0.26f, 1};
  // Blue, a little lighter at the top.
  float t = std::clamp((y - 0.03f) / 0.94f, 0.0f, 1.0f);
  return {0.23f - 0.12f * t, 0.53f - 0.16f * t, 0.88f - 0.16f * t, 1};
}

}  // namespace

std::vector<uint8_t> drawIcon(int size) {
  // Zero or a negative size yields one pixel.
  size = std::max(size, 1);
  std::vector<uint8_t> px(size_t(size) * size_t(size) * 4);
  const int k = 4;  // samples a side for smooth edges
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < k; ++sy)
        for (int sx = 0; sx < k; ++sx) {
          Rgba c = colourAt((float(x) + (float(sx) + 0.5f) / k) / float(size),
                            (float(y) + (float(sy) + 0.5f) / k) / float(size));
          // Weighting by alpha keeps transparent black samples from darkening the edges: 8 white
          // samples of 16 give colour 255 with alpha 128.
          r += c.r * c.a;
          g += c.g * c.a;
          b += c.b * c.a;
          a += c.a;
        }
      uint8_t* p = &px[(size_t(y) * size_t(size) + size_t(x)) * 4];
      // Straight (not premultiplied) alpha, as PNG and SDL surfaces keep it.
      p[0] = uint8_t(a > 0 ? std::lround(255 * r / a) : 0);
      p[1] = uint8_t(a > 0 ? std::lround(255 * g / a) : 0);
      p[2] = uint8_t(a > 0 ? std::lround(255 * b / a) : 0);
      p[3] = uint8_t(std::lround(255 * a / (k * k)));
    }
  return px;
}

}  // namespace pk::engine

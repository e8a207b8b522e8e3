/*
 * Computes square RGBA textures from formulas, and reads and writes PNG files through the stb
 * libraries. generateTexture picks a shading function by name and fill runs it once per pixel,
 * handing over the pixel centre as u, v and the raw pixel indices. Shaders take broad variation
 * from fbm, which wraps at the edges, and fine grain from rnd on the pixel indices. All seeds are
 * constants, so a name and size give the same picture each time.
 */
#include "engine/render/textures.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>

namespace pk::engine {

namespace {

// Arithmetic wraps modulo 2^32 by design. The xor-shifts carry high bits down into the low ones,
// which matters because rnd keeps just the low 16.
uint32_t hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
float rnd(int x, int y, uint32_t seed) { return float(hash(uint32_t(x), uint32_t(y), seed) & 0xffff) / 65535.0f; }

// Smooth value noise that tiles with the period `cells`.
float valueNoise(float x, float y, int cells, uint32_t seed) {
  int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  float fx = x - x0, fy = y - y0;
  // Eases the blend so its slope is zero at lattice points; a straight blend would show creases
  // along the cell borders.
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  // The double modulo wraps both ways: with 8 cells, index 8 reads point 0 and index -1 reads
  // point 7. That is what makes opposite edges meet.
  auto v = [&](int i, int j) { return rnd(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed); };
  float a = v(x0, y0), b = v(x0 + 1, y0), c = v(x0, y0 + 1), d = v(x0 + 1, y0 + 1);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}
// Adds four octaves, each with twice the cells and half the weight of the last. The weights 0.5,
// 0.25, 0.125 and 0.0625 sum to 0.9375, and dividing by that restores the range 0..1. Whole cell
// counts keep the sum tiling.
float fbm(float u, float v, int baseCells, uint32_t seed) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int o = 0, cells = baseCells; o < 4; ++o, cells *= 2, amp *= 0.5f) {
    sum += amp * valueNoise(u * cells, v * cells, cells, seed + o);
    norm += amp;
  }
  return sum / norm;
}

struct Rgb { float r, g, b; };
Rgb mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

Pixels fill(int size, auto&& shade) {
  Pixels p{size, size, std::vector<uint8_t>(size_t(size) * size * 4)};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Samples at pixel centres: at size 8, u runs from 0.0625 to 0.9375. Staying below 1 keeps
      // int(v * 8) in the shaders within rows 0 to 7.
      Rgb c = shade((x + 0.5f) / size, (y + 0.5f) / size, x, y);
      uint8_t* o = &p.rgba[(size_t(y) * size + x) * 4];
      // Clamps first because converting an out-of-range float to uint8_t is undefined. The added
      // 0.5 rounds to nearest, so 0.5 becomes 128.
      o[0] = uint8_t(std::clamp(c.r, 0.0f, 1.0f) * 255 + 0.5f);
      o[1] = uint8_t(std::clamp(c.g, 0.0f, 1.0f) * 255 + 0.5f);
      o[2] = uint8_t(std::clamp(c.b, 0.0f, 1.0f) * 255 + 0.5f);
      o[3] = 255;
    }
  return p;
}

Rgb asphalt(float u, float v, int x, int y) {
  float n = fbm(u, v, 8, 11), grit = rnd(x, y, 5);
  // About 7% of pixels get a light speck and 4% a dark one.
  float g = 0.2f + 0.09f * n + (grit > 0.93f ? 0.08f : 0) - (grit < 0.04f ? 0.05f : 0);
  return {g, g, g * 1.04f};
}

}  // namespace

// Packs the pixel as 0xRRGGBBAA, so opaque red is 0xff0000ff. x and y must lie inside the image.
uint32_t Pixels::at(int x, int y) const {
  const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Keep in step with generateTexture, which returns nullopt for a name it has no branch for.
const std::vector<std::string>& generatedTextureNames() {
  static const std::vector<std::string> names = {
      "asphalt", "concrete", "bay",   "grass", "crash", "stripes", "checker",
      "white",   "brick",    "kerb",  "tiles", "fence", "plaster"};
  return names;
}

bool keepsOwnColours(const std::string& name) { return name == "crash" || name == "stripes"; }

std::optional<Pixels> generateTexture(const std::string& name, int size) {
  if (name == "asphalt") return fill(size, asphalt);
  // The joints are size / 128 + 1 pixels wide: 3 at size 256, and still 1 on tiny textures.
  if (name == "concrete")
    return fill(size, [&](float u, float v, int x, int y) {
      float n = fbm(u, v, 4, 21), speck = rnd(x, y, 9);
      float g = 0.55f + 0.12f * n + (speck > 0.97f ? -0.06f : 0);
      // slab joints along two edges, so a tiled floor shows its slabs
      if (x < size / 128 + 1 || y < size / 128 + 1) g *= 0.75f;
      return Rgb{g, g * 0.99f, g * 0.95f};
    });
  if (name == "bay")
    return fill(size, [&](float u, float v, int x, int y) {
      // White lines on three sides of the bay, the open side at the bottom (v = 1).
      float line = 0.045f;
      bool paint = u < line || u > 1 - line || v < line;
      Rgb base = asphalt(u, v, x, y);
      if (!paint) return base;
      float wear = fbm(u, v, 16, 3);
      // Where the noise passes 0.68 the paint goes halfway to the asphalt under it, giving worn
      // patches.
      return mix(Rgb{0.93f, 0.93f, 0.9f}, base, wear > 0.68f ? 0.5f : 0.0f);
    });
  if (name == "grass")
    return fill(size, [&](float u, float v, int x, int y) {
      float n = fbm(u, v, 8, 31), blade = rnd(x, y, 7);
      Rgb c = mix(Rgb{0.18f, 0.42f, 0.12f}, Rgb{0.32f, 0.56f, 0.2f}, n);
      return mix(c, Rgb{0.42f, 0.66f, 0.26f}, blade > 0.9f ? 0.5f : 0.0f);
    });
  if (name == "crash" || name == "stripes")
    return fill(size, [&](float u, float v, int, int) {
      // u + v spans 0 to 2, which makes eight diagonal bands. Moving one whole texture along adds
      // 4, an even number, so the colours carry on across a tiled edge.
      bool a = int(std::floor((u + v) * 4)) % 2 == 0;
      if (name == "crash") return a ? Rgb{0.85f, 0.08f, 0.06f} : Rgb{0.96f, 0.96f, 0.96f};
      return a ? Rgb{0.98f, 0.78f, 0.05f} : Rgb{0.08f, 0.08f, 0.08f};
    });
  if (name == "checker")
    return fill(size, [&](float u, float v, int, int) {
      bool a = (int(u * 8) + int(v * 8)) % 2 == 0;
      return a ? Rgb{0.9f, 0.9f, 0.9f} : Rgb{0.15f, 0.15f, 0.15f};
    });
  if (name == "brick")
    return fill(size, [&](float u, float v, int x, int y) {
      // Eight courses, the bricks of every other course shifted by half a brick.
      int row = int(v * 8);
      float bu = u * 4 + (row % 2 ? 0.5f : 0.0f);
      float fu = bu - std::floor(bu), fv = v * 8 - row;
      // A brick is twice as wide as it is high, so 0.04 of its width and 0.08 of its height give
      // mortar joints of equal thickness.
      if (fu < 0.04f || fv < 0.08f) return Rgb{0.72f, 0.7f, 0.66f};
      float n = 0.85f + 0.3f * rnd(int(std::floor(bu)), row, 41) + 0.08f * fbm(u, v, 8, 43) - 0.04f * rnd(x, y, 45);
      return Rgb{0.62f * n, 0.27f * n, 0.2f * n};
    });
  if (name == "kerb")
    return fill(size, [&](float u, float v, int x, int y) {
      // Kerb stones along the texture's v, every other one painted red.
      int stone = int(v * 4);
      float fv = v * 4 - stone;
      float n = 0.9f + 0.1f * fbm(u, v, 8, 51) - 0.05f * rnd(x, y, 53);
      if (fv < 0.03f) return Rgb{0.3f, 0.3f, 0.3f};
      return stone % 2 ? Rgb{0.88f * n, 0.88f * n, 0.86f * n} : Rgb{0.78f * n, 0.16f * n, 0.14f * n};
    });
  if (name == "tiles")
    return fill(size, [&](float u, float v, int x, int y) {
      float fu = u * 8 - std::floor(u * 8), fv = v * 8 - std::floor(v * 8);
      float n = 0.86f + 0.1f * rnd(int(u * 8), int(v * 8), 61) + 0.06f * fbm(u, v, 8, 63) - 0.04f * rnd(x, y, 65);
      if (fu < 0.05f || fv < 0.05f) n *= 0.7f;
      return Rgb{0.8f * n, 0.78f * n, 0.74f * n};
    });
  if (name == "fence")
    return fill(size, [&](float u, float v, int x, int y) {
      // Upright boards with dark gaps between them.
      float fu = u * 16 - std::floor(u * 16);
      // Scaling u alone squeezes the noise sideways into streaks that follow the boards. The
      // factor is whole, so the pattern still tiles.
      float n = 0.85f + 0.15f * fbm(u * 4, v, 8, 71) - 0.05f * rnd(x, y, 73);
      if (fu < 0.1f) n *= 0.45f;
      return Rgb{n, n, n};
    });
  if (name == "plaster")
    return fill(size, [&](float u, float v, int x, int y) {
      float g = 0.88f + 0.08f * fbm(u, v, 4, 81) - 0.04f * rnd(x, y, 83);
      return Rgb{g, g, g};
    });
  // A flat colour needs no detail, so the requested size is ignored.
  if (name == "white") return fill(8, [](float, float, int, int) { return Rgb{1, 1, 1}; });
  return std::nullopt;
}

std::optional<Pixels> loadPng(const std::filesystem::path& path, std::string* error) {
  int w = 0, h = 0, n = 0;
  // The last argument forces four channels whatever the file holds; n merely receives the file's
  // own count.
  stbi_uc* data = stbi_load(path.string().c_str(), &w, &h, &n, 4);
  if (!data) {
    if (error) *error = std::string(stbi_failure_reason() ? stbi_failure_reason() : "unreadable");
    return std::nullopt;
  }
  // stb owns its buffer, so the pixels are copied out before it is freed.
  Pixels p{w, h, std::vector<uint8_t>(data, data + size_t(w) * h * 4)};
  stbi_image_free(data);
  return p;
}

bool writePng(const std::filesystem::path& path, const Pixels& p, std::string* error) {
  // The final argument is the row stride in bytes; rows have no padding.
  if (!stbi_write_png(path.string().c_str(), p.width, p.height, 4, p.rgba.data(), p.width * 4)) {
    if (error) *error = "cannot write " + path.string();
    return false;
  }
  return true;
}

}  // namespace pk::engine

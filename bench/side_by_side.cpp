// Puts two screenshots of the same size side by side at half size, left and right, with a
// dark gap between them: the game beside its peer. Usage: side_by_side LEFT.png RIGHT.png OUT.png
#include <cstdio>

#include "engine/render/textures.h"

using namespace pk::engine;

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: side_by_side LEFT.png RIGHT.png OUT.png\n");
    return 2;
  }
  std::string why;
  auto a = loadPng(argv[1], &why), b = a ? loadPng(argv[2], &why) : std::nullopt;
  if (!a || !b || a->width != b->width || a->height != b->height) {
    std::fprintf(stderr, "side_by_side: %s\n", why.empty() ? "the two pictures differ in size" : why.c_str());
    return 1;
  }
  const int w = a->width / 2, h = a->height / 2, gap = 8;
  Pixels out{2 * w + gap, h, std::vector<uint8_t>(size_t(2 * w + gap) * h * 4, 24)};
  for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
  for (int side = 0; side < 2; ++side) {
    const Pixels& src = side ? *b : *a;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 4; ++c) {
          int sum = 0;  // a box of four source pixels
          for (int k = 0; k < 4; ++k)
            sum += src.rgba[(size_t(2 * y + k / 2) * src.width + size_t(2 * x + k % 2)) * 4 + c];
          out.rgba[(size_t(y) * out.width + size_t(x + side * (w + gap))) * 4 + c] = uint8_t(c == 3 ? 255 : sum / 4);
        }
  }
  if (!writePng(argv[3], out, &why)) {
    std::fprintf(stderr, "side_by_side: %s\n", why.c_str());
    return 1;
  }
  return 0;
}

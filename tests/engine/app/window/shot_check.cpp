// Checks a screenshot looks like a picture: enough distinct colours, no one colour over
// nine tenths of it, and the size asked for.   shot_check FILE.png MIN_COLOURS [WIDTH HEIGHT]
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "engine/render/textures.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: shot_check FILE.png MIN_COLOURS [WIDTH HEIGHT]\n");
    return 2;
  }
  std::string why;
  auto px = pk::engine::loadPng(argv[1], &why);
  if (!px) {
    std::printf("FAIL %s: %s\n", argv[1], why.c_str());
    return 1;
  }
  if (argc >= 5 && (px->width != std::atoi(argv[3]) || px->height != std::atoi(argv[4]))) {
    std::printf("FAIL %s: %dx%d, expected %sx%s\n", argv[1], px->width, px->height, argv[3], argv[4]);
    return 1;
  }
  std::map<uint32_t, int> counts;
  int samples = 0;
  for (int y = 0; y < px->height; y += 2)
    for (int x = 0; x < px->width; x += 2, ++samples) ++counts[px->at(x, y)];
  int top = 0;
  for (auto& [_, n] : counts) top = std::max(top, n);
  int need = std::atoi(argv[2]);
  bool ok = int(counts.size()) >= need && top < samples * 9 / 10;
  std::printf("%s %s: %zu colours, the commonest covers %d%%\n", ok ? "ok" : "FAIL", argv[1], counts.size(),
              top * 100 / std::max(samples, 1));
  return ok ? 0 : 1;
}

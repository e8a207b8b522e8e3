// Writes the game's icon as PNG files for the install: make_icons DIR SIZE... puts
// DIR/SIZExSIZE/apps/org.parking.Parking.png for each size (the hicolor theme's layout).
#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/app/icon.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_icons DIR SIZE...\n");
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    int size = std::atoi(argv[i]);
    if (size < 8 || size > 1024) {
      std::fprintf(stderr, "make_icons: bad size \"%s\"\n", argv[i]);
      return 2;
    }
    std::string n = std::to_string(size);
    std::filesystem::path dir = std::filesystem::path(argv[1]) / (n + "x" + n) / "apps";
    std::filesystem::create_directories(dir);
    std::filesystem::path file = dir / "org.parking.Parking.png";
    auto px = pk::engine::drawIcon(size);
    if (!stbi_write_png(file.string().c_str(), size, size, 4, px.data(), size * 4)) {
      std::fprintf(stderr, "make_icons: cannot write %s\n", file.string().c_str());
      return 1;
    }
  }
  return 0;
}

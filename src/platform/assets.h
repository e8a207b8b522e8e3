#pragma once
// References to authored assets by name: clips, textures and materials of the scene files.
#include <string>

namespace pk {

struct AudioClip {
  std::string name;  // e.g. "click"; empty means no clip
  bool operator==(const AudioClip&) const = default;
};

struct Texture {
  std::string name;  // a generated texture ("asphalt") or a PNG under assets/textures
  bool operator==(const Texture&) const = default;
};

// A material defined in the scene file's "materials" table, by name.
struct Material {
  std::string name;
  bool operator==(const Material&) const = default;
};

}  // namespace pk

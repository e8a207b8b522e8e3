#pragma once
// Smooths the 3D view's jagged edges after it is drawn (fast approximate anti-aliasing): one
// full-screen pass that blends each pixel along the edge it lies on, found from its neighbours'
// brightness, at the view's own size (a smaller view is stretched over the screen afterwards).

#include <string>

#include "engine/render/shaders.h"

namespace pk::engine {

class AntiAlias {
 public:
  AntiAlias() = default;
  ~AntiAlias();
  AntiAlias(const AntiAlias&) = delete;
  AntiAlias& operator=(const AntiAlias&) = delete;

  // False if the driver refuses the program.
  bool init(ShaderLibrary& shaders, std::string* error = nullptr);
  // Draws the colour texture `tex` of width x height pixels, smoothed, over a viewport of that size.
  void draw(unsigned tex, int width, int height);

 private:
  unsigned program_ = 0, vao_ = 0;
  int texel_ = -1;
};

}  // namespace pk::engine

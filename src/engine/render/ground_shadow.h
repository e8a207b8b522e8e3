#pragma once
// Sun shadows on the flat ground drawn as geometry: each caster's outline, projected along the
// sun onto the ground's plane, darkens the ground once per pixel (a stencil keeps overlaps from
// darkening twice). The ground, most of the screen, then needs no shadow-map lookup per pixel.
#include <vector>

#include "engine/render/mat4.h"
#include "engine/render/shaders.h"

namespace pk::engine {

// The outline on the plane y = h of points (mesh space, placed by model) cast along `light`
// (the way the light travels, downwards): a convex polygon in world (x, z), appended to out.
// Points under the plane stay where they meet it. Nothing is appended for fewer than three
// points off one line, or for a light that does not come down.
void castOutline(const std::vector<Vec3>& points, const Mat4& model, Vec3 light, float h, std::vector<Vec2>& scratch,
                 std::vector<Vec2>& out);

// Slab tops this close are one level of ground.
inline constexpr float kSameGroundLevel = 0.03f;

// A flat slab facing up: its top and its footprint in world (x, z).
struct GroundSlab {
  float top;
  Vec2 lo, hi;
};

// The top of the level of slabs (tops within kSameGroundLevel of each other) covering most of
// the square of half-size `reach` about `focus`, where the view looks; NAN if none reaches into
// it. Slabs hidden under another (surroundings around the ground) lie beside the view.
float pickGround(const std::vector<GroundSlab>& slabs, Vec2 focus, float reach);

// The distinct corners of a mesh's vertices: what its outline is cast from.
std::vector<Vec3> outlinePoints(const std::vector<Vec3>& positions);

class GroundShadows {
 public:
  ~GroundShadows();
  GroundShadows() = default;
  GroundShadows(const GroundShadows&) = delete;
  GroundShadows& operator=(const GroundShadows&) = delete;

  // Builds the program and buffers; false (why in error) if the driver refuses them.
  bool init(ShaderLibrary& shaders, std::string* error = nullptr);
  // Starts a frame's outlines on the plane y = planeY (camera-relative).
  void begin(float planeY);
  // Adds a convex polygon (camera-relative x, z, either winding).
  void add(const Vec2* pts, size_t n, Vec2 offset = {});
  bool empty() const { return verts_.empty(); }
  // Darkens the pixels under the outlines by `shade` (what sunlight the shadow takes away, per
  // channel), fading with the fog like the ground does; in the ground shadows pass's state,
  // which keeps to the ground's marked pixels, each once.
  void draw(const Mat4& viewProj, Vec3 shade, float fogStart, float fogEnd);
  void release();

 private:
  unsigned program_ = 0, vao_ = 0, vbo_ = 0;
  int viewProj_ = -1, shade_ = -1, fog_ = -1;
  float planeY_ = 0;
  std::vector<float> verts_;  // x, y, z per corner of each triangle; kept between frames
};

}  // namespace pk::engine

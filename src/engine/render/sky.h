#pragma once
// The sky and sun a frame is lit by, and the sky pass: a grid over the screen drawn after the
// opaque scene at the far plane in bands, each skipped while occlusion queries say none shows.
#include <optional>
#include <string>

#include "engine/core/scene.h"
#include "engine/render/shaders.h"
#include "engine/render/sky_probe.h"

namespace pk::engine {

// The sky and sun a frame is lit by, read from the scene (exposed for tests and the UI).
struct SkyLook {
  Color top{0.23f, 0.44f, 0.85f, 1}, horizon{0.8f, 0.88f, 0.98f, 1}, bottom{0.35f, 0.37f, 0.4f, 1};
  float fogStart = 60, fogEnd = 600;
  Vec3 towardSun = Vec3{0.3f, 0.8f, 0.4f}.normalized();
  Color sunColor{1, 0.97f, 0.9f, 1};
  float sunIntensity = 1, ambient = 0.35f;
  float carLights = 0;  // how strongly moving cars' lamps shine under this sky: 0 by day, 1 at night
};
SkyLook readSky(const Scene& scene);
// How brightly the sky and sun light flat ground facing up (the brightness of a white floor, 0..).
float groundLight(const SkyLook& sky);
// The camera a frame is drawn from: the first active object with a camera, in hierarchy order.
std::optional<uint32_t> activeCamera(const Scene& scene);
// A material's float, or fallback where it has none.
float floatOr(const MaterialData& m, const char* key, float fallback);

class SkyPass {
 public:
  SkyPass() = default;
  ~SkyPass();
  SkyPass(const SkyPass&) = delete;
  SkyPass& operator=(const SkyPass&) = delete;

  bool init(ShaderLibrary& shaders, std::string* error);
  // Takes in the last queries' answers; then, unless skipped, draws the bands of the sky not
  // known hidden, seen from `cam` along the view's axes, tanX and tanY its half extents. Returns
  // the draws made.
  int draw(bool skip, Vec3 cam, Vec3 right, Vec3 up, Vec3 fwd, float tanX, float tanY, const SkyLook& sky);

 private:
  unsigned program_ = 0, vao_ = 0, vbo_ = 0, ebo_ = 0;
  unsigned queries_[SkyProbe::kBands] = {};
  int bandCount_ = 0;     // indices a band
  uint32_t pending_ = 0;  // bands with a query in flight
  SkyProbe probe_;
  struct Locations {
    int right, up, forward, tan, top, horizon, bottom, sunDir, sunColor;
  } at_{};
};

}  // namespace pk::engine

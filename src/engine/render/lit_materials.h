#pragma once
// The lit surfaces' programs and what a material binds: one source (lit.vert, lit.frag) whose
// variants are picked per draw by bits, each built on first use with its per-frame uniforms set
// at its first use in a frame; the material's colour, gloss and texture.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "engine/core/scene.h"
#include "engine/render/mat4.h"
#include "engine/render/shaders.h"
#include "engine/render/sky.h"

namespace pk::engine {

// What a mesh's part is drawn with when its renderer leaves that material slot out.
const MaterialData& partMaterial(const std::string& mesh, int part);

// The light of a frame every lit variant reads.
struct FrameLight {
  Mat4 viewProj, staticVP, movingVP;
  SkyLook sky;
  int width = 1, height = 1;  // of the 3D view, pixels
  float staticTexel = 0, movingTexel = 0;  // metres a texel of each shadow map spans
};

class LitMaterials {
 public:
  // Variant bits.
  static constexpr int kTextured = 1, kUnlit = 2, kGlossy = 4, kStaticShadow = 8, kMovingShadow = 16, kWiden = 32;
  static constexpr int kVariants = 64;
  static constexpr float kGlossyFrom = 0.5f;  // paint, glass and chrome get light per pixel

  LitMaterials(ShaderLibrary& shaders, std::filesystem::path textures) : shaders_(shaders), textures_(std::move(textures)) {}
  ~LitMaterials();
  LitMaterials(const LitMaterials&) = delete;
  LitMaterials& operator=(const LitMaterials&) = delete;

  // Builds the plainest variant, so a driver that cannot build them shows at start (the rest are
  // built in each scene's loading wait), and picks how textures are filtered.
  bool init(std::string* error);
  // The GL texture for a name (generated or <textures>/<name>.png); white if unknown.
  unsigned texture(const std::string& name);
  // A material's gloss, and the lit variant that draws it with those shadows.
  static float glossOf(const MaterialData& m);
  static int variantOf(const MaterialData& m, int shadowBits);
  // Starts a frame lit so.
  void beginFrame(const FrameLight& light);
  // Uses the variant for a material (its part's default where null) and the shadows, returning
  // it; `current` is the one in use. The floor draws every material in the plainest variant.
  int bind(const MaterialData* m, int part, const std::string& mesh, int shadowBits, int current, bool floor);
  // A run of binds starts: texture unit 0 is active and holds what bind() last put there only
  // from here on (others bind textures between runs).
  void beginBinds() { bound_ = ~0u; }
  // Places a draw for variant v: its model and normal matrix; a widened border's half size.
  void place(int v, const Mat4& model, const Mat4& normal);
  void widen(int v, Vec2 half);

 private:
  struct Program {
    unsigned id;
    int model, normal, viewProj, staticVP, movingVP, color, tiling, specular, tex, staticShadow, movingShadow;
    int sunDir, sunColor, skyTop, skyHorizon, skyBottom, ambient, fogColor, fog, shadowTexel, half, viewport, widen;
    uint64_t frame = 0;  // the frame its per-frame uniforms were last set for
    // The material uniforms last set: a draw of the same look sets none (each call is a
    // crossing into the browser's command buffer, and redrawn uniforms cost its driver again).
    bool materialSet = false;
    float material[6] = {};  // colour, tiling, specular
  } lit_[kVariants]{};
  // Builds variant v on first use (null if the driver refuses it).
  const Program* program(int v, std::string* error);
  void setFrameUniforms(Program& l);
  ShaderLibrary& shaders_;
  std::filesystem::path textures_;
  std::map<std::string, unsigned> textureIds_;
  float anisotropy_ = 1;
  int minFilter_ = 0;  // how textures read their mip levels; set by init()
  FrameLight light_;
  uint64_t frame_ = 0;
  unsigned bound_ = ~0u;  // the texture on unit 0 in this run of binds (~0: unknown)
};

}  // namespace pk::engine

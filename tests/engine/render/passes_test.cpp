// The pass table's GL states as the driver holds them, and the shader files the passes draw with.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/loader.h"
#include "engine/render/gl.h"
#include "engine/render/passes.h"
#include "engine/render/shaders.h"
#include "render_gl.h"

namespace pk::engine {
namespace {

class Passes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!rendertest::gl().context) GTEST_SKIP() << "no GL context";
  }
  static void TearDownTestSuite() { rendertest::gl().close(); }
};

int integer(GLenum what) {
  int v = 0;
  glGetIntegerv(what, &v);
  return v;
}

// What the driver holds, read back, as the bits that say it (blend and stencil by their functions).
uint32_t heldState() {
  uint32_t bits = 0;
  if (glIsEnabled(GL_DEPTH_TEST)) bits |= kDepthTest;
  if (integer(GL_DEPTH_WRITEMASK)) bits |= kDepthWrite;
  if (glIsEnabled(GL_CULL_FACE) && integer(GL_CULL_FACE_MODE) == GL_BACK) bits |= kCullBack;
  if (integer(GL_FRONT_FACE) == GL_CW) bits |= kFrontCW;
  if (glIsEnabled(GL_POLYGON_OFFSET_FILL)) bits |= kPolygonOffset;
  if (glIsEnabled(GL_BLEND)) {
    int src = integer(GL_BLEND_SRC_RGB), dst = integer(GL_BLEND_DST_RGB);
    bits |= src == GL_SRC_ALPHA && dst == GL_ONE_MINUS_SRC_ALPHA ? kBlendAlpha
            : src == GL_DST_COLOR && dst == GL_ZERO               ? kBlendMultiply
            : src == GL_DST_COLOR && dst == GL_ONE                ? kBlendBrighten
            : src == GL_ONE && dst == GL_ONE                      ? kBlendAdd
                                                                  : kBlendMask;
  }
  if (glIsEnabled(GL_STENCIL_TEST)) {
    int func = integer(GL_STENCIL_FUNC), pass = integer(GL_STENCIL_PASS_DEPTH_PASS), ref = integer(GL_STENCIL_REF);
    bits |= func == GL_ALWAYS && pass == GL_REPLACE && ref == 1 ? kStencilMark
            : func == GL_EQUAL && pass == GL_ZERO && ref == 1   ? kStencilTake
                                                                : kStencilMask;
  }
  return bits;
}

// Each pass's state reaches the driver whatever came before it, in the frame's order, backwards,
// flipped for a mirrored model, and after others changed GL behind the cache's back.
TEST_F(Passes, EachPassLeavesTheDriverInItsState) {
  glStateForget();
  for (int round = 0; round < 2; ++round)
    for (size_t k = 0; k < size_t(PassId::Count); ++k) {
      PassId id = PassId(round ? size_t(PassId::Count) - 1 - k : k);
      SCOPED_TRACE(pass(id).name);
      usePass(id);
      EXPECT_EQ(heldState(), pass(id).state);
      usePass(id, kFrontCW);
      EXPECT_EQ(heldState(), pass(id).state ^ kFrontCW);
    }
  usePass(PassId::Glows);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glStateForget();
  usePass(PassId::Glows);
  EXPECT_EQ(heldState(), pass(PassId::Glows).state);
  glState(kRestState);
  EXPECT_EQ(heldState(), kRestState);
}

// Every program the renderer builds compiles from the content's files in each of its variants;
// a missing file is named.
TEST_F(Passes, EveryShaderBuildsFromItsFile) {
  ShaderLibrary shaders(findAssetsDir() / "shaders");
  const char* programs[][2] = {{"depth.vert", "depth.frag"}, {"sky.vert", "sky.frag"},
                               {"line.vert", "vertex_color.frag"}, {"ground_shadow.vert", "ground_shadow.frag"},
                               {"car_light.vert", "car_pool.frag"}, {"car_light.vert", "car_glow.frag"},
                               {"antialias.vert", "antialias.frag"}};
  for (auto& [vs, fs] : programs) {
    std::string why;
    unsigned p = shaders.build(vs, fs, &why);
    EXPECT_NE(p, 0u) << vs << " + " << fs << ": " << why;
    glDeleteProgram(p);
  }
  const char* defines[] = {"TEXTURED", "UNLIT", "GLOSSY", "STATIC_SHADOW", "MOVING_SHADOW", "WIDEN"};
  for (int v = 0; v < 64; ++v) {
    std::string d;
    for (int b = 0; b < 6; ++b)
      if (v & (1 << b)) d += std::string("#define ") + defines[b] + "\n";
    std::string why;
    unsigned p = shaders.build("lit.vert", "lit.frag", &why, d);
    EXPECT_NE(p, 0u) << why;
    glDeleteProgram(p);
  }
  ShaderLibrary nowhere(std::filesystem::path("no") / "such" / "shaders");
  std::string why;
  EXPECT_EQ(nowhere.build("sky.vert", "sky.frag", &why), 0u);
  EXPECT_NE(why.find((std::filesystem::path("no") / "such" / "shaders" / "sky.vert").string()), std::string::npos) << why;
}

}  // namespace
}  // namespace pk::engine

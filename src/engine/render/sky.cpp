/*
 * Reads a scene's sky, fog and sun into one SkyLook, finds its camera, and draws the sky as a
 * screen grid cut into horizontal bands. Queries count whether a band showed any pixel; a later
 * draw hands the answers to probe_, which then picks the bands worth drawing. init must succeed
 * before draw, which relies on its program, buffers and queries.
 */
#include "engine/render/sky.h"

#include <algorithm>
#include <vector>

#include "engine/render/gl.h"
#include "engine/render/passes.h"

namespace pk::engine {

namespace {

void setColor(int loc, Color c) { glUniform3f(loc, c.r, c.g, c.b); }

}  // namespace

float floatOr(const MaterialData& m, const char* key, float fallback) {
  auto it = m.floats.find(key);
  return it == m.floats.end() ? fallback : it->second;
}

float groundLight(const SkyLook& sky) {
  // A sun below the horizon adds nothing rather than taking light away.
  float up = std::max(sky.towardSun.y, 0.0f), k = sky.sunIntensity, sum = 0;
  const float top[3] = {sky.top.r, sky.top.g, sky.top.b}, sun[3] = {sky.sunColor.r, sky.sunColor.g, sky.sunColor.b};
  const float weight[3] = {0.299f, 0.587f, 0.114f};
  for (int c = 0; c < 3; ++c) sum += weight[c] * ((0.5f + (top[c] - 0.5f) * 0.6f) * sky.ambient * 1.6f + sun[c] * k * up);
  return sum;
}

SkyLook readSky(const Scene& scene) {
  SkyLook s;
  auto it = scene.materials.find(scene.skybox);
  if (it != scene.materials.end()) {
    const MaterialData& m = it->second;
    auto col = [&](const char* k, Color& out) {
      auto c = m.colors.find(k);
      if (c != m.colors.end()) out = c->second;
    };
    col("top", s.top);
    col("horizon", s.horizon);
    // Half the horizon stands in for a missing bottom colour, so this comes after the horizon is
    // read and before the material's own bottom can replace it.
    s.bottom = Color{s.horizon.r * 0.5f, s.horizon.g * 0.5f, s.horizon.b * 0.5f, 1};
    col("bottom", s.bottom);
    s.fogStart = floatOr(m, "fogStart", s.fogStart);
    s.fogEnd = floatOr(m, "fogEnd", s.fogEnd);
    s.carLights = std::clamp(floatOr(m, "carLights", 0), 0.0f, 1.0f);
  }
  // The first active light in hierarchy order is the sun; with none, the defaults stay. It shines
  // along its forward, so the way to the sun is the reverse.
  for (uint32_t i : scene.hierarchyOrder()) {
    const ObjectData& d = scene.data(i);
    if (!d.light || !scene.activeInHierarchy(i)) continue;
    s.towardSun = -(scene.worldRotation(i).rotate(Vec3::forward())).normalized();
    s.sunColor = d.light->color;
    s.sunIntensity = d.light->intensity;
    s.ambient = d.light->ambient;
    break;
  }
  return s;
}

std::optional<uint32_t> activeCamera(const Scene& scene) {
  for (uint32_t i : scene.hierarchyOrder())
    if (scene.data(i).camera && scene.activeInHierarchy(i)) return i;
  return std::nullopt;
}

SkyPass::~SkyPass() {
  if (program_) glDeleteProgram(program_);
  // init makes the queries together, so the first one speaks for them all.
  if (queries_[0]) glDeleteQueries(SkyProbe::kBands, queries_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  for (unsigned b : {vbo_, ebo_})
    if (b) glDeleteBuffers(1, &b);
}

bool SkyPass::init(ShaderLibrary& shaders, std::string* error) {
  if (!(program_ = shaders.build("sky.vert", "sky.frag", error))) return false;
  auto S = [&](const char* n) { return glGetUniformLocation(program_, n); };
  at_ = {S("uRight"), S("uUp"), S("uForward"), S("uTan"), S("uTop"), S("uHorizon"), S("uBottom"),
         S("uSunDir"), S("uSunColor")};
  // The screen grid, its rows bottom to top, so each band's triangles are one range.
  std::vector<float> grid;
  std::vector<uint16_t> idx;
  const int gx = 24, gy = 16;
  // Each band must hold whole rows, or its index range would end partway along one.
  static_assert(gy % SkyProbe::kBands == 0);
  for (int y = 0; y <= gy; ++y)
    for (int x = 0; x <= gx; ++x) grid.insert(grid.end(), {float(x) / gx * 2 - 1, float(y) / gy * 2 - 1});
  for (int y = 0; y < gy; ++y)
    for (int x = 0; x < gx; ++x) {
      // The quad's lower left corner; a row has 25 vertices. At x = 0, y = 1 it is 25, giving
      // triangles 25, 26, 51 and 25, 51, 50. The 425 vertices fit 16-bit indices.
      uint16_t i = uint16_t(y * (gx + 1) + x);
      idx.insert(idx.end(), {i, uint16_t(i + 1), uint16_t(i + gx + 2), i, uint16_t(i + gx + 2), uint16_t(i + gx + 1)});
    }
  bandCount_ = int(idx.size()) / SkyProbe::kBands;
  glGenQueries(SkyProbe::kBands, queries_);
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ebo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(grid.size() * 4), grid.data(), GL_STATIC_DRAW);
  // The vertex array remembers this binding, so it must be bound first; draw then binds only the
  // vertex array.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * 2), idx.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
  glBindVertexArray(0);
  return true;
}

int SkyPass::draw(bool skip, Vec3 cam, Vec3 right, Vec3 up, Vec3 fwd, float tanX, float tanY, const SkyLook& sky) {
  // Where a band showed nothing the clear colour (its horizon) stands in.
  for (int b = 0; b < SkyProbe::kBands; ++b) {
    if (!(pending_ >> b & 1)) continue;
    unsigned ready = 0, any = 1;
    glGetQueryObjectuiv(queries_[b], GL_QUERY_RESULT_AVAILABLE, &ready);
    // Asking for a result before it is ready would make the CPU wait for the GPU; the band is
    // asked again next time.
    if (!ready) continue;
    glGetQueryObjectuiv(queries_[b], GL_QUERY_RESULT, &any);
    probe_.result(b, any != 0);
    pending_ &= ~(1u << b);
  }
  // Skipping comes after the answers are gathered, so finished queries are still taken in.
  if (skip) return 0;
  uint32_t bands = probe_.wanted(cam, fwd, tanY);
  if (!bands) return 0;
  usePass(PassId::Sky);
  glUseProgram(program_);
  glUniform3f(at_.right, right.x, right.y, right.z);
  glUniform3f(at_.up, up.x, up.y, up.z);
  glUniform3f(at_.forward, fwd.x, fwd.y, fwd.z);
  glUniform2f(at_.tan, tanX, tanY);
  setColor(at_.top, sky.top);
  setColor(at_.horizon, sky.horizon);
  setColor(at_.bottom, sky.bottom);
  glUniform3f(at_.sunDir, sky.towardSun.x, sky.towardSun.y, sky.towardSun.z);
  setColor(at_.sunColor, sky.sunColor);
  glBindVertexArray(vao_);
  int draws = 0;
  for (int b = 0; b < SkyProbe::kBands; ++b) {
    if (!(bands >> b & 1)) continue;
    // One query in flight a band: a band drawn while its query is unanswered is drawn uncounted.
    bool count = !(pending_ >> b & 1);
    if (count) glBeginQuery(GL_ANY_SAMPLES_PASSED, queries_[b]);
    // The offset is in bytes: with 576 indices a band, band 1 starts at 1152.
    glDrawElements(GL_TRIANGLES, bandCount_, GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(uintptr_t(b) * uintptr_t(bandCount_) * sizeof(uint16_t)));
    if (count) {
      glEndQuery(GL_ANY_SAMPLES_PASSED);
      pending_ |= 1u << b;
    }
    ++draws;
  }
  return draws;
}

}  // namespace pk::engine

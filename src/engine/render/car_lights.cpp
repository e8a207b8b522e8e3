/*
 * Builds light quads on the CPU each frame and streams them to the GPU: flat pools on the ground
 * and camera-facing glows at the lamps. begin empties both lists and sets the strength and camera
 * axes, add appends a car's quads, and drawPools and drawGlows send them out. Both lists share one
 * vertex layout and one buffer, which is refilled for each draw.
 */
#include "engine/render/car_lights.h"

#include <algorithm>
#include <cmath>

#include "engine/render/gl.h"
#include "engine/render/gl_build.h"
#include "engine/render/shaders.h"

namespace pk::engine {

namespace {

constexpr float kLift = 0.04f;  // metres the pools lie above the car's ground, to win its depth test

}  // namespace

std::vector<CarLamp> carLamps(const MeshData& mesh, int headPart, int tailPart) {
  std::vector<CarLamp> out;
  for (int part : {headPart, tailPart}) {
    // A negative index or one past the mesh's parts is skipped, so such a part gives no lamps.
    if (part < 0 || size_t(part) >= mesh.parts.size()) continue;
    const SubMesh& run = mesh.parts[size_t(part)];
    Vec3 sum[2];
    int n[2] = {0, 0};
    for (uint32_t i = run.first; i < run.first + run.count; ++i) {
      Vec3 p = mesh.vertices[mesh.indices[i]].position;
      // Splitting at x = 0 makes two lamps even of one bar across the tail. The mean runs over
      // indices, so a vertex shared by several triangles counts once for each use.
      int side = p.x < 0 ? 0 : 1;
      sum[side] = sum[side] + p;
      ++n[side];
    }
    for (int side = 0; side < 2; ++side)
      if (n[side]) out.push_back({sum[side] / float(n[side]), part == headPart});
  }
  return out;
}

CarLights::~CarLights() {
  for (unsigned p : {poolProgram_, glowProgram_})
    if (p) glDeleteProgram(p);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
}

bool CarLights::init(ShaderLibrary& shaders, std::string* error) {
  poolProgram_ = shaders.build("car_light.vert", "car_pool.frag", error);
  glowProgram_ = shaders.build("car_light.vert", "car_glow.frag", error);
  if (!poolProgram_ || !glowProgram_) return false;
  poolViewProj_ = glGetUniformLocation(poolProgram_, "uViewProj");
  glowViewProj_ = glGetUniformLocation(glowProgram_, "uViewProj");
  // These sizes add up to kFloats (3 + 2 + 4 + 3 = 12) and must keep the order in which quad
  // writes them.
  vao_ = floatVertexArray(&vbo_, {3, 2, 4, 3});
  glBindVertexArray(0);
  return true;
}

void CarLights::begin(float strength, float groundLight, Vec3 right, Vec3 up, Vec3 forward) {
  pools_.clear();
  glows_.clear();
  // Without a pool program the strength stays 0, and add then queues nothing.
  strength_ = poolProgram_ ? strength : 0;
  // Pools multiply what is already drawn, so darker ground needs a larger factor: 0.25 gives 4,
  // and the floor of 0.05 caps it at 20.
  gain_ = 1.0f / std::max(groundLight, 0.05f);
  right_ = right;
  up_ = up;
  forward_ = forward;
}

void CarLights::quad(std::vector<float>& out, const Vec3 corner[4], const float local[4][2], const float shape[4],
                     const float color[3]) {
  for (int k : {0, 1, 2, 0, 2, 3}) {
    const Vec3& p = corner[k];
    out.insert(out.end(), {p.x, p.y, p.z, local[k][0], local[k][1], shape[0], shape[1], shape[2], shape[3],
                           color[0], color[1], color[2]});
  }
}

void CarLights::add(const Mat4& model, Vec3 lo, Vec3 hi, const std::vector<CarLamp>& lamps) {
  if (strength_ <= 0 || lamps.empty()) return;
  float half = (hi.x - lo.x) / 2, mid = (hi.x + lo.x) / 2, k = strength_;
  // A beam: from just under the lamps' end of the car out to `reach`, widening as it goes.
  auto beam = [&](float end, float dir, float reach, float width, float spread, const float color[3]) {
    // The 0.3 m is a margin on each side of the beam. With half = 0.9 the head beam has width
    // 0.63, so nearHalf is 0.93 and farHalf is 0.63 + 5.46 + 0.3 = 6.39.
    float nearHalf = width + 0.3f, farHalf = width + reach * spread + 0.3f;
    float z0 = end - dir * 0.1f, z1 = end + dir * reach;
    Vec3 c[4] = {model.transformPoint({mid - nearHalf, kLift, z0}), model.transformPoint({mid + nearHalf, kLift, z0}),
                 model.transformPoint({mid + farHalf, kLift, z1}), model.transformPoint({mid - farHalf, kLift, z1})};
    // Local coordinates are metres across and along the beam; the second grows away from the car
    // for both values of dir.
    float l[4][2] = {{-nearHalf, -0.1f}, {nearHalf, -0.1f}, {farHalf, reach}, {-farHalf, reach}};
    float shape[4] = {width, spread, reach, 0};
    quad(pools_, c, l, shape, color);
  };
  float g = k * gain_;
  const float head[3] = {1.5f * g, 1.38f * g, 1.15f * g}, tail[3] = {0.4f * g, 0.03f * g, 0.02f * g};
  beam(hi.z, 1, 13, half * 0.7f, 0.42f, head);
  beam(lo.z, -1, 2.6f, half * 0.8f, 0.25f, tail);
  // Glows over the lamps turned towards the camera (at the origin).
  for (const CarLamp& lamp : lamps) {
    Vec3 dir{0, 0, lamp.head ? 1.0f : -1.0f};
    Vec3 at = model.transformPoint(lamp.at + dir * 0.06f);
    // Subtracting two transformed points cancels the model's translation and leaves only the
    // lamp's direction.
    Vec3 facing = (model.transformPoint(lamp.at + dir) - model.transformPoint(lamp.at)).normalized();
    float dist = at.length();
    if (dist < 1e-3f) continue;
    // The cosine between the lamp's direction and the line to the camera: 1 head-on, 0.5 at 60
    // degrees, which halves the glow's colour.
    float toward = -dot(facing, at / dist);
    if (toward <= 0.05f) continue;
    float r = lamp.head ? 0.34f : 0.24f, f = k * toward;
    const float color[3] = {lamp.head ? 0.85f * f : 0.7f * f, lamp.head ? 0.78f * f : 0.06f * f,
                            lamp.head ? 0.62f * f : 0.03f * f};
    Vec3 c[4] = {at - right_ * r - up_ * r, at + right_ * r - up_ * r, at + right_ * r + up_ * r,
                 at - right_ * r + up_ * r};
    const float l[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const float none[4] = {1, 0, 1, 0};
    quad(glows_, c, l, none, color);
  }
}

// Call it after begin, which clears the lists and sets the axes used here. It ignores the
// strength, so it also works when the lights are off.
void CarLights::addWarmUp() {
  if (!poolProgram_) return;
  // A speck far ahead along the view, adding nothing.
  Vec3 at = forward_ * 50.0f;
  Vec3 c[4] = {at, at + right_ * 0.01f, at + right_ * 0.01f + up_ * 0.01f, at + up_ * 0.01f};
  const float l[4][2] = {{0, 1}, {0, 1}, {0, 1}, {0, 1}}, shape[4] = {1, 0, 1, 0}, black[3] = {0, 0, 0};
  quad(pools_, c, l, shape, black);
  quad(glows_, c, l, shape, black);
}

void CarLights::draw(unsigned program, int viewProjLoc, const std::vector<float>& verts, const Mat4& viewProj,
                     int passes) {
  glUseProgram(program);
  glUniformMatrix4fv(viewProjLoc, 1, GL_FALSE, viewProj.m);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(float)), verts.data(), GL_STREAM_DRAW);
  // Each pass repeats the same vertices, so a second one blends over the result of the first.
  for (int p = 0; p < passes; ++p) glDrawArrays(GL_TRIANGLES, 0, GLsizei(verts.size() / kFloats));
  glBindVertexArray(0);
}

void CarLights::drawPools(const Mat4& viewProj) {
  if (pools_.empty()) return;
  // Drawn brightening (what is there times 1 + light): the ground keeps its colour and shadows.
  draw(poolProgram_, poolViewProj_, pools_, viewProj, 2);
}

void CarLights::drawGlows(const Mat4& viewProj) {
  if (glows_.empty()) return;
  draw(glowProgram_, glowViewProj_, glows_, viewProj, 1);
}

}  // namespace pk::engine

#include "engine/render/sun_shadows.h"

#include <algorithm>
#include <cmath>

#include "engine/render/gl.h"
#include "engine/render/lit_materials.h"
#include "engine/render/passes.h"
#include "engine/render/renderer.h"

namespace pk::engine {

namespace {

// A depth map the lit pass compares against, with its framebuffer. Sixteen bits a texel: their
// step (1/65536 of the box's depth) is a fortieth of the smallest bias the lit pass takes off,
// and the scenery's map is half the memory (8 MB) of one with 24.
bool makeShadowMap(int size, unsigned* tex, unsigned* fbo) {
  glGenTextures(1, tex);
  glBindTexture(GL_TEXTURE_2D, *tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, *fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, *tex, 0);
  GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // Starts empty: everything lit until something is drawn into it.
  glClear(GL_DEPTH_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return complete;
}

}  // namespace

SunShadows::~SunShadows() {
  for (unsigned t : {staticTex_, movingTex_})
    if (t) glDeleteTextures(1, &t);
  for (unsigned f : {staticFbo_, movingFbo_})
    if (f) glDeleteFramebuffers(1, &f);
  if (program_) glDeleteProgram(program_);
}

bool SunShadows::init(ShaderLibrary& shaders, std::string* error) {
  if (!(program_ = shaders.build("depth.vert", "depth.frag", error))) return false;
  mvp_ = glGetUniformLocation(program_, "uMvp");
  glStateForget();
  glState(kRestState);  // a depth clear needs depth writes
  if (!makeShadowMap(kStaticSize, &staticTex_, &staticFbo_) || !makeShadowMap(kMovingSize, &movingTex_, &movingFbo_)) {
    if (error) *error = "the shadow map framebuffer is incomplete";
    return false;
  }
  return true;
}

Sun Sun::toward(Vec3 towardSun) {
  Sun sun;
  sun.forward = -towardSun;
  Vec3 lup = std::abs(sun.forward.y) > 0.95f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
  sun.right = cross(lup, sun.forward).normalized();
  sun.up = cross(sun.forward, sun.right).normalized();
  return sun;
}

Mat4 SunShadows::staticViewProj(Vec3 cam) const { return baked_.vp * Mat4::trs(cam - baked_.anchor, {}, {1, 1, 1}); }

void SunShadows::bake(const Sun& sun, Vec3 cam, const FrontEnd& front, const std::vector<Surface>& surfaces,
                      RenderStats& stats) {
  // The scenery that casts, and a sum that changes when any of it comes or goes.
  casters_.clear();
  uint64_t sum = front.staticGeneration();
  for (const Surface& d : surfaces)
    if (!d.is(kMoving) && d.is(kCaster)) {
      casters_.push_back(&d);
      sum = sum * 1000003u + d.object + 1;
    }
  if (baked_.valid && baked_.scene == front.scene() && baked_.objects == casters_.size() && baked_.sum == sum &&
      baked_.towardSun == -sun.forward)
    return;
  baked_ = {front.scene(), casters_.size(), sum, -sun.forward, {}, {}, 0, true};
  ++bakes_;
  staticBoxes_.clear();
  // The box holds the small things of the level about the camera whole; large slabs (ground,
  // walls) reach past it, and what lies far off keeps no baked shadow.
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  for (const Surface* d : casters_) {
    if (d->center.length() > 120) continue;
    float r = std::min(d->radius, 30.0f);
    Vec3 c = d->center + cam;
    float p[3] = {dot(c, sun.right), dot(c, sun.up), dot(c, sun.forward)};
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], p[k] - r);
      hi[k] = std::max(hi[k], p[k] + r);
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, staticFbo_);
  glViewport(0, 0, kStaticSize, kStaticSize);
  glClear(GL_DEPTH_BUFFER_BIT);
  ++stats.shadowBakes;
  if (lo[0] <= hi[0]) {
    float half = std::clamp(std::max(hi[0] - lo[0], hi[1] - lo[1]) / 2, 4.0f, 150.0f);
    Vec3 mid = sun.right * ((lo[0] + hi[0]) / 2) + sun.up * ((lo[1] + hi[1]) / 2) + sun.forward * ((lo[2] + hi[2]) / 2);
    float depth = std::max(hi[2] - lo[2], 1.0f) / 2 + 60;
    baked_.anchor = mid;
    baked_.vp = Mat4::ortho(-half, half, -half, half, 1, 2 * depth + 2) *
                Mat4::view(-sun.forward * (depth + 1), sun.right, sun.up, sun.forward);
    // Drawn with camera-relative models: fold the camera's offset from the anchor in.
    Mat4 fromCam = baked_.vp * Mat4::trs(cam - baked_.anchor, {}, {1, 1, 1});
    drawCasters(fromCam, stats);
    baked_.half = half;
    for (const Surface* d : casters_) {
      float height = 0;
      SunBox b = sunBox(sun, *d, cam, true, &height);
      // Slabs and markings lie under everything near them: they shade nothing worth a lookup.
      if (d->center.length() <= 120 && height > kFlatCaster) staticBoxes_.push_back(b);
    }
  } else {
    baked_.vp = Mat4::ortho(-1, 1, -1, 1, 1, 2) * Mat4::trs({0, 1e6f, 0}, {}, {1, 1, 1});  // nothing in its box
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void SunShadows::drawCasters(const Mat4& viewProj, RenderStats& stats) {
  glUseProgram(program_);
  unsigned vao = 0;
  for (const Surface* d : casters_) {
    Mat4 mvp = viewProj * d->model;
    glUniformMatrix4fv(mvp_, 1, GL_FALSE, mvp.m);
    if (d->mesh->vao != vao) glBindVertexArray(vao = d->mesh->vao);
    glDrawElements(GL_TRIANGLES, GLsizei(d->mesh->triangles * 3), GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
  }
}

SunBox SunShadows::sunBox(const Sun& sun, const Surface& d, Vec3 cam, bool caster, float* height) {
  Vec3 corner[8];
  float yLo = 1e30f, yHi = -1e30f;
  for (int k = 0; k < 8; ++k) {
    corner[k] = d.model.transformPoint({k & 1 ? d.hi.x : d.lo.x, k & 2 ? d.hi.y : d.lo.y, k & 4 ? d.hi.z : d.lo.z}) + cam;
    yLo = std::min(yLo, corner[k].y);
    yHi = std::max(yHi, corner[k].y);
  }
  if (height) *height = yHi - yLo;
  return sunBoxOf(corner, sun.right, sun.up, sun.forward, d.object, caster ? kShadowDrop : -1);
}

void SunShadows::mark(const Sun& sun, Vec3 cam, std::vector<Surface>& surfaces) const {
  float ma = dot(baked_.anchor, sun.right), mb = dot(baked_.anchor, sun.up), h = baked_.half;
  for (Surface& d : surfaces) {
    if (d.is(kPieces)) continue;
    SunBox r = sunBox(sun, d, cam, false);
    // A car shades itself only near the view; past the far distance its own shadow is a few pixels.
    bool self = d.is(kSelfShadowing) && d.center.length() < kFarMetres;
    bool inBox = r.aLo < ma + h && r.aHi > ma - h && r.bLo < mb + h && r.bHi > mb - h;
    d.shadowBits = uint8_t((inBox && shadowCanReach(staticBoxes_, r, self) ? LitMaterials::kStaticShadow : 0) |
                           (shadowCanReach(movingBoxes_, r, self) ? LitMaterials::kMovingShadow : 0));
  }
}

Mat4 SunShadows::drawMoving(const Sun& sun, Vec3 cam, Vec3 fwd, const std::vector<Surface>& surfaces, RenderStats& stats) {
  // Only what moves near the view casts into the small map, over a box just around it.
  const float reach = 38;
  Vec3 focus = cam + fwd * (reach * 0.6f);
  float fa = dot(focus, sun.right), fb = dot(focus, sun.up);
  float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
  casters_.clear();
  for (const Surface& d : surfaces) {
    if (!d.is(kMoving) || !d.is(kCaster)) continue;
    Vec3 c = d.center + cam;
    float a = dot(c, sun.right), b = dot(c, sun.up);
    if (a + d.radius < fa - reach || a - d.radius > fa + reach || b + d.radius < fb - reach || b - d.radius > fb + reach)
      continue;
    casters_.push_back(&d);
    lo[0] = std::min(lo[0], a - d.radius);
    hi[0] = std::max(hi[0], a + d.radius);
    lo[1] = std::min(lo[1], b - d.radius);
    hi[1] = std::max(hi[1], b + d.radius);
  }
  Mat4 vp = Mat4::ortho(-1, 1, -1, 1, 1, 2) * Mat4::trs({0, 1e6f, 0}, {}, {1, 1, 1});  // nothing in its box
  movingBoxes_.clear();
  for (const Surface* d : casters_) movingBoxes_.push_back(sunBox(sun, *d, cam, true));
  if (casters_.empty()) {
    if (!movingEmpty_) {
      glBindFramebuffer(GL_FRAMEBUFFER, movingFbo_);
      glClear(GL_DEPTH_BUFFER_BIT);
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      movingEmpty_ = true;
    }
    return vp;
  }
  for (int k = 0; k < 2; ++k) {
    float f = k ? fb : fa;
    lo[k] = std::max(lo[k], f - reach);
    hi[k] = std::min(hi[k], f + reach);
  }
  // Sizes in steps of 2 m and centres on whole texels, so shadow edges hold still.
  float half = std::ceil(std::max(hi[0] - lo[0], hi[1] - lo[1]) / 4 + 0.25f) * 2;
  float texel = 2 * half / kMovingSize;
  movingTexel_ = texel;
  float a = std::round((lo[0] + hi[0]) / 2 / texel) * texel, b = std::round((lo[1] + hi[1]) / 2 / texel) * texel;
  Vec3 center = sun.right * a + sun.up * b + sun.forward * dot(focus, sun.forward) - cam;
  vp = Mat4::ortho(-half, half, -half, half, 1, 300) * Mat4::view(center - sun.forward * 150.0f, sun.right, sun.up, sun.forward);
  glBindFramebuffer(GL_FRAMEBUFFER, movingFbo_);
  glViewport(0, 0, kMovingSize, kMovingSize);
  glClear(GL_DEPTH_BUFFER_BIT);
  movingEmpty_ = false;
  drawCasters(vp, stats);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return vp;
}

}  // namespace pk::engine

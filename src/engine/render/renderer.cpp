#include "engine/render/renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/core/log.h"
#include "engine/render/gl.h"
#include "engine/render/gl_build.h"
#include "engine/render/passes.h"

namespace pk::engine {

SceneRenderer::SceneRenderer(std::filesystem::path assetsDir)
    : assets_(std::move(assetsDir)), shaders_(assets_ / "shaders"), lit_(shaders_, assets_ / "textures") {}

SceneRenderer::~SceneRenderer() {
  for (unsigned t : {target_.color, target_.smoothColor})
    if (t) glDeleteTextures(1, &t);
  for (unsigned f : {target_.fbo, target_.smoothFbo})
    if (f) glDeleteFramebuffers(1, &f);
  if (target_.depth) glDeleteRenderbuffers(1, &target_.depth);
  if (lineProgram_) glDeleteProgram(lineProgram_);
  if (lineVao_) glDeleteVertexArrays(1, &lineVao_);
  if (lineVbo_) glDeleteBuffers(1, &lineVbo_);
}

bool SceneRenderer::init(std::string* error) {
  if (!lit_.init(error) || !shadows_.init(shaders_, error) || !sky_.init(shaders_, error)) return false;
  if (!(lineProgram_ = shaders_.build("line.vert", "vertex_color.frag", error))) return false;
  lineViewProj_ = glGetUniformLocation(lineProgram_, "uViewProj");
  lineVao_ = floatVertexArray(&lineVbo_, {3, 4});
  glBindVertexArray(0);
  std::string why;
  if (!ground_.init(shaders_, &why)) Log::write("renderer: the ground's cast shadows did not build (" + why + "); the ground takes shadow lookups");
  if (!carLights_.init(shaders_, &why)) Log::write("renderer: the cars' lights did not build (" + why + "); cars drive unlit after dark");
  antiAliasReady_ = antiAliasPass_.init(shaders_, &why);
  if (!antiAliasReady_) Log::write("renderer: the anti-aliasing pass did not build (" + why + "); edges stay jagged");
  return true;
}

bool SceneRenderer::smoothing(unsigned fbo) {
  // The floor is the frame's plainest drawing: no post-processing either.
  if (floor_ || !antiAlias_ || !antiAliasReady_) return false;
  auto it = samplesOf_.find(int(fbo));
  if (it == samplesOf_.end()) {
    int bound = 0, samples = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glGetIntegerv(GL_SAMPLES, &samples);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, unsigned(bound));
    it = samplesOf_.emplace(int(fbo), samples).first;
  }
  return it->second == 0;
}
void SceneRenderer::ensureTarget(int w, int h) {
  if (target_.fbo && w == target_.width && h == target_.height) return;
  if (!target_.fbo) {
    glGenFramebuffers(1, &target_.fbo);
    glGenTextures(1, &target_.color);
    glGenRenderbuffers(1, &target_.depth);
  }
  target_.width = w;
  target_.height = h;
  glBindTexture(GL_TEXTURE_2D, target_.color);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindRenderbuffer(GL_RENDERBUFFER, target_.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, target_.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_.color, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, target_.depth);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void SceneRenderer::smoothTarget(int w, int h) {
  // Where a smaller view is smoothed before it is stretched; at full size (w = 0) its pixels go.
  if (w == target_.smoothWidth && h == target_.smoothHeight) return;
  if (!target_.smoothFbo) {
    glGenFramebuffers(1, &target_.smoothFbo);
    glGenTextures(1, &target_.smoothColor);
  }
  target_.smoothWidth = w;
  target_.smoothHeight = h;
  glBindTexture(GL_TEXTURE_2D, target_.smoothColor);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, std::max(w, 1), std::max(h, 1), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, target_.smoothFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_.smoothColor, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void SceneRenderer::drawScene(bool transparent) {
  int current = -1;
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadows_.staticMap());
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, shadows_.movingMap());
  glActiveTexture(GL_TEXTURE0);
  lit_.beginBinds();
  unsigned vao = 0;
  auto draw = [&](const Surface& d) {
    bool placed = false;
    // The ground marks its pixels for its cast shadows; a mirrored model winds the other way.
    if (transparent) usePass(PassId::Blended);
    else usePass(d.is(kGround) ? PassId::Ground : PassId::Opaque, d.model.mirrors() ? uint32_t(kFrontCW) : 0u);
    if (d.mesh->vao != vao) glBindVertexArray(vao = d.mesh->vao);  // neighbours often share a mesh
    for (size_t p = 0; p < d.parts->size(); ++p) {
      const SubMesh& part = (*d.parts)[p];
      if (!part.count) continue;
      const MaterialData* m = d.materials && p < d.materials->size() ? &(*d.materials)[p] : nullptr;
      float alpha = m ? m->color.a : 1;
      if ((alpha < 0.99f) != transparent) continue;
      int v = lit_.bind(m, int(p), d.mesh->name, d.shadowBits, current, floor_);
      // The model goes to whichever variant draws; a part on another variant sets it again.
      if (!placed || v != current) {
        lit_.place(v, d.model, d.normal);
        placed = true;
      }
      if (v & LitMaterials::kWiden) lit_.widen(v, {(d.hi.x - d.lo.x) / 2, (d.hi.z - d.lo.z) / 2});
      current = v;
      glDrawElements(GL_TRIANGLES, GLsizei(part.count), GL_UNSIGNED_INT, (void*)(uintptr_t(part.first) * 4));
      ++stats_.drawCalls;
      stats_.triangles += int(part.count / 3);
    }
  };
  const std::vector<Surface*>& visible = front_.visible();
  // Opaque near to far so hidden surfaces fail the depth test before shading; blended far to near.
  if (transparent) {
    for (size_t i = visible.size(); i-- > 0;) draw(*visible[i]);
  } else {
    // Software GL stops to finish this frame's map of moving shadows at the first draw that reads
    // it: what does not read it goes first, taken in while that map is still being drawn.
    for (const Surface* d : visible)
      if (!(d->shadowBits & LitMaterials::kMovingShadow)) draw(*d);
    for (const Surface* d : visible)
      if (d->shadowBits & LitMaterials::kMovingShadow) draw(*d);
  }
}

void SceneRenderer::drawLines(const std::vector<DebugLine>& lines, Vec3 cam, const Mat4& viewProj) {
  std::vector<float>& v = lineVerts_;
  v.clear();
  for (const DebugLine& l : lines)
    for (Vec3 p : {l.from - cam, l.to - cam}) v.insert(v.end(), {p.x, p.y, p.z, l.color.r, l.color.g, l.color.b, l.color.a});
  usePass(PassId::Lines);
  glUseProgram(lineProgram_);
  glUniformMatrix4fv(lineViewProj_, 1, GL_FALSE, viewProj.m);
  glBindVertexArray(lineVao_);
  glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * 4), v.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_LINES, 0, GLsizei(lines.size() * 2));
}

void SceneRenderer::prepare(const Scene& scene, int width, int height, float scale) {
  // One frame drawn where play will draw (the next frame clears it) builds every mesh and
  // texture, bakes the scenery's shadows and has the driver compile its shader variants for
  // that framebuffer: software GL compiles one per program, target format and pass state.
  int outFbo = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &outFbo);
  warmLights_ = true;
  render(scene, width, height, {}, 0, scale);
  warmLights_ = false;
  glBindFramebuffer(GL_FRAMEBUFFER, offscreen(scale, unsigned(outFbo)) ? target_.fbo : unsigned(outFbo));
  // Moving cars change which shadows reach what: each variant this scene's materials may need
  // is drawn once in each pass that may use it, with each texture (its size is part of what the
  // driver compiles for), so none is first compiled in play.
  struct Warm {
    const MaterialData* m;
    int part, bits;
    const std::string* mesh;
  };
  std::map<std::pair<int, std::string>, Warm> warm[4];  // by LitSurfaces
  const Surface* sample = nullptr;
  for (const Surface& d : front_.surfaces()) {
    if (!sample && !d.is(kPieces) && !d.parts->empty() && d.parts->front().count) sample = &d;
    for (size_t p = 0; p < d.parts->size(); ++p) {
      const MaterialData* m = d.materials && p < d.materials->size() ? &(*d.materials)[p] : nullptr;
      if (!m) m = &partMaterial(d.mesh->name, int(p));
      bool blended = m->color.a < 0.99f;
      auto& pass = warm[int(blended ? LitSurfaces::Blended : LitSurfaces::Solid)];
      for (int bits : {0, LitMaterials::kStaticShadow, LitMaterials::kMovingShadow,
                       LitMaterials::kStaticShadow | LitMaterials::kMovingShadow})
        pass.emplace(std::pair{LitMaterials::variantOf(*m, bits), m->texture}, Warm{m, int(p), bits, &d.mesh->name});
      if (d.is(kMaybeGround) && !blended)
        warm[int(LitSurfaces::Ground)].emplace(std::pair{LitMaterials::variantOf(*m, 0), m->texture},
                                               Warm{m, int(p), 0, &d.mesh->name});
    }
  }
  if (sample) {
    glBindVertexArray(sample->mesh->vao);
    glActiveTexture(GL_TEXTURE0);
    lit_.beginBinds();
    // In each pass that draws lit surfaces, with the state render() gives it.
    glStateForget();
    for (const Pass& p : kPasses)
      if (p.lit != LitSurfaces::None) {
        glState(p.state);
        for (const auto& [key, w] : warm[int(p.lit)]) {
          lit_.bind(w.m, w.part, *w.mesh, w.bits, -1, floor_);
          glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, (void*)(uintptr_t(sample->parts->front().first) * 4));
        }
      }
    glState(kRestState);
    glBindVertexArray(0);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, unsigned(outFbo));
  glFinish();
}

void SceneRenderer::render(const Scene& scene, int width, int height, const std::vector<DebugLine>& lines, float dt,
                           float scale) {
  using Clock = std::chrono::steady_clock;
  auto t0 = Clock::now();
  stats_ = {};
  int outFbo = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &outFbo);
  int outW = width, outH = height;
  scale = std::clamp(scale, 0.25f, 1.0f);
  bool away = offscreen(scale, unsigned(outFbo)), scaled = scale < 0.999f;
  if (away) {
    width = std::max(1, int(std::lround(float(width) * scale)));
    height = std::max(1, int(std::lround(float(height) * scale)));
    ensureTarget(width, height);
  }
  stats_.scale = scale;
  SkyLook sky = readSky(scene);
  Vec3 camPos, right{1, 0, 0}, up{0, 1, 0}, fwd{0, 0, 1};
  CameraData cam;
  if (auto c = activeCamera(scene)) {
    camPos = scene.worldPosition(*c);
    Quat q = scene.worldRotation(*c);
    right = q.rotate(Vec3::right());
    up = q.rotate(Vec3::up());
    fwd = q.rotate(Vec3::forward());
    cam = *scene.data(*c).camera;
  }
  float aspect = height > 0 ? float(width) / float(height) : 1;
  // Camera-relative drawing keeps precision far from the origin.
  Mat4 view = Mat4::view({}, right, up, fwd);
  Mat4 proj = Mat4::perspective(cam.fov, aspect, std::max(cam.nearPlane, 0.01f), cam.farPlane);
  Mat4 viewProj = proj * view;

  // The front end: the scene's surfaces, those in view ordered near to far.
  front_.collect(scene, camPos, dt);
  front_.cull(viewProj, fwd);
  std::vector<Surface>& surfaces = front_.surfaces();

  // Whatever drew since the last frame (the UI) left GL as it liked.
  glStateForget();
  Sun sun = Sun::toward(sky.towardSun);
  usePass(PassId::StaticShadows);
  shadows_.bake(sun, camPos, front_, surfaces, stats_);
  Mat4 staticVP = shadows_.staticViewProj(camPos);
  usePass(PassId::MovingShadows);
  Mat4 movingVP = floor_ ? Mat4{} : shadows_.drawMoving(sun, camPos, fwd, surfaces, stats_);
  if (!floor_) shadows_.mark(sun, camPos, surfaces);
  unsigned target = away ? target_.fbo : unsigned(outFbo);
  bool ground = !floor_ && ground_.plan(sun, camPos, fwd, target, front_, shadows_.bakes());
  auto t1 = Clock::now();

  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, width, height);
  glClearColor(sky.horizon.r, sky.horizon.g, sky.horizon.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

  lit_.beginFrame({viewProj, staticVP, movingVP, sky, width, height, shadows_.staticTexel(), shadows_.movingTexel()});
  drawScene(false);
  if (ground) {
    usePass(PassId::GroundShadows);
    ground_.draw(viewProj, sky);
  }
  // After dark the cars that drive light the ground ahead; parked ones stand dark.
  carLights_.begin(sky.carLights, groundLight(sky), right, up, fwd);
  if (sky.carLights > 0) {
    for (const Surface& d : surfaces)
      if (d.is(kMoving) && !d.mesh->lamps.empty()) carLights_.add(d.model, d.lo, d.hi, d.mesh->lamps);
    if (warmLights_) carLights_.addWarmUp();
    usePass(PassId::CarPools);
    carLights_.drawPools(viewProj);
  }
  // Sky after the opaque scene: drawn at the far plane, it fills only what is left.
  float ty = std::tan(cam.fov * kDegToRad / 2);
  stats_.drawCalls += sky_.draw(floor_, camPos, right, up, fwd, ty * aspect, ty, sky);
  drawScene(true);
  usePass(PassId::Glows);
  carLights_.drawGlows(viewProj);
  stats_.drawCalls += carLights_.empty() ? 0 : 2;
  if (!lines.empty()) drawLines(lines, camPos, viewProj);
  glBindVertexArray(0);
  if (away) {
    usePass(PassId::Smooth);
    // Smoothed and stretched over the full framebuffer; the UI is drawn over it at full size.
    // A smaller view is smoothed at its own size first: the pass costs what the view has pixels.
    bool smooth = smoothing(unsigned(outFbo));
    if (smooth && !scaled) {
      if (target_.smoothFbo) smoothTarget(0, 0);
      glBindFramebuffer(GL_FRAMEBUFFER, unsigned(outFbo));
      glViewport(0, 0, outW, outH);
      antiAliasPass_.draw(target_.color, width, height);
      ++stats_.drawCalls;
    } else {
      unsigned from = target_.fbo;
      if (smooth) {
        smoothTarget(width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, target_.smoothFbo);
        antiAliasPass_.draw(target_.color, width, height);
        ++stats_.drawCalls;
        from = target_.smoothFbo;
      }
      glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, unsigned(outFbo));
      glBlitFramebuffer(0, 0, width, height, 0, 0, outW, outH, GL_COLOR_BUFFER_BIT, GL_LINEAR);
      glBindFramebuffer(GL_FRAMEBUFFER, unsigned(outFbo));
      glViewport(0, 0, outW, outH);
    }
  }
  glState(kRestState);
  auto t2 = Clock::now();
  stats_.shadowMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
  stats_.sceneMs = std::chrono::duration<double, std::milli>(t2 - t1).count();
}

}  // namespace pk::engine

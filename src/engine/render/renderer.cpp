#include "engine/render/renderer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "engine/core/log.h"
#include "engine/render/car_mesh.h"
#include "engine/render/gl.h"
#include "engine/render/gl_build.h"
#include "engine/render/passes.h"
#include "engine/render/shadow_reach.h"
#include "engine/render/textures.h"

namespace pk::engine {

namespace {

void setColor(int loc, Color c) { glUniform3f(loc, c.r, c.g, c.b); }

std::string meshKey(const std::string& name, const std::map<std::string, float>& params) {
  std::string k = name;
  for (auto& [n, v] : params) k += "|" + n + "=" + std::to_string(v);
  return k;
}

// Colours of the material slots a renderer leaves out.
MaterialData makeDefaultMaterial(const std::string& mesh, int part) {
  MaterialData m;
  if (mesh == "carBody" && part >= 5) {
    return makeDefaultMaterial("wheel", part - 5);  // a parked car's own tyres and rims
  } else if (mesh == "carBody") {
    static const Color c[] = {{0.8f, 0.1f, 0.1f, 1}, {0.08f, 0.1f, 0.13f, 1}, {0.07f, 0.07f, 0.08f, 1},
                              {1, 0.97f, 0.86f, 1}, {0.8f, 0.05f, 0.04f, 1}};
    m.color = c[std::clamp(part, 0, 4)];
    if (part >= 3) m.shader = "unlit";
    m.floats["gloss"] = part == 1 ? 1.0f : (part == 0 ? 0.6f : 0.15f);
  } else if (mesh == "wheel") {
    m.color = part == 0 ? Color{0.07f, 0.07f, 0.075f, 1} : Color{0.72f, 0.73f, 0.75f, 1};
    m.floats["gloss"] = part == 0 ? 0.05f : 0.7f;
  }
  return m;
}

// Built once: a draw without materials must not build maps every frame.
const MaterialData& defaultMaterial(const std::string& mesh, int part) {
  static const MaterialData plain = makeDefaultMaterial("", 0);
  static const std::vector<MaterialData> car = [] {
    std::vector<MaterialData> v;
    for (int p = 0; p < 7; ++p) v.push_back(makeDefaultMaterial("carBody", p));
    return v;
  }();
  static const std::vector<MaterialData> wheel = {makeDefaultMaterial("wheel", 0), makeDefaultMaterial("wheel", 1)};
  if (mesh == "carBody") return car[size_t(std::clamp(part, 0, 6))];
  if (mesh == "wheel") return wheel[part == 0 ? 0 : 1];
  return plain;
}

struct Plane {
  Vec3 n;
  float d;
};

// The six planes of a clip-space box (perspective or ortho), normals inward.
std::array<Plane, 6> frustumPlanes(const Mat4& m) {
  std::array<Plane, 6> out;
  auto row = [&](int r) { return std::array<float, 4>{m.at(r, 0), m.at(r, 1), m.at(r, 2), m.at(r, 3)}; };
  auto w = row(3);
  for (int i = 0; i < 3; ++i) {
    auto r = row(i);
    for (int sgn = 0; sgn < 2; ++sgn) {
      float k = sgn ? -1.0f : 1.0f;
      Vec3 n{w[0] + k * r[0], w[1] + k * r[1], w[2] + k * r[2]};
      float d = w[3] + k * r[3];
      float len = n.length();
      if (len > 0) {
        n = n / len;
        d /= len;
      }
      out[size_t(i * 2 + sgn)] = {n, d};
    }
  }
  return out;
}

bool sphereInside(const std::array<Plane, 6>& planes, Vec3 c, float r) {
  for (const Plane& p : planes)
    if (dot(p.n, c) + p.d < -r) return false;
  return true;
}

float floatOr(const MaterialData& m, const char* key, float fallback) {
  auto it = m.floats.find(key);
  return it == m.floats.end() ? fallback : it->second;
}

}  // namespace

const MaterialData& partMaterial(const std::string& mesh, int part) { return defaultMaterial(mesh, part); }
float groundLight(const SkyLook& sky) {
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
    s.bottom = Color{s.horizon.r * 0.5f, s.horizon.g * 0.5f, s.horizon.b * 0.5f, 1};
    col("bottom", s.bottom);
    s.fogStart = floatOr(m, "fogStart", s.fogStart);
    s.fogEnd = floatOr(m, "fogEnd", s.fogEnd);
    s.carLights = std::clamp(floatOr(m, "carLights", 0), 0.0f, 1.0f);
  }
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

SceneRenderer::SceneRenderer(std::filesystem::path assetsDir) : assets_(std::move(assetsDir)), shaders_(assets_ / "shaders") {}

SceneRenderer::~SceneRenderer() {
  for (auto& [_, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
  }
  for (auto& [_, t] : textures_) glDeleteTextures(1, &t);
  for (unsigned t : {staticTex_, movingTex_, targetColor_, smoothColor_})
    if (t) glDeleteTextures(1, &t);
  for (unsigned f : {staticFbo_, movingFbo_, targetFbo_, smoothFbo_})
    if (f) glDeleteFramebuffers(1, &f);
  if (targetDepth_) glDeleteRenderbuffers(1, &targetDepth_);
  for (const LitProgram& l : lit_)
    if (l.id) glDeleteProgram(l.id);
  if (skyQuery_) glDeleteQueries(1, &skyQuery_);
  for (unsigned p : {shadowProgram_, skyProgram_, lineProgram_})
    if (p) glDeleteProgram(p);
  for (unsigned v : {lineVao_, skyVao_})
    if (v) glDeleteVertexArrays(1, &v);
  for (unsigned b : {lineVbo_, skyVbo_, skyEbo_})
    if (b) glDeleteBuffers(1, &b);
}

namespace {

// A depth map the lit pass compares against, with its framebuffer.
bool makeShadowMap(int size, unsigned* tex, unsigned* fbo) {
  glGenTextures(1, tex);
  glBindTexture(GL_TEXTURE_2D, *tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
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

const SceneRenderer::LitProgram* SceneRenderer::litProgram(int v, std::string* error) {
  LitProgram& l = lit_[v];
  if (l.id) return &l;
  std::string defines;
  for (auto [bit, name] : {std::pair{kTextured, "TEXTURED"}, {kUnlit, "UNLIT"}, {kGlossy, "GLOSSY"},
                           {kStaticShadow, "STATIC_SHADOW"}, {kMovingShadow, "MOVING_SHADOW"}, {kWiden, "WIDEN"}})
    if (v & bit) defines += std::string("#define ") + name + "\n";
  unsigned p = shaders_.build("lit.vert", "lit.frag", error, defines);
  if (!p) return nullptr;
  auto L = [&](const char* n) { return glGetUniformLocation(p, n); };
  l = {p, L("uModel"), L("uNormal"), L("uViewProj"), L("uStaticVP"), L("uMovingVP"), L("uColor"),
       L("uTiling"), L("uSpec"), L("uTex"), L("uStaticShadow"), L("uMovingShadow"),
       L("uSunDir"), L("uSunColor"), L("uSkyTop"), L("uSkyHorizon"), L("uSkyBottom"), L("uAmbient"),
       L("uFogColor"), L("uFog"), L("uShadowTexel"), L("uHalf"), L("uViewport"), L("uWiden")};
  glUseProgram(p);
  glUniform1i(l.tex, 0);
  glUniform1i(l.staticShadow, 1);
  glUniform1i(l.movingShadow, 2);
  return &l;
}

bool SceneRenderer::init(std::string* error) {
  // The plainest variant is built now, so a driver that cannot build them shows at start; the
  // rest are built in each scene's loading wait.
  if (!litProgram(0, error)) return false;
  if (!(shadowProgram_ = shaders_.build("depth.vert", "depth.frag", error))) return false;
  if (!(skyProgram_ = shaders_.build("sky.vert", "sky.frag", error))) return false;
  if (!(lineProgram_ = shaders_.build("line.vert", "vertex_color.frag", error))) return false;
  std::string why;
  groundReady_ = ground_.init(shaders_, &why);
  if (!groundReady_) Log::write("renderer: the ground's cast shadows did not build (" + why + "); the ground takes shadow lookups");
  if (!carLights_.init(shaders_, &why)) Log::write("renderer: the cars' lights did not build (" + why + "); cars drive unlit after dark");
  antiAliasReady_ = antiAliasPass_.init(shaders_, &why);
  if (!antiAliasReady_) Log::write("renderer: the anti-aliasing pass did not build (" + why + "); edges stay jagged");
  auto S = [&](const char* n) { return glGetUniformLocation(skyProgram_, n); };
  sky_ = {S("uRight"), S("uUp"), S("uForward"), S("uTan"), S("uTop"), S("uHorizon"), S("uBottom"),
          S("uSunDir"), S("uSunColor")};
  shadowMvp_ = glGetUniformLocation(shadowProgram_, "uMvp");
  lineViewProj_ = glGetUniformLocation(lineProgram_, "uViewProj");

  glStateForget();
  glState(kRestState);  // a depth clear needs depth writes
  if (!makeShadowMap(kStaticShadowSize, &staticTex_, &staticFbo_) ||
      !makeShadowMap(kMovingShadowSize, &movingTex_, &movingFbo_)) {
    if (error) *error = "the shadow map framebuffer is incomplete";
    return false;
  }
  // The sky's screen grid.
  std::vector<float> grid;
  std::vector<uint16_t> idx;
  const int gx = 24, gy = 16;
  for (int y = 0; y <= gy; ++y)
    for (int x = 0; x <= gx; ++x) grid.insert(grid.end(), {float(x) / gx * 2 - 1, float(y) / gy * 2 - 1});
  for (int y = 0; y < gy; ++y)
    for (int x = 0; x < gx; ++x) {
      uint16_t i = uint16_t(y * (gx + 1) + x);
      idx.insert(idx.end(), {i, uint16_t(i + 1), uint16_t(i + gx + 2), i, uint16_t(i + gx + 2), uint16_t(i + gx + 1)});
    }
  skyCount_ = int(idx.size());
  glGenQueries(1, &skyQuery_);
  glGenVertexArrays(1, &skyVao_);
  glGenBuffers(1, &skyVbo_);
  glGenBuffers(1, &skyEbo_);
  glBindVertexArray(skyVao_);
  glBindBuffer(GL_ARRAY_BUFFER, skyVbo_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(grid.size() * 4), grid.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, skyEbo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * 2), idx.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
  glBindVertexArray(0);
  lineVao_ = floatVertexArray(&lineVbo_, {3, 4});
  glBindVertexArray(0);

  // Anisotropic filtering sharpens the ground at a slant; software GL pays dearly for it, and
  // for blending two mip levels (a tenth of a frame), so it reads the nearer one.
  std::string gpu = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  bool software = gpu.find("llvmpipe") != std::string::npos || gpu.find("softpipe") != std::string::npos;
  minFilter_ = software ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
  int n = 0;
  if (!software) glGetIntegerv(GL_NUM_EXTENSIONS, &n);
  for (int i = 0; i < n; ++i) {
    std::string ext = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, unsigned(i)));
    if (ext == "GL_EXT_texture_filter_anisotropic" || ext == "GL_ARB_texture_filter_anisotropic") {
      glGetFloatv(0x84FF /* MAX_TEXTURE_MAX_ANISOTROPY */, &anisotropy_);
      anisotropy_ = std::min(anisotropy_, 8.0f);
    }
  }
  return true;
}

unsigned SceneRenderer::texture(const std::string& name) {
  auto it = textures_.find(name);
  if (it != textures_.end()) return it->second;
  std::optional<Pixels> px = generateTexture(name.empty() ? "white" : name);
  if (!px) {
    std::string why;
    px = loadPng(assets_ / "textures" / (name + ".png"), &why);
    if (!px) {
      Log::write("texture \"" + name + "\" is neither generated nor a readable PNG (" + why + "); drawing white");
      px = generateTexture("white");
    }
  }
  unsigned t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, px->width, px->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, px->rgba.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  if (anisotropy_ > 1) glTexParameterf(GL_TEXTURE_2D, 0x84FE /* TEXTURE_MAX_ANISOTROPY */, anisotropy_);
  textures_[name] = t;
  return t;
}

const SceneRenderer::GpuMesh& SceneRenderer::mesh(const std::string& name,
                                                  const std::map<std::string, float>& params) {
  std::string key = meshKey(name, params);
  auto it = meshes_.find(key);
  if (it != meshes_.end()) return it->second;
  std::optional<MeshData> data = buildMesh(name, params);
  if (!data) {
    if (warned_.insert("mesh:" + name).second)
      Log::write("mesh \"" + name + "\" is not one the renderer builds; drawing a box");
    data = buildMesh("box", {});
  }
  GpuMesh g;
  if (!data->vertices.empty()) {
    float radius = (data->boundsMax - data->boundsMin).length() / 2;
    if (radius > 1.5f * kChunkMetres) g.chunks = chunkMesh(*data, std::max(kChunkMetres, radius / 4));
  }
  glGenVertexArrays(1, &g.vao);
  glGenBuffers(1, &g.vbo);
  glGenBuffers(1, &g.ebo);
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data->vertices.size() * sizeof(MeshVertex)), data->vertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data->indices.size() * 4), data->indices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, position));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, normal));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, uv));
  glBindVertexArray(0);
  g.parts = data->parts;
  g.triangles = int(data->indices.size() / 3);
  g.name = name;
  g.traits = meshTraits(name);
  if (g.traits.lamps) g.lamps = carLamps(*data, kCarHeadLight, kCarTailLight);
  if (!data->vertices.empty()) {
    Vec3 lo = data->vertices[0].position, hi = lo;
    for (const MeshVertex& v : data->vertices) {
      lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
      hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
    }
    g.center = (lo + hi) * 0.5f;
    g.radius = (hi - lo).length() * 0.5f;
    g.lo = lo;
    g.hi = hi;
    std::vector<Vec3> at;
    at.reserve(data->vertices.size());
    for (const MeshVertex& v : data->vertices) at.push_back(v.position);
    g.points = outlinePoints(at);
  }
  return meshes_.emplace(key, g).first->second;
}

void SceneRenderer::collect(const Scene& scene, Vec3 cam, float dt) {
  draws_.clear();
  if (&scene != cachedScene_ || scene.size() != cachedSize_) {
    meshCache_.clear();
    if (&scene != cachedScene_) wheelSpin_.clear();
    cachedScene_ = &scene;
    cachedSize_ = scene.size();
  }
  static const std::string kWheel = "wheel";
  auto normalOf = [](Quat q, Vec3 s) {
    Mat4 n = Mat4::trs({}, q, {1 / (s.x == 0 ? 1 : s.x), 1 / (s.y == 0 ? 1 : s.y), 1 / (s.z == 0 ? 1 : s.z)});
    return n;
  };
  auto bound = [&](Draw& dr, float scale) {
    dr.center = dr.model.transformPoint(dr.mesh->center);
    dr.radius = dr.mesh->radius * scale;
    dr.order = int(draws_.size());
  };
  const auto& order = scene.hierarchyOrder();
  // Subtrees that hold a wheel model: a car with its own wheels gets no stand-ins.
  std::vector<char>& wheelModel = wheelModel_;
  wheelModel.assign(scene.size(), 0);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const ObjectData& d = scene.data(*it);
    if (d.renderer && d.renderer->mesh == "wheel") wheelModel[*it] = 1;
    if (wheelModel[*it] && d.parent != kNoObject) wheelModel[d.parent] = 1;
  }
  // Whatever hangs under a physics body (or is one) moves; the rest is scenery until game code
  // moves it or what it hangs under (their transforms' stamps).
  std::vector<char>& body = bodyAbove_;
  body.assign(scene.size(), 0);
  stamps_.assign(scene.size(), 0);
  for (uint32_t i : order) {
    const ObjectData& d = scene.data(i);
    body[i] = char((d.rigidBody && !d.rigidBody->isStatic) || d.wheelCollider ||
                   (d.parent != kNoObject && body[d.parent]));
    stamps_[i] = d.transformStamp + (d.parent != kNoObject ? stamps_[d.parent] : 0);
  }
  auto hasVisual = [&](uint32_t i) {
    const ObjectData& d = scene.data(i);
    return wheelModel[i] || (d.parent != kNoObject && wheelModel[d.parent]) || d.renderer;
  };
  for (uint32_t i : order) {
    const ObjectData& d = scene.data(i);
    if (!d.renderer && !d.wheelCollider) continue;
    if (!scene.activeInHierarchy(i)) continue;
    Vec3 pos = scene.worldPosition(i) - cam;
    Quat rot = scene.worldRotation(i);
    Vec3 scale = scene.worldScale(i);
    if (d.renderer && d.renderer->enabled) {
      // Most renderers keep their mesh for the scene's life: skip building its key each frame.
      MeshCache& mc = meshCache_[&*d.renderer];
      if (!mc.mesh || mc.name != d.renderer->mesh || mc.params != d.renderer->params) {
        mc.name = d.renderer->mesh;
        mc.params = d.renderer->params;
        mc.mesh = &mesh(d.renderer->mesh, d.renderer->params);
        mc.farMesh = nullptr;
        if (meshTraits(mc.name).farVersion) {
          std::map<std::string, float> far = mc.params;
          far["lod"] = 1;
          mc.farMesh = &mesh(mc.name, far);
        }
      }
      if (!mc.seen) {
        mc.seen = true;
        mc.moving = body[i];
        mc.stamp = stamps_[i];
        ++staticGeneration_;
      } else if (!mc.moving && mc.stamp != stamps_[i]) {
        mc.moving = true;
        ++staticGeneration_;
      }
      const GpuMesh& g = *(mc.farMesh && pos.length() > kFarMetres ? mc.farMesh : mc.mesh);
      float s = std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
      Mat4 normal = normalOf(rot, scale);
      uint8_t flags = drawFlags(g.traits, d.renderer->castShadows, mc.moving, normal);
      if (!g.chunks.empty()) flags |= kPieces;
      draws_.push_back({&g, &g.parts, g.lo, g.hi, Mat4::trs(pos, rot, scale), normal, &d.renderer->materials, flags, i});
      bound(draws_.back(), s);
      draws_.back().outline = mc.farMesh ? mc.farMesh : mc.mesh;
      // A large mesh is drawn piece by piece: each is culled, ordered and shadowed on its own.
      // The whole stays first, for the shadow maps, which draw it in one go.
      for (const MeshChunk& ch : g.chunks) {
        draws_.push_back(draws_.back());
        Draw& piece = draws_.back();
        piece.parts = &ch.parts;
        piece.lo = ch.lo;
        piece.hi = ch.hi;
        piece.flags &= uint8_t(~(kCaster | kCastsOutline | kPieces));
        piece.center = piece.model.transformPoint(ch.center);
        piece.radius = ch.radius * s;
        piece.order = int(draws_.size());
      }
    } else if (d.wheelCollider && !hasVisual(i)) {
      // A physics wheel with no visual of its own gets a tyre that steers and spins.
      const WheelColliderData& w = *d.wheelCollider;
      WheelStandIn& st = wheelSpin_[{&scene, i}];
      st.spin = std::fmod(st.spin + w.rpm * 6.0f * dt, 360.0f);
      Quat q = rot * Quat::angleAxis(w.steerAngle, Vec3::up()) * Quat::angleAxis(st.spin, Vec3::right());
      if (!st.mesh || st.radius != w.radius) {
        st.radius = w.radius;
        st.mesh = &mesh(kWheel, {{"radius", w.radius}, {"width", w.radius * 0.65f}});
        st.farMesh = &mesh(kWheel, {{"radius", w.radius}, {"width", w.radius * 0.65f}, {"lod", 1}});
      }
      const GpuMesh& g = *(pos.length() > kFarMetres ? st.farMesh : st.mesh);
      Vec3 at = pos + rot.rotate(w.center);
      Mat4 normal = normalOf(q, {1, 1, 1});
      draws_.push_back({&g, &g.parts, g.lo, g.hi, Mat4::trs(at, q, {1, 1, 1}), normal, nullptr,
                        drawFlags(g.traits, true, true, normal), i});
      bound(draws_.back(), 1);
      draws_.back().outline = st.farMesh;
    }
  }
}

uint8_t SceneRenderer::drawFlags(const MeshTraits& t, bool casts, bool moving, const Mat4& n) {
  bool facesUp = !t.sheet || (n.transformPoint({0, 1, 0}) - n.transformPoint({})).normalized().y >= 0.9f;
  return uint8_t((casts ? kCaster : 0) | (moving ? kMoving : 0) | (t.flat && !moving && facesUp ? kMaybeGround : 0) |
                 (t.convex ? 0 : kSelfShadowing) | (casts && t.outline ? kCastsOutline : 0));
}

void SceneRenderer::bakeStatic(const Sun& sun, Vec3 cam) {
  // The scenery that casts, and a sum that changes when any of it comes or goes.
  casters_.clear();
  uint64_t sum = staticGeneration_;
  for (const Draw& d : draws_)
    if (!d.is(kMoving) && d.is(kCaster)) {
      casters_.push_back(&d);
      sum = sum * 1000003u + d.object + 1;
    }
  if (baked_.valid && baked_.scene == cachedScene_ && baked_.objects == casters_.size() && baked_.sum == sum &&
      baked_.towardSun == -sun.forward)
    return;
  baked_ = {cachedScene_, casters_.size(), sum, -sun.forward, {}, {}, 0, true};
  ++bakes_;
  staticBoxes_.clear();
  // The box holds the small things of the level about the camera whole; large slabs (ground,
  // walls) reach past it, and what lies far off keeps no baked shadow.
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  for (const Draw* d : casters_) {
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
  glViewport(0, 0, kStaticShadowSize, kStaticShadowSize);
  glClear(GL_DEPTH_BUFFER_BIT);
  ++stats_.shadowBakes;
  if (lo[0] <= hi[0]) {
    float half = std::clamp(std::max(hi[0] - lo[0], hi[1] - lo[1]) / 2, 4.0f, 150.0f);
    Vec3 mid = sun.right * ((lo[0] + hi[0]) / 2) + sun.up * ((lo[1] + hi[1]) / 2) + sun.forward * ((lo[2] + hi[2]) / 2);
    float depth = std::max(hi[2] - lo[2], 1.0f) / 2 + 60;
    baked_.anchor = mid;
    baked_.vp = Mat4::ortho(-half, half, -half, half, 1, 2 * depth + 2) *
                Mat4::view(-sun.forward * (depth + 1), sun.right, sun.up, sun.forward);
    // Drawn with camera-relative models: fold the camera's offset from the anchor in.
    Mat4 fromCam = baked_.vp * Mat4::trs(cam - baked_.anchor, {}, {1, 1, 1});
    drawCasters(fromCam);
    baked_.half = half;
    for (const Draw* d : casters_) {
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

void SceneRenderer::drawCasters(const Mat4& viewProj) {
  glUseProgram(shadowProgram_);
  for (const Draw* d : casters_) {
    Mat4 mvp = viewProj * d->model;
    glUniformMatrix4fv(shadowMvp_, 1, GL_FALSE, mvp.m);
    glBindVertexArray(d->mesh->vao);
    glDrawElements(GL_TRIANGLES, GLsizei(d->mesh->triangles * 3), GL_UNSIGNED_INT, nullptr);
    ++stats_.drawCalls;
  }
}

SunBox SceneRenderer::sunBox(const Sun& sun, const Draw& d, Vec3 cam, bool caster, float* height) {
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

void SceneRenderer::markShadows(const Sun& sun, Vec3 cam) {
  float ma = dot(baked_.anchor, sun.right), mb = dot(baked_.anchor, sun.up), h = baked_.half;
  for (Draw& d : draws_) {
    if (d.is(kPieces)) continue;
    SunBox r = sunBox(sun, d, cam, false);
    // A car shades itself only near the view; past the far distance its own shadow is a few pixels.
    bool self = d.is(kSelfShadowing) && d.center.length() < kFarMetres;
    bool inBox = r.aLo < ma + h && r.aHi > ma - h && r.bLo < mb + h && r.bHi > mb - h;
    d.shadowBits = uint8_t((inBox && shadowCanReach(staticBoxes_, r, self) ? kStaticShadow : 0) |
                           (shadowCanReach(movingBoxes_, r, self) ? kMovingShadow : 0));
  }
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

bool SceneRenderer::hasStencil(unsigned fbo) {
  auto it = stencilOf_.find(int(fbo));
  if (it != stencilOf_.end()) return it->second;
  int bound = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
  GLenum at = fbo ? GL_STENCIL_ATTACHMENT : GL_STENCIL;
  int type = GL_NONE, bits = 0;
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, at, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
  if (type != GL_NONE) glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, at, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, &bits);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, unsigned(bound));
  if (bits == 0) Log::write("renderer: no stencil to draw into; the ground takes shadow lookups");
  return stencilOf_[int(fbo)] = bits > 0;
}

namespace {

// A draw's box in camera-relative world space.
template <class D> void worldBox(const D& d, Vec3& lo, Vec3& hi) {
  lo = {1e30f, 1e30f, 1e30f};
  hi = {-1e30f, -1e30f, -1e30f};
  for (int k = 0; k < 8; ++k) {
    Vec3 c = d.model.transformPoint({k & 1 ? d.hi.x : d.lo.x, k & 2 ? d.hi.y : d.lo.y, k & 4 ? d.hi.z : d.lo.z});
    lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
    hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
  }
}

}  // namespace

bool SceneRenderer::planGround(const Sun& sun, Vec3 cam, Vec3 fwd, unsigned fbo) {
  // A sun this low casts outlines past anything worth drawing; the lookups do better.
  if (!groundReady_ || sun.forward.y > -0.1f || !hasStencil(fbo)) return false;
  // Flat slabs in view; the level of them under where the view looks is the ground.
  const float kSameLevel = kSameGroundLevel, kSlab = 0.6f, kLift = 0.02f, kPaint = 0.015f;
  // Large slabs pick the level (slab set); paint on it lies as flat and takes its shadows too.
  auto slabTop = [&](const Draw& d, GroundSlab* slab) {
    if (!d.is(kMaybeGround)) return NAN;
    Vec3 lo, hi;
    worldBox(d, lo, hi);
    float w = hi.x - lo.x, l = hi.z - lo.z, least = slab ? 2.0f : 0.0f;
    // Seen from above, facing up: not a ceiling.
    if (hi.y - lo.y > kSlab || w < least || l < least || hi.y > 0) return NAN;
    if (slab) *slab = {hi.y + cam.y, {lo.x, lo.z}, {hi.x, hi.z}};
    return hi.y + cam.y;
  };
  groundSlabs_.clear();
  for (const Draw* d : visible_) {
    GroundSlab slab{};
    if (!std::isnan(slabTop(*d, &slab))) groundSlabs_.push_back(slab);
  }
  // Where the view looks on the ground, a little ahead of the camera.
  float flat = std::hypot(fwd.x, fwd.z);
  Vec2 focus = flat > 0.1f ? Vec2{fwd.x / flat * kGroundAhead, fwd.z / flat * kGroundAhead} : Vec2{};
  float groundY = pickGround(groundSlabs_, focus, kGroundReach);
  if (std::isnan(groundY)) return false;
  // Holding the last ground's height while it is the same level keeps its outlines.
  StaticOutlines& so = staticOutlines_;
  if (so.valid && so.bake == bakes_ && std::abs(so.groundY - groundY) < kSameLevel) groundY = so.groundY;
  for (Draw* d : visible_) {
    float top = slabTop(*d, nullptr);
    // Up to the outlines' lift: what stands higher would hide them.
    if (!std::isnan(top) && top > groundY - kSameLevel && top < groundY + kPaint) {
      d->flags |= kGround;
      d->shadowBits = 0;
    }
  }
  // Outlines lie a little above the ground and its paint, so they win its depth test.
  Vec3 light = sun.forward;
  float h = groundY - cam.y;
  ground_.begin(h + kLift);
  auto casts = [&](const Draw& d) {
    if (!d.is(kCastsOutline) || !d.outline) return false;
    Vec3 lo, hi;
    worldBox(d, lo, hi);
    return hi.y > h + kSameLevel;  // a kerb's few centimetres shade the ground at its foot too
  };
  // Scenery's outlines are cast once for each bake and ground.
  if (!so.valid || so.bake != bakes_ || so.groundY != groundY) {
    so.bake = bakes_;
    so.groundY = groundY;
    so.anchor = cam;
    so.points.clear();
    so.ends.clear();
    so.valid = true;
    for (const Draw& d : draws_)
      if (!d.is(kMoving) && casts(d)) {
        castOutline(d.outline->points, d.model, light, h, outlineScratch_, so.points);
        so.ends.push_back(uint32_t(so.points.size()));
      }
  }
  Vec2 offset{so.anchor.x - cam.x, so.anchor.z - cam.z};
  for (size_t i = 0, begin = 0; i < so.ends.size(); begin = so.ends[i++])
    ground_.add(so.points.data() + begin, so.ends[i] - begin, offset);
  for (const Draw& d : draws_)
    if (d.is(kMoving) && casts(d)) {
      outline_.clear();
      castOutline(d.outline->points, d.model, light, h, outlineScratch_, outline_);
      ground_.add(outline_.data(), outline_.size());
    }
  return true;
}

Mat4 SceneRenderer::drawMoving(const Sun& sun, Vec3 cam, Vec3 fwd) {
  // Only what moves near the view casts into the small map, over a box just around it.
  const float reach = 38;
  Vec3 focus = cam + fwd * (reach * 0.6f);
  float fa = dot(focus, sun.right), fb = dot(focus, sun.up);
  float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
  casters_.clear();
  for (const Draw& d : draws_) {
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
  for (const Draw* d : casters_) movingBoxes_.push_back(sunBox(sun, *d, cam, true));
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
  float texel = 2 * half / kMovingShadowSize;
  movingTexel_ = texel;
  float a = std::round((lo[0] + hi[0]) / 2 / texel) * texel, b = std::round((lo[1] + hi[1]) / 2 / texel) * texel;
  Vec3 center = sun.right * a + sun.up * b + sun.forward * dot(focus, sun.forward) - cam;
  vp = Mat4::ortho(-half, half, -half, half, 1, 300) * Mat4::view(center - sun.forward * 150.0f, sun.right, sun.up, sun.forward);
  glBindFramebuffer(GL_FRAMEBUFFER, movingFbo_);
  glViewport(0, 0, kMovingShadowSize, kMovingShadowSize);
  glClear(GL_DEPTH_BUFFER_BIT);
  movingEmpty_ = false;
  drawCasters(vp);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return vp;
}

float SceneRenderer::glossOf(const MaterialData& m) { return floatOr(m, "gloss", m.texture.empty() ? 0.35f : 0.1f); }

int SceneRenderer::variantOf(const MaterialData& m, int shadowBits) {
  // Plain colours skip the texture fetch; an unknown texture still draws white either way.
  int v = !m.texture.empty() && m.texture != "white" ? kTextured : 0;
  if (m.shader == "unlit") return v | kUnlit | (floatOr(m, "minPixels", 0) > 0 ? kWiden : 0);
  return v | shadowBits | (glossOf(m) >= kGlossyFrom ? kGlossy : 0);
}

int SceneRenderer::bindMaterial(const MaterialData* m, int part, const GpuMesh& mesh, int shadowBits, int current) {
  if (!m) m = &defaultMaterial(mesh.name, part);
  int v = floor_ ? variantOf(*m, 0) & kUnlit : variantOf(*m, shadowBits);
  const LitProgram* l = litProgram(v, nullptr);
  if (!l) {  // a variant the driver refused: the plainest one still draws
    v = 0;
    l = &lit_[v];
  }
  if (v != current) {
    glUseProgram(l->id);
    if (l->frame != frame_) setFrameUniforms(lit_[v]);
  }
  Color c = (v & kTextured) && keepsOwnColours(m->texture) ? Color{1, 1, 1, m->color.a} : m->color;
  glUniform4f(l->color, c.r, c.g, c.b, c.a);
  glUniform1f(l->tiling, floatOr(*m, "tiling", 1));
  glUniform1f(l->specular, glossOf(*m));
  if (v & kWiden) glUniform2f(l->widen, floatOr(*m, "border", 0.25f), floatOr(*m, "minPixels", 0));
  if (v & kTextured) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture(m->texture));
  }
  return v;
}

void SceneRenderer::setFrameUniforms(LitProgram& l) {
  const FrameLight& f = frameLight_;
  const SkyLook& sky = f.sky;
  Color sc = sky.sunColor;
  float k = sky.sunIntensity;
  l.frame = frame_;
  glUniformMatrix4fv(l.viewProj, 1, GL_FALSE, f.viewProj.m);
  glUniformMatrix4fv(l.staticVP, 1, GL_FALSE, f.staticVP.m);
  glUniformMatrix4fv(l.movingVP, 1, GL_FALSE, f.movingVP.m);
  glUniform3f(l.sunDir, sky.towardSun.x, sky.towardSun.y, sky.towardSun.z);
  glUniform3f(l.sunColor, sc.r * k, sc.g * k, sc.b * k);
  setColor(l.skyTop, sky.top);
  setColor(l.skyHorizon, sky.horizon);
  setColor(l.skyBottom, sky.bottom);
  setColor(l.fogColor, sky.horizon);
  glUniform1f(l.ambient, sky.ambient);
  glUniform2f(l.fog, sky.fogStart, sky.fogEnd);
  glUniform2f(l.shadowTexel, 2 * baked_.half / kStaticShadowSize, movingTexel_);
  glUniform2f(l.viewport, float(f.width), float(f.height));
}

void SceneRenderer::drawScene(bool transparent) {
  int current = -1;
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, staticTex_);
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, movingTex_);
  glActiveTexture(GL_TEXTURE0);
  auto draw = [&](const Draw& d) {
    bool placed = false;
    // The ground marks its pixels for its cast shadows; a mirrored model winds the other way.
    if (transparent) usePass(PassId::Blended);
    else usePass(d.is(kGround) ? PassId::Ground : PassId::Opaque, d.model.mirrors() ? uint32_t(kFrontCW) : 0u);
    glBindVertexArray(d.mesh->vao);
    for (size_t p = 0; p < d.parts->size(); ++p) {
      const SubMesh& part = (*d.parts)[p];
      if (!part.count) continue;
      const MaterialData* m = d.materials && p < d.materials->size() ? &(*d.materials)[p] : nullptr;
      float alpha = m ? m->color.a : 1;
      if ((alpha < 0.99f) != transparent) continue;
      int v = bindMaterial(m, int(p), *d.mesh, d.shadowBits, current);
      // The model goes to whichever variant draws; a part on another variant sets it again.
      if (!placed || v != current) {
        glUniformMatrix4fv(lit_[v].model, 1, GL_FALSE, d.model.m);
        glUniformMatrix4fv(lit_[v].normal, 1, GL_FALSE, d.normal.m);
        placed = true;
      }
      if (v & kWiden) glUniform2f(lit_[v].half, (d.hi.x - d.lo.x) / 2, (d.hi.z - d.lo.z) / 2);
      current = v;
      glDrawElements(GL_TRIANGLES, GLsizei(part.count), GL_UNSIGNED_INT, (void*)(uintptr_t(part.first) * 4));
      ++stats_.drawCalls;
      stats_.triangles += int(part.count / 3);
    }
  };
  // Opaque near to far so hidden surfaces fail the depth test before shading; blended far to near.
  if (transparent) {
    for (size_t i = visible_.size(); i-- > 0;) draw(*visible_[i]);
  } else {
    // Software GL stops to finish this frame's map of moving shadows at the first draw that reads
    // it: what does not read it goes first, taken in while that map is still being drawn.
    for (const Draw* d : visible_)
      if (!(d->shadowBits & kMovingShadow)) draw(*d);
    for (const Draw* d : visible_)
      if (d->shadowBits & kMovingShadow) draw(*d);
  }
}

void SceneRenderer::drawSky(Vec3 right, Vec3 up, Vec3 fwd, float tanX, float tanY, const SkyLook& sky) {
  usePass(PassId::Sky);
  glUseProgram(skyProgram_);
  glUniform3f(sky_.right, right.x, right.y, right.z);
  glUniform3f(sky_.up, up.x, up.y, up.z);
  glUniform3f(sky_.forward, fwd.x, fwd.y, fwd.z);
  glUniform2f(sky_.tan, tanX, tanY);
  setColor(sky_.top, sky.top);
  setColor(sky_.horizon, sky.horizon);
  setColor(sky_.bottom, sky.bottom);
  glUniform3f(sky_.sunDir, sky.towardSun.x, sky.towardSun.y, sky.towardSun.z);
  setColor(sky_.sunColor, sky.sunColor);
  glBindVertexArray(skyVao_);
  glDrawElements(GL_TRIANGLES, skyCount_, GL_UNSIGNED_SHORT, nullptr);
}

void SceneRenderer::ensureTarget(int w, int h) {
  if (targetFbo_ && w == targetW_ && h == targetH_) return;
  if (!targetFbo_) {
    glGenFramebuffers(1, &targetFbo_);
    glGenTextures(1, &targetColor_);
    glGenRenderbuffers(1, &targetDepth_);
  }
  targetW_ = w;
  targetH_ = h;
  glBindTexture(GL_TEXTURE_2D, targetColor_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindRenderbuffer(GL_RENDERBUFFER, targetDepth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, targetColor_, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, targetDepth_);
  // Where a smaller view is smoothed before it is stretched.
  if (!smoothFbo_) {
    glGenFramebuffers(1, &smoothFbo_);
    glGenTextures(1, &smoothColor_);
  }
  glBindTexture(GL_TEXTURE_2D, smoothColor_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, smoothFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, smoothColor_, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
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
  glBindFramebuffer(GL_FRAMEBUFFER, offscreen(scale, unsigned(outFbo)) ? targetFbo_ : unsigned(outFbo));
  // Moving cars change which shadows reach what: each variant this scene's materials may need
  // is drawn once in each pass that may use it, with each texture (its size is part of what the
  // driver compiles for), so none is first compiled in play.
  struct Warm {
    const MaterialData* m;
    int part, bits;
    const GpuMesh* mesh;
  };
  std::map<std::pair<int, std::string>, Warm> warm[4];  // by LitSurfaces
  auto& solid = warm[int(LitSurfaces::Solid)];
  auto& blended = warm[int(LitSurfaces::Blended)];
  auto& ground = warm[int(LitSurfaces::Ground)];
  const Draw* sample = nullptr;
  for (const Draw& d : draws_) {
    if (!sample && !d.is(kPieces) && !d.parts->empty() && d.parts->front().count) sample = &d;
    bool slab = d.is(kMaybeGround);
    for (size_t p = 0; p < d.parts->size(); ++p) {
      const MaterialData* m = d.materials && p < d.materials->size() ? &(*d.materials)[p] : nullptr;
      if (!m) m = &defaultMaterial(d.mesh->name, int(p));
      auto& pass = m->color.a < 0.99f ? blended : solid;
      for (int bits : {0, kStaticShadow, kMovingShadow, kStaticShadow | kMovingShadow})
        pass.emplace(std::pair{variantOf(*m, bits), m->texture}, Warm{m, int(p), bits, d.mesh});
      if (slab && &pass == &solid) ground.emplace(std::pair{variantOf(*m, 0), m->texture}, Warm{m, int(p), 0, d.mesh});
    }
  }
  if (sample) {
    glBindVertexArray(sample->mesh->vao);
    auto drawEach = [&](const std::map<std::pair<int, std::string>, Warm>& pass) {
      for (const auto& [key, w] : pass) {
        bindMaterial(w.m, w.part, *w.mesh, w.bits, -1);
        glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, (void*)(uintptr_t(sample->parts->front().first) * 4));
      }
    };
    // In each pass that draws lit surfaces, with the state render() gives it.
    glStateForget();
    for (const Pass& p : kPasses)
      if (p.lit != LitSurfaces::None) {
        glState(p.state);
        drawEach(warm[int(p.lit)]);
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

  collect(scene, camPos, dt);
  visible_.clear();
  auto frustum = frustumPlanes(viewProj);
  for (Draw& d : draws_) {
    d.depth = dot(d.center, fwd);
    if (!d.is(kPieces) && sphereInside(frustum, d.center, d.radius)) visible_.push_back(&d);
  }
  std::sort(visible_.begin(), visible_.end(), [](const Draw* a, const Draw* b) {
    return a->depth != b->depth ? a->depth < b->depth : a->order < b->order;
  });

  Sun sun;
  sun.forward = -sky.towardSun;
  Vec3 lup = std::abs(sun.forward.y) > 0.95f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
  sun.right = cross(lup, sun.forward).normalized();
  sun.up = cross(sun.forward, sun.right).normalized();

  // Whatever drew since the last frame (the UI) left GL as it liked.
  glStateForget();
  usePass(PassId::StaticShadows);
  bakeStatic(sun, camPos);
  Mat4 staticVP = baked_.vp * Mat4::trs(camPos - baked_.anchor, {}, {1, 1, 1});
  usePass(PassId::MovingShadows);
  Mat4 movingVP = floor_ ? Mat4{} : drawMoving(sun, camPos, fwd);
  if (!floor_) markShadows(sun, camPos);
  unsigned target = away ? targetFbo_ : unsigned(outFbo);
  bool ground = !floor_ && planGround(sun, camPos, fwd, target);
  auto t1 = Clock::now();

  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, width, height);
  glClearColor(sky.horizon.r, sky.horizon.g, sky.horizon.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

  ++frame_;
  frameLight_ = {viewProj, staticVP, movingVP, sky, width, height};
  drawScene(false);
  if (ground) {
    // What the sun adds to flat ground, taken away under the outlines: ambient / (ambient + sun).
    float k = sky.sunIntensity, up = std::max(sky.towardSun.y, 0.0f);
    auto shade = [&](float top, float sun) {
      float a = (0.5f + (top - 0.5f) * 0.6f) * sky.ambient * 1.6f, lit = a + sun * k * up;
      return lit > 1e-4f ? a / lit : 1.0f;
    };
    usePass(PassId::GroundShadows);
    ground_.draw(viewProj, {shade(sky.top.r, sky.sunColor.r), shade(sky.top.g, sky.sunColor.g), shade(sky.top.b, sky.sunColor.b)},
                 sky.fogStart, sky.fogEnd);
  }
  // After dark the cars that drive light the ground ahead; parked ones stand dark.
  carLights_.begin(sky.carLights, groundLight(sky), right, up, fwd);
  if (sky.carLights > 0) {
    for (const Draw& d : draws_)
      if (d.is(kMoving) && !d.mesh->lamps.empty()) carLights_.add(d.model, d.lo, d.hi, d.mesh->lamps);
    if (warmLights_) carLights_.addWarmUp();
    usePass(PassId::CarPools);
    carLights_.drawPools(viewProj);
  }
  // Sky after the opaque scene: drawn at the far plane, it fills only what is left. Where the
  // last one showed nothing the clear colour (its horizon) stands in.
  if (skyQueryPending_) {
    unsigned ready = 0, any = 1;
    glGetQueryObjectuiv(skyQuery_, GL_QUERY_RESULT_AVAILABLE, &ready);
    if (ready) {
      glGetQueryObjectuiv(skyQuery_, GL_QUERY_RESULT, &any);
      skyProbe_.result(any != 0);
      skyQueryPending_ = false;
    }
  }
  if (!floor_ && skyProbe_.wanted(camPos, fwd)) {
    // One query in flight: a sky drawn while it is unanswered is drawn uncounted.
    bool count = !skyQueryPending_;
    if (count) glBeginQuery(GL_ANY_SAMPLES_PASSED, skyQuery_);
    float ty = std::tan(cam.fov * kDegToRad / 2);
    drawSky(right, up, fwd, ty * aspect, ty, sky);
    if (count) glEndQuery(GL_ANY_SAMPLES_PASSED);
    skyQueryPending_ = count;
  }

  drawScene(true);
  usePass(PassId::Glows);
  carLights_.drawGlows(viewProj);
  stats_.drawCalls += carLights_.empty() ? 0 : 2;

  if (!lines.empty()) {
    std::vector<float>& v = lineVerts_;
    v.clear();
    for (const DebugLine& l : lines)
      for (Vec3 p : {l.from - camPos, l.to - camPos})
        v.insert(v.end(), {p.x, p.y, p.z, l.color.r, l.color.g, l.color.b, l.color.a});
    usePass(PassId::Lines);
    glUseProgram(lineProgram_);
    glUniformMatrix4fv(lineViewProj_, 1, GL_FALSE, viewProj.m);
    glBindVertexArray(lineVao_);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * 4), v.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_LINES, 0, GLsizei(lines.size() * 2));
  }
  glBindVertexArray(0);
  if (away) {
    usePass(PassId::Smooth);
    // Smoothed and stretched over the full framebuffer; the UI is drawn over it at full size.
    // A smaller view is smoothed at its own size first: the pass costs what the view has pixels.
    bool smooth = smoothing(unsigned(outFbo));
    if (smooth && !scaled) {
      glBindFramebuffer(GL_FRAMEBUFFER, unsigned(outFbo));
      glViewport(0, 0, outW, outH);
      antiAliasPass_.draw(targetColor_, width, height);
      ++stats_.drawCalls;
    } else {
      unsigned from = targetFbo_;
      if (smooth) {
        glBindFramebuffer(GL_FRAMEBUFFER, smoothFbo_);
        antiAliasPass_.draw(targetColor_, width, height);
        ++stats_.drawCalls;
        from = smoothFbo_;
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

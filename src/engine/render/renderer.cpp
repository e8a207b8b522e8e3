#include "engine/render/renderer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "engine/core/log.h"
#include "engine/render/gl.h"
#include "engine/render/textures.h"

namespace pk::engine {

namespace {

// Shared by GLSL 3.30 core and GLSL ES 3.00: only the version line differs.
const char* kVersion = "#version 330 core\n";

const char* kLitVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel, uViewProj, uLightVP, uNormal;
uniform float uTiling;
out vec3 vPos;
out vec3 vNormal;
out vec2 vUv;
out vec4 vLight;
void main() {
  vec4 w = uModel * vec4(aPos, 1.0);
  vPos = w.xyz;
  vNormal = mat3(uNormal) * aNormal;
  vUv = aUv * uTiling;
  vLight = uLightVP * w;
  gl_Position = uViewProj * w;
}
)";

const char* kLitFs = R"(
precision highp float;
precision highp sampler2DShadow;
in vec3 vPos;
in vec3 vNormal;
in vec2 vUv;
in vec4 vLight;
uniform sampler2D uTex;
uniform sampler2DShadow uShadow;
uniform vec4 uColor;
uniform int uUnlit, uTextured;
uniform float uSpec, uShadowTexel, uAmbient;
uniform vec3 uSunDir, uSunColor, uSkyTop, uSkyHorizon, uSkyBottom, uFogColor;
uniform vec2 uFog;
out vec4 fragColor;
// Whole powers by squaring: software GL turns pow() into a costly log and exp per pixel.
float pow4(float x) { float x2 = x * x; return x2 * x2; }
float pow60(float x) {
  float x4 = pow4(x), x8 = x4 * x4, x16 = x8 * x8, x32 = x16 * x16;
  return x32 * x16 * x8 * x4;
}
float sunShadow(float ndl) {
  vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
  if (p.z >= 1.0 || p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0) return 1.0;
  float bias = 0.0006 + 0.0018 * (1.0 - ndl);
  // Four bilinear comparisons (each already a 2x2 blend): a soft edge at a quarter of the cost.
  vec2 o = vec2(uShadowTexel * 0.75);
  float s = texture(uShadow, vec3(p.xy + vec2(-o.x, -o.y), p.z - bias));
  s += texture(uShadow, vec3(p.xy + vec2(o.x, -o.y), p.z - bias));
  s += texture(uShadow, vec3(p.xy + vec2(-o.x, o.y), p.z - bias));
  s += texture(uShadow, vec3(p.xy + vec2(o.x, o.y), p.z - bias));
  return s * 0.25;
}
void main() {
  // Most materials are plain colours: skipping their (white) texture saves a trilinear fetch.
  vec4 base = uColor;
  if (uTextured == 1) base *= texture(uTex, vUv);
  vec3 col;
  float d = length(vPos);
  if (uUnlit == 1) {
    col = base.rgb;
  } else {
    vec3 n = normalize(vNormal);
    vec3 v = -vPos / max(d, 1e-4);
    float ndl = max(dot(n, uSunDir), 0.0);
    float sh = ndl > 0.0 ? sunShadow(ndl) : 0.0;
    vec3 hemi = n.y >= 0.0 ? mix(uSkyHorizon, uSkyTop, n.y) : mix(uSkyHorizon, uSkyBottom, -n.y);
    vec3 ambient = mix(vec3(0.5), hemi, 0.6) * uAmbient * 1.6;
    vec3 h = normalize(uSunDir + v);
    float specular = pow60(max(dot(n, h), 0.0)) * uSpec;
    float fres = pow4(1.0 - max(dot(n, v), 0.0)) * uSpec;
    col = base.rgb * (ambient + uSunColor * ndl * sh) + uSunColor * specular * sh + uSkyHorizon * fres * 0.5;
  }
  float f = clamp((d - uFog.x) / max(uFog.y - uFog.x, 1.0), 0.0, 1.0);
  fragColor = vec4(mix(col, uFogColor, f * f * (3.0 - 2.0 * f)), base.a);
}
)";

const char* kShadowVs = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uMvp;
void main() { gl_Position = uMvp * vec4(aPos, 1.0); }
)";
const char* kShadowFs = R"(
precision mediump float;
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

const char* kSkyVs = R"(
uniform vec3 uRight, uUp, uForward;
uniform vec2 uTan;
out vec3 vDir;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vDir = uForward + uRight * p.x * uTan.x + uUp * p.y * uTan.y;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";
const char* kSkyFs = R"(
precision highp float;
in vec3 vDir;
uniform vec3 uTop, uHorizon, uBottom, uSunDir, uSunColor;
out vec4 fragColor;
void main() {
  vec3 d = normalize(vDir);
  vec3 c = d.y >= 0.0 ? mix(uHorizon, uTop, pow(d.y, 0.55)) : mix(uHorizon, uBottom, pow(-d.y, 0.35));
  float s = max(dot(d, uSunDir), 0.0);
  c += uSunColor * (pow(s, 900.0) * 1.5 + pow(s, 10.0) * 0.22);
  fragColor = vec4(c, 1.0);
}
)";

const char* kLineVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() { vColor = aColor; gl_Position = uViewProj * vec4(aPos, 1.0); }
)";
const char* kLineFs = R"(
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

unsigned compile(GLenum type, const char* body, std::string* error) {
  unsigned s = glCreateShader(type);
  const char* src[2] = {kVersion, body};
  glShaderSource(s, 2, src, nullptr);
  glCompileShader(s);
  int ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    if (error) *error = std::string("shader: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

unsigned program(const char* vs, const char* fs, std::string* error) {
  unsigned v = compile(GL_VERTEX_SHADER, vs, error);
  if (!v) return 0;
  unsigned f = compile(GL_FRAGMENT_SHADER, fs, error);
  if (!f) return 0;
  unsigned p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  int ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    if (error) *error = std::string("shader link: ") + log;
    return 0;
  }
  return p;
}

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

SceneRenderer::SceneRenderer(std::filesystem::path assetsDir) : assets_(std::move(assetsDir)) {}

SceneRenderer::~SceneRenderer() {
  for (auto& [_, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
  }
  for (auto& [_, t] : textures_) glDeleteTextures(1, &t);
  if (shadowTex_) glDeleteTextures(1, &shadowTex_);
  if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
  for (unsigned p : {litProgram_, shadowProgram_, skyProgram_, lineProgram_})
    if (p) glDeleteProgram(p);
  if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_);
  if (lineVao_) glDeleteVertexArrays(1, &lineVao_);
  if (lineVbo_) glDeleteBuffers(1, &lineVbo_);
}

bool SceneRenderer::init(std::string* error) {
  if (!(litProgram_ = program(kLitVs, kLitFs, error))) return false;
  if (!(shadowProgram_ = program(kShadowVs, kShadowFs, error))) return false;
  if (!(skyProgram_ = program(kSkyVs, kSkyFs, error))) return false;
  if (!(lineProgram_ = program(kLineVs, kLineFs, error))) return false;
  auto L = [&](const char* n) { return glGetUniformLocation(litProgram_, n); };
  lit_ = {L("uModel"), L("uNormal"), L("uViewProj"), L("uLightVP"), L("uColor"), L("uTiling"),
          L("uUnlit"), L("uSpec"), L("uTex"), L("uShadow"), L("uShadowTexel"), L("uSunDir"),
          L("uSunColor"), L("uSkyTop"), L("uSkyHorizon"), L("uSkyBottom"), L("uAmbient"),
          L("uFogColor"), L("uFog"), L("uTextured")};
  auto S = [&](const char* n) { return glGetUniformLocation(skyProgram_, n); };
  sky_ = {S("uRight"), S("uUp"), S("uForward"), S("uTan"), S("uTop"), S("uHorizon"), S("uBottom"),
          S("uSunDir"), S("uSunColor")};
  shadowMvp_ = glGetUniformLocation(shadowProgram_, "uMvp");
  lineViewProj_ = glGetUniformLocation(lineProgram_, "uViewProj");

  glGenTextures(1, &shadowTex_);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize_, shadowSize_, 0,
               GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
  GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) {
    if (error) *error = "the shadow map framebuffer is incomplete";
    return false;
  }
  glGenVertexArrays(1, &emptyVao_);
  glGenVertexArrays(1, &lineVao_);
  glGenBuffers(1, &lineVbo_);
  glBindVertexArray(lineVao_);
  glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float), (void*)(3 * sizeof(float)));
  glBindVertexArray(0);

  // Anisotropic filtering sharpens the ground at a slant; software GL pays dearly for it.
  std::string gpu = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  bool software = gpu.find("llvmpipe") != std::string::npos || gpu.find("softpipe") != std::string::npos;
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
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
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
  if (!data->vertices.empty()) {
    Vec3 lo = data->vertices[0].position, hi = lo;
    for (const MeshVertex& v : data->vertices) {
      lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
      hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
    }
    g.center = (lo + hi) * 0.5f;
    g.radius = (hi - lo).length() * 0.5f;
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
        mc = {d.renderer->mesh, d.renderer->params, &mesh(d.renderer->mesh, d.renderer->params)};
      }
      const GpuMesh& g = *mc.mesh;
      draws_.push_back({&g, Mat4::trs(pos, rot, scale), normalOf(rot, scale), &d.renderer->materials,
                        &d.renderer->mesh, d.renderer->castShadows});
      bound(draws_.back(), std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)}));
    } else if (d.wheelCollider && !hasVisual(i)) {
      // A physics wheel with no visual of its own gets a tyre that steers and spins.
      const WheelColliderData& w = *d.wheelCollider;
      float& spin = wheelSpin_[{&scene, i}];
      spin = std::fmod(spin + w.rpm * 6.0f * dt, 360.0f);
      Quat q = rot * Quat::angleAxis(w.steerAngle, Vec3::up()) * Quat::angleAxis(spin, Vec3::right());
      std::map<std::string, float> params{{"radius", w.radius}, {"width", w.radius * 0.65f}};
      const GpuMesh& g = mesh(kWheel, params);
      Vec3 at = pos + rot.rotate(w.center);
      draws_.push_back({&g, Mat4::trs(at, q, {1, 1, 1}), normalOf(q, {1, 1, 1}), nullptr, &kWheel, true});
      bound(draws_.back(), 1);
    }
  }
}

void SceneRenderer::drawShadows(const Mat4& lightVP) {
  // Only what lies in the sun's box can cast into the map.
  casters_.clear();
  auto box = frustumPlanes(lightVP);
  for (const Draw& d : draws_)
    if (d.shadows && sphereInside(box, d.center, d.radius)) casters_.push_back(&d);
  // An empty map stays empty: menus and UI scenes pay nothing for it.
  if (casters_.empty() && shadowEmpty_) return;
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, shadowSize_, shadowSize_);
  glClear(GL_DEPTH_BUFFER_BIT);
  shadowEmpty_ = casters_.empty();
  glUseProgram(shadowProgram_);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 3.0f);
  for (const Draw* dp : casters_) {
    const Draw& d = *dp;
    Mat4 mvp = lightVP * d.model;
    glUniformMatrix4fv(shadowMvp_, 1, GL_FALSE, mvp.m);
    glBindVertexArray(d.mesh->vao);
    glDrawElements(GL_TRIANGLES, GLsizei(d.mesh->triangles * 3), GL_UNSIGNED_INT, nullptr);
    ++stats_.drawCalls;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void SceneRenderer::bindMaterial(const MaterialData* m, int part, const std::string& meshName) {
  if (!m) m = &defaultMaterial(meshName, part);
  glUniform4f(lit_.color, m->color.r, m->color.g, m->color.b, m->color.a);
  glUniform1i(lit_.unlit, m->shader == "unlit" ? 1 : 0);
  glUniform1f(lit_.tiling, floatOr(*m, "tiling", 1));
  glUniform1f(lit_.specular, floatOr(*m, "gloss", m->texture.empty() ? 0.35f : 0.1f));
  // Plain colours skip the texture fetch; an unknown texture still draws white either way.
  bool textured = !m->texture.empty() && m->texture != "white";
  glUniform1i(lit_.textured, textured ? 1 : 0);
  if (textured) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture(m->texture));
  }
}

void SceneRenderer::drawScene(const Mat4& viewProj, const Mat4& lightVP, const SkyLook& sky, bool transparent) {
  glUseProgram(litProgram_);
  glUniformMatrix4fv(lit_.viewProj, 1, GL_FALSE, viewProj.m);
  glUniformMatrix4fv(lit_.lightVP, 1, GL_FALSE, lightVP.m);
  glUniform1i(lit_.tex, 0);
  glUniform1i(lit_.shadow, 1);
  glUniform1f(lit_.shadowTexel, 1.0f / shadowSize_);
  glUniform3f(lit_.sunDir, sky.towardSun.x, sky.towardSun.y, sky.towardSun.z);
  Color sc = sky.sunColor;
  float k = sky.sunIntensity;
  glUniform3f(lit_.sunColor, sc.r * k, sc.g * k, sc.b * k);
  setColor(lit_.skyTop, sky.top);
  setColor(lit_.skyHorizon, sky.horizon);
  setColor(lit_.skyBottom, sky.bottom);
  setColor(lit_.fogColor, sky.horizon);
  glUniform1f(lit_.ambient, sky.ambient);
  glUniform2f(lit_.fog, sky.fogStart, sky.fogEnd);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture("white"));
  // Opaque near to far so hidden surfaces fail the depth test before shading; blended far to near.
  size_t n = visible_.size();
  for (size_t i = 0; i < n; ++i) {
    const Draw& d = *visible_[transparent ? n - 1 - i : i];
    glUniformMatrix4fv(lit_.model, 1, GL_FALSE, d.model.m);
    glUniformMatrix4fv(lit_.normal, 1, GL_FALSE, d.normal.m);
    glBindVertexArray(d.mesh->vao);
    for (size_t p = 0; p < d.mesh->parts.size(); ++p) {
      const SubMesh& part = d.mesh->parts[p];
      if (!part.count) continue;
      const MaterialData* m = d.materials && p < d.materials->size() ? &(*d.materials)[p] : nullptr;
      float alpha = m ? m->color.a : 1;
      if ((alpha < 0.99f) != transparent) continue;
      bindMaterial(m, int(p), *d.meshName);
      glDrawElements(GL_TRIANGLES, GLsizei(part.count), GL_UNSIGNED_INT, (void*)(uintptr_t(part.first) * 4));
      ++stats_.drawCalls;
      stats_.triangles += int(part.count / 3);
    }
  }
}

void SceneRenderer::drawSky(Vec3 right, Vec3 up, Vec3 fwd, float tanX, float tanY, const SkyLook& sky) {
  glDepthMask(GL_FALSE);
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
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glDepthMask(GL_TRUE);
}

void SceneRenderer::render(const Scene& scene, int width, int height, const std::vector<DebugLine>& lines, float dt) {
  using Clock = std::chrono::steady_clock;
  auto t0 = Clock::now();
  stats_ = {};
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
    if (sphereInside(frustum, d.center, d.radius)) visible_.push_back(&d);
  }
  std::sort(visible_.begin(), visible_.end(), [](const Draw* a, const Draw* b) {
    return a->depth != b->depth ? a->depth < b->depth : a->order < b->order;
  });

  // The sun's shadow box follows the camera, snapped to whole texels so edges stay still.
  const float radius = 38;
  Vec3 ls = sky.towardSun, lf = -ls;
  Vec3 lup = std::abs(lf.y) > 0.95f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
  Vec3 lr = cross(lup, lf).normalized();
  Vec3 lu = cross(lf, lr).normalized();
  Vec3 focusWorld = camPos + fwd * (radius * 0.6f);
  float texel = 2 * radius / shadowSize_;
  float a = std::round(dot(focusWorld, lr) / texel) * texel, b = std::round(dot(focusWorld, lu) / texel) * texel;
  float c = dot(focusWorld, lf);
  Vec3 snapped = lr * a + lu * b + lf * c;
  Vec3 focus = snapped - camPos;
  Mat4 lightView = Mat4::view(focus - lf * 150.0f, lr, lu, lf);
  Mat4 lightVP = Mat4::ortho(-radius, radius, -radius, radius, 1, 300) * lightView;

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  drawShadows(lightVP);
  auto t1 = Clock::now();

  glViewport(0, 0, width, height);
  glClearColor(sky.horizon.r, sky.horizon.g, sky.horizon.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  drawScene(viewProj, lightVP, sky, false);
  // Sky after the opaque scene: a full-screen triangle at the far plane fills only what is left.
  float ty = std::tan(cam.fov * kDegToRad / 2);
  drawSky(right, up, fwd, ty * aspect, ty, sky);

  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  drawScene(viewProj, lightVP, sky, true);
  glDepthMask(GL_TRUE);

  if (!lines.empty()) {
    std::vector<float> v;
    v.reserve(lines.size() * 14);
    for (const DebugLine& l : lines)
      for (Vec3 p : {l.from - camPos, l.to - camPos})
        v.insert(v.end(), {p.x, p.y, p.z, l.color.r, l.color.g, l.color.b, l.color.a});
    glDisable(GL_DEPTH_TEST);
    glUseProgram(lineProgram_);
    glUniformMatrix4fv(lineViewProj_, 1, GL_FALSE, viewProj.m);
    glBindVertexArray(lineVao_);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * 4), v.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_LINES, 0, GLsizei(lines.size() * 2));
    glEnable(GL_DEPTH_TEST);
  }
  glBindVertexArray(0);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  auto t2 = Clock::now();
  stats_.shadowMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
  stats_.sceneMs = std::chrono::duration<double, std::milli>(t2 - t1).count();
}

}  // namespace pk::engine

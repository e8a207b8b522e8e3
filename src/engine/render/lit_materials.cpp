/*
 * Draws surfaces with variants of one lit shader, each a mask of feature bits compiled when first
 * needed. init comes first, and beginFrame stores the frame's light. bind then picks a variant
 * from the material and shadow bits, makes it current and returns it for place and widen. Uniform
 * values live in their program, so each variant remembers the material and frame it was last
 * given, and unchanged values are not sent again.
 */
#include "engine/render/lit_materials.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/render/gl.h"
#include "engine/render/textures.h"

namespace pk::engine {

namespace {

void setColor(int loc, Color c) { glUniform3f(loc, c.r, c.g, c.b); }

// Colours of the material slots a renderer leaves out.
MaterialData makeDefaultMaterial(const std::string& mesh, int part) {
  MaterialData m;
  if (mesh == "carBody" && part >= 5) {
    // Parts 5 and 6 become wheel parts 0 and 1.
    return makeDefaultMaterial("wheel", part - 5);  // a parked car's own tyres and rims
  } else if (mesh == "carBody") {
    static const Color c[] = {{0.8f, 0.1f, 0.1f, 1}, {0.08f, 0.1f, 0.13f, 1}, {0.07f, 0.07f, 0.08f, 1},
                              {1, 0.97f, 0.86f, 1}, {0.8f, 0.05f, 0.04f, 1}};
    m.color = c[std::clamp(part, 0, 4)];
    // The lamps are unlit, so variantOf gives them neither shadows nor gloss.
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
  // A part out of range takes the nearest slot's material instead of reading past the list.
  if (mesh == "carBody") return car[size_t(std::clamp(part, 0, 6))];
  if (mesh == "wheel") return wheel[part == 0 ? 0 : 1];
  return plain;
}

}  // namespace

const MaterialData& partMaterial(const std::string& mesh, int part) { return defaultMaterial(mesh, part); }

LitMaterials::~LitMaterials() {
  // Deleting GL objects needs the context they were made in to be still current.
  for (auto& [_, t] : textureIds_) glDeleteTextures(1, &t);
  for (const Program& l : lit_)
    if (l.id) glDeleteProgram(l.id);
}

bool LitMaterials::init(std::string* error) {
  // Variant 0 is built up front because bind falls back to it when another variant fails; without
  // it nothing could be drawn.
  if (!program(0, error)) return false;
  // Anisotropic filtering sharpens the ground at a slant; software GL pays dearly for it, and
  // for blending two mip levels (a tenth of a frame), so it reads the nearer one.
  std::string gpu = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  bool software = gpu.find("llvmpipe") != std::string::npos || gpu.find("softpipe") != std::string::npos;
  minFilter_ = software ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
  int n = 0;
  // On software GL n stays 0, so the loop is skipped and anisotropy keeps its initial value.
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

// Returns the program for a mask, building it on first use, or null if the build fails. A build
// leaves the new program current.
const LitMaterials::Program* LitMaterials::program(int v, std::string* error) {
  Program& l = lit_[v];
  if (l.id) return &l;
  std::string defines;
  for (auto [bit, name] : {std::pair{kTextured, "TEXTURED"}, {kUnlit, "UNLIT"}, {kGlossy, "GLOSSY"},
                           {kStaticShadow, "STATIC_SHADOW"}, {kMovingShadow, "MOVING_SHADOW"}, {kWiden, "WIDEN"}})
    if (v & bit) defines += std::string("#define ") + name + "\n";
  unsigned p = shaders_.build("lit.vert", "lit.frag", error, defines);
  if (!p) return nullptr;
  auto L = [&](const char* n) { return glGetUniformLocation(p, n); };
  // The lookups must stay in the order of Program's members. A uniform the variant does not use
  // gets location -1, which GL ignores when set, so most setters need not ask which features are
  // on.
  l = {p, L("uModel"), L("uNormal"), L("uViewProj"), L("uStaticVP"), L("uMovingVP"), L("uColor"),
       L("uTiling"), L("uSpec"), L("uTex"), L("uStaticShadow"), L("uMovingShadow"),
       L("uSunDir"), L("uSunColor"), L("uSkyTop"), L("uSkyHorizon"), L("uSkyBottom"), L("uAmbient"),
       L("uFogColor"), L("uFog"), L("uShadowTexel"), L("uHalf"), L("uViewport"), L("uWiden")};
  glUseProgram(p);
  // Samplers keep their texture unit for the program's life: the material's texture on 0, the
  // static shadow map on 1 and the moving one on 2.
  glUniform1i(l.tex, 0);
  glUniform1i(l.staticShadow, 1);
  glUniform1i(l.movingShadow, 2);
  return &l;
}

unsigned LitMaterials::texture(const std::string& name) {
  auto it = textureIds_.find(name);
  if (it != textureIds_.end()) return it->second;
  // Generated textures win over a PNG of the same name, and an empty name means white.
  std::optional<Pixels> px = generateTexture(name.empty() ? "white" : name);
  if (!px) {
    std::string why;
    px = loadPng(textures_ / (name + ".png"), &why);
    if (!px) {
      Log::write("texture \"" + name + "\" is neither generated nor a readable PNG (" + why + "); drawing white");
      px = generateTexture("white");
    }
  }
  unsigned t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, px->width, px->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, px->rgba.data());
  // Both minifying filters read mip levels, so the texture would be incomplete without this chain.
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  if (anisotropy_ > 1) glTexParameterf(GL_TEXTURE_2D, 0x84FE /* TEXTURE_MAX_ANISOTROPY */, anisotropy_);
  // Stored under the name asked for, even when white stood in, so a missing file is looked for and
  // logged once.
  textureIds_[name] = t;
  return t;
}

// Without a gloss of its own, a textured material counts as duller than a plain one.
float LitMaterials::glossOf(const MaterialData& m) { return floatOr(m, "gloss", m.texture.empty() ? 0.35f : 0.1f); }

int LitMaterials::variantOf(const MaterialData& m, int shadowBits) {
  // Plain colours skip the texture fetch; an unknown texture still draws white either way.
  int v = !m.texture.empty() && m.texture != "white" ? kTextured : 0;
  // Unlit materials drop the shadow bits and gloss. One with minPixels 2 and no texture gives
  // kUnlit | kWiden.
  if (m.shader == "unlit") return v | kUnlit | (floatOr(m, "minPixels", 0) > 0 ? kWiden : 0);
  return v | shadowBits | (glossOf(m) >= kGlossyFrom ? kGlossy : 0);
}

// Makes the material's program current and sends what changed. The caller passes the variant now
// in use as current and keeps the returned one, which may differ from what the material asked for.
int LitMaterials::bind(const MaterialData* m, int part, const std::string& mesh, int shadowBits, int current, bool floor) {
  if (!m) m = &defaultMaterial(mesh, part);
  // A floor draw keeps only the unlit bit, so texture, gloss, shadows and widening are all left
  // out.
  int v = floor ? variantOf(*m, 0) & kUnlit : variantOf(*m, shadowBits);
  const Program* l = program(v, nullptr);
  if (!l) {  // a variant the driver refused: the plainest one still draws
    v = 0;
    l = &lit_[v];
  }
  if (v != current) {
    glUseProgram(l->id);
    // Frame values are sent at a variant's first use in a frame, and only on a switch. A frame's
    // first bind must therefore not pass the last frame's variant as current.
    if (l->frame != frame_) setFrameUniforms(lit_[v]);
  }
  // A texture with its own colours is drawn untinted, but the material's alpha still counts.
  Color c = (v & kTextured) && keepsOwnColours(m->texture) ? Color{1, 1, 1, m->color.a} : m->color;
  const float look[6] = {c.r, c.g, c.b, c.a, floatOr(*m, "tiling", 1), glossOf(*m)};
  Program& set = lit_[v];
  // The six values are compared with the last ones sent to this variant; another variant's
  // uniforms say nothing about this one.
  if (!set.materialSet || !std::equal(look, look + 6, set.material)) {
    glUniform4f(l->color, c.r, c.g, c.b, c.a);
    glUniform1f(l->tiling, look[4]);
    glUniform1f(l->specular, look[5]);
    std::copy(look, look + 6, set.material);
    set.materialSet = true;
  }
  // Border and minimum size are not among the remembered values, so they are sent each time.
  if (v & kWiden) glUniform2f(l->widen, floatOr(*m, "border", 0.25f), floatOr(*m, "minPixels", 0));
  if (v & kTextured) {
    unsigned t = texture(m->texture);
    // The texture unit is shared by all programs, so one remembered name serves every variant.
    if (t != bound_) {
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, t);
      bound_ = t;
    }
  }
  return v;
}

void LitMaterials::setFrameUniforms(Program& l) {
  const FrameLight& f = light_;
  const SkyLook& sky = f.sky;
  Color sc = sky.sunColor;
  float k = sky.sunIntensity;
  l.frame = frame_;
  glUniformMatrix4fv(l.viewProj, 1, GL_FALSE, f.viewProj.m);
  glUniformMatrix4fv(l.staticVP, 1, GL_FALSE, f.staticVP.m);
  glUniformMatrix4fv(l.movingVP, 1, GL_FALSE, f.movingVP.m);
  glUniform3f(l.sunDir, sky.towardSun.x, sky.towardSun.y, sky.towardSun.z);
  // Intensity is multiplied in here, so the shader receives a single colour for the sun.
  glUniform3f(l.sunColor, sc.r * k, sc.g * k, sc.b * k);
  setColor(l.skyTop, sky.top);
  setColor(l.skyHorizon, sky.horizon);
  setColor(l.skyBottom, sky.bottom);
  // Fog takes the horizon's colour, so distant surfaces fade into the sky behind them.
  setColor(l.fogColor, sky.horizon);
  glUniform1f(l.ambient, sky.ambient);
  glUniform2f(l.fog, sky.fogStart, sky.fogEnd);
  glUniform2f(l.shadowTexel, f.staticTexel, f.movingTexel);
  glUniform2f(l.viewport, float(f.width), float(f.height));
}

void LitMaterials::beginFrame(const FrameLight& light) {
  light_ = light;
  // A new number makes the stamps of all variants stale at once, without visiting them.
  ++frame_;
}

// glUniform acts on the current program, so v must be what the latest bind returned.
void LitMaterials::place(int v, const Mat4& model, const Mat4& normal) {
  glUniformMatrix4fv(lit_[v].model, 1, GL_FALSE, model.m);
  glUniformMatrix4fv(lit_[v].normal, 1, GL_FALSE, normal.m);
}

void LitMaterials::widen(int v, Vec2 half) { glUniform2f(lit_[v].half, half.x, half.y); }

}  // namespace pk::engine

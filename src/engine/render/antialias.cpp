#include "engine/render/antialias.h"

#include "engine/render/gl.h"
#include "engine/render/gl_build.h"

namespace pk::engine {

namespace {

// One triangle over the screen, from the vertex number alone.
const char* kVs = R"(
out vec2 vUv;
void main() {
  vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
  vUv = p * 0.5 + 0.5;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";
// Four diagonal neighbours, read whole (no filtering), give the edge's direction; two filtered
// taps along it make the pixel. Software GL pays mostly per texture read, so there are six.
const char* kFs = R"(
precision mediump float;
in vec2 vUv;
uniform sampler2D uTex;
uniform vec2 uTexel;
out vec4 fragColor;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
  // Drawn at the texture's own size: the pixel is the texel.
  ivec2 p = ivec2(gl_FragCoord.xy), top = textureSize(uTex, 0) - 1;
  float lNW = luma(texelFetch(uTex, clamp(p + ivec2(-1, -1), ivec2(0), top), 0).rgb);
  float lNE = luma(texelFetch(uTex, clamp(p + ivec2(1, -1), ivec2(0), top), 0).rgb);
  float lSW = luma(texelFetch(uTex, clamp(p + ivec2(-1, 1), ivec2(0), top), 0).rgb);
  float lSE = luma(texelFetch(uTex, clamp(p + ivec2(1, 1), ivec2(0), top), 0).rgb);
  vec2 dir = vec2((lSW + lSE) - (lNW + lNE), (lNW + lSW) - (lNE + lSE));
  float reduce = max((lNW + lNE + lSW + lSE) * (0.25 / 8.0), 1.0 / 128.0);
  dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), -8.0, 8.0) * uTexel;
  vec3 a = 0.5 * (texture(uTex, vUv - dir * (1.0 / 6.0)).rgb + texture(uTex, vUv + dir * (1.0 / 6.0)).rgb);
  fragColor = vec4(a, 1.0);
}
)";
}  // namespace

AntiAlias::~AntiAlias() {
  if (program_) glDeleteProgram(program_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
}

bool AntiAlias::init() {
  program_ = buildProgram(kVs, kFs);
  if (!program_) return false;
  texel_ = glGetUniformLocation(program_, "uTexel");
  glUseProgram(program_);
  glUniform1i(glGetUniformLocation(program_, "uTex"), 0);
  glGenVertexArrays(1, &vao_);
  return true;
}

void AntiAlias::draw(unsigned tex, int width, int height) {
  glUseProgram(program_);
  glUniform2f(texel_, 1.0f / float(width), 1.0f / float(height));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, tex);
  glBindVertexArray(vao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
}

}  // namespace pk::engine

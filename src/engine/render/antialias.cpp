/*
 * Filters one texture in a single shader pass. init must succeed before draw, which needs non-zero
 * sizes for its texel division and leaves the target and viewport to the caller.
 */
#include "engine/render/antialias.h"

#include "engine/render/gl.h"
#include "engine/render/shaders.h"

namespace pk::engine {

AntiAlias::~AntiAlias() {
  if (program_) glDeleteProgram(program_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
}

bool AntiAlias::init(ShaderLibrary& shaders, std::string* error) {
  program_ = shaders.build("antialias.vert", "antialias.frag", error);
  if (!program_) return false;
  texel_ = glGetUniformLocation(program_, "uTexel");
  glUseProgram(program_);
  // Fixed once here: draw binds its texture to the same unit 0.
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

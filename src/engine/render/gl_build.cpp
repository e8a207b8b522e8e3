/*
 * Turns shader text into linked GL programs and lays out vertex arrays of packed floats.
 * buildProgram compiles the vertex stage, then the fragment stage, and links them; a failure at
 * any step deletes what was made so far and returns 0, so callers only test the result.
 */
#include "engine/render/gl_build.h"

#include "engine/render/gl.h"

namespace pk::engine {

namespace {

unsigned compile(GLenum type, const char* body, const char* defines, std::string* error) {
  unsigned s = glCreateShader(type);
  // The version line must come first in GLSL, so the defines go between it and the body.
  const char* src[3] = {kGlslVersion, defines, body};
  glShaderSource(s, 3, src, nullptr);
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

}  // namespace

const char* const kVertexColorFs = R"(
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

unsigned buildProgram(const char* vs, const char* fs, std::string* error, const char* defines,
                      std::initializer_list<AttributeLocation> attributes) {
  unsigned v = compile(GL_VERTEX_SHADER, vs, defines, error);
  if (!v) return 0;
  unsigned f = compile(GL_FRAGMENT_SHADER, fs, defines, error);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  unsigned p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  // Locations bound by name take effect only at the next link, so this must precede glLinkProgram.
  for (const AttributeLocation& a : attributes) glBindAttribLocation(p, a.location, a.name);
  glLinkProgram(p);
  // Attached shaders are only marked for deletion here; GL frees them along with the program.
  glDeleteShader(v);
  glDeleteShader(f);
  int ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    if (error) *error = std::string("shader link: ") + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

unsigned floatVertexArray(unsigned* vbo, std::initializer_list<int> sizes) {
  int stride = 0;
  for (int n : sizes) stride += n;
  unsigned vao = 0;
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, vbo);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, *vbo);
  unsigned index = 0;
  size_t offset = 0;
  for (int n : sizes) {
    glEnableVertexAttribArray(index);
    // Sizes {3, 2} give a stride of 20 bytes, with input 1 starting at byte 12.
    glVertexAttribPointer(index++, n, GL_FLOAT, GL_FALSE, GLsizei(stride * sizeof(float)), (void*)offset);
    offset += size_t(n) * sizeof(float);
  }
  return vao;
}

}  // namespace pk::engine

#include "engine/app/ui_solid_fill.h"

#include <imgui.h>

#include <string>

#include "engine/core/log.h"
#include "engine/render/gl.h"

namespace pk::engine {

namespace {

const char* kVs = R"(
uniform mat4 ProjMtx;
in vec2 Position;
in vec4 Color;
out vec4 vColor;
void main() { vColor = Color; gl_Position = ProjMtx * vec4(Position, 0.0, 1.0); }
)";
const char* kFs = R"(
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

unsigned shader(unsigned type, const char* body) {
  unsigned s = glCreateShader(type);
  const char* src[2] = {kGlslVersion, body};
  glShaderSource(s, 2, src, nullptr);
  glCompileShader(s);
  int ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

void UiSolidFill::release() {
  if (program_) glDeleteProgram(program_);
  program_ = 0;
  tried_ = false;
}

void UiSolidFill::build(unsigned imguiProgram) {
  tried_ = true;
  unsigned v = shader(GL_VERTEX_SHADER, kVs), f = shader(GL_FRAGMENT_SHADER, kFs);
  unsigned p = v && f ? glCreateProgram() : 0;
  if (p) {
    glAttachShader(p, v);
    glAttachShader(p, f);
    // The same vertex layout as ImGui's program: its buffers stay bound as they are.
    int pos = glGetAttribLocation(imguiProgram, "Position"), col = glGetAttribLocation(imguiProgram, "Color");
    if (pos >= 0 && col >= 0) {
      glBindAttribLocation(p, unsigned(pos), "Position");
      glBindAttribLocation(p, unsigned(col), "Color");
      glLinkProgram(p);
    }
    int ok = 0;
    if (pos >= 0 && col >= 0) glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
      glDeleteProgram(p);
      p = 0;
    }
  }
  if (v) glDeleteShader(v);
  if (f) glDeleteShader(f);
  if (!p) {
    Log::write("ui: the untextured fill program did not build; fills keep ImGui's shader");
    return;
  }
  program_ = p;
  proj_ = glGetUniformLocation(p, "ProjMtx");
}

void UiSolidFill::use(const ImDrawList*, const ImDrawCmd* cmd) {
  auto* self = static_cast<UiSolidFill*>(cmd->UserCallbackData);
  if (!self->tried_) {
    int current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);  // ImGui's, bound for this draw
    self->build(unsigned(current));
  }
  if (!self->program_) return;
  // ImGui's own orthographic projection over its display rectangle.
  const ImDrawData* d = ImGui::GetDrawData();
  float l = d->DisplayPos.x, r = l + d->DisplaySize.x, t = d->DisplayPos.y, b = t + d->DisplaySize.y;
  const float m[16] = {2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, -1, 0, (r + l) / (l - r), (t + b) / (b - t), 0, 1};
  glUseProgram(self->program_);
  glUniformMatrix4fv(self->proj_, 1, GL_FALSE, m);
}

}  // namespace pk::engine

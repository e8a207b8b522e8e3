/*
 * Swaps ImGui's shader for one without texture coordinates, from inside a draw-list callback. The
 * first use builds it with attribute locations read from the program then bound, so ImGui's must
 * be current; later calls bind it and upload the projection. After release, the next use builds
 * again.
 */
#include "engine/app/ui_solid_fill.h"

#include <imgui.h>

#include "engine/core/log.h"
#include "engine/render/gl.h"
#include "engine/render/gl_build.h"

namespace pk::engine {

namespace {

const char* kVs = R"(
uniform mat4 ProjMtx;
in vec2 Position;
in vec4 Color;
out vec4 vColor;
void main() { vColor = Color; gl_Position = ProjMtx * vec4(Position, 0.0, 1.0); }
)";

}  // namespace

void UiSolidFill::release() {
  if (program_) glDeleteProgram(program_);
  program_ = 0;
  tried_ = false;
}

void UiSolidFill::build(unsigned imguiProgram) {
  // Set before the outcome is known, so a failed build is logged once, not retried at every fill.
  tried_ = true;
  // The same vertex layout as ImGui's program: its buffers stay bound as they are.
  int pos = glGetAttribLocation(imguiProgram, "Position"), col = glGetAttribLocation(imguiProgram, "Color");
  // A location of -1 means the attribute is absent; p is then 0, as for a failed build.
  unsigned p = pos >= 0 && col >= 0
                   ? buildProgram(kVs, kVertexColorFs, nullptr, "", {{"Position", unsigned(pos)}, {"Color", unsigned(col)}})
                   : 0;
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
  // Screen y grows downward, clip y upward: at 1280x720 from the origin, y=0 gives 1 and y=720
  // gives -2+1=-1.
  float l = d->DisplayPos.x, r = l + d->DisplaySize.x, t = d->DisplayPos.y, b = t + d->DisplaySize.y;
  const float m[16] = {2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, -1, 0, (r + l) / (l - r), (t + b) / (b - t), 0, 1};
  glUseProgram(self->program_);
  glUniformMatrix4fv(self->proj_, 1, GL_FALSE, m);
}

}  // namespace pk::engine

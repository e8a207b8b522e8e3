#pragma once
// ImGui's fills (panels, buttons and their anti-aliased edges) drawn without a texture fetch:
// they sample only the atlas's white texel, and software GL pays for every lookup.
struct ImDrawList;
struct ImDrawCmd;

namespace pk::engine {

class UiSolidFill {
 public:
  ~UiSolidFill() { release(); }
  // Deletes the program; call while the GL context is current.
  void release();
  // An ImDrawCallback (data: this): later commands draw with the untextured program until
  // ImDrawCallback_ResetRenderState. Keeps ImGui's own shader if the program cannot be built.
  static void use(const ImDrawList* list, const ImDrawCmd* cmd);

 private:
  void build(unsigned imguiProgram);
  unsigned program_ = 0;
  int proj_ = -1;
  bool tried_ = false;
};

}  // namespace pk::engine

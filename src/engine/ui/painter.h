#pragma once
// Paints a UI draw list with Dear ImGui's draw lists (anti-aliased polygons, DejaVu text).
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/draw_list.h"

struct ImDrawList;
struct ImDrawCmd;
struct ImFont;
struct ImVec2;

namespace pk::engine {

class UiPainter {
 public:
  // Adds the DejaVu faces to ImGui's font atlas; call after ImGui::CreateContext and
  // before the first frame. False (and a reason) when the font file is missing.
  bool loadFonts(std::string* error);
  // `texture` gives the GL texture of a name.
  void paint(const UiDrawList& list, ImDrawList* out, const std::function<unsigned(const std::string&)>& texture) const;
  // An ImDrawCallback that switches ImGui to an untextured program: untextured polygons are
  // drawn after it, text and images after ImGui's own state is restored.
  using Callback = void (*)(const ImDrawList*, const ImDrawCmd*);
  void setSolidFill(Callback use, void* data) {
    solid_ = use;
    solidData_ = data;
  }

 private:
  ImFont* fontFor(float pixels) const;
  std::vector<std::pair<float, ImFont*>> fonts_;  // baked size, font; ascending
  mutable std::vector<ImVec2> points_;             // reused between paints
  Callback solid_ = nullptr;
  void* solidData_ = nullptr;
};

}  // namespace pk::engine

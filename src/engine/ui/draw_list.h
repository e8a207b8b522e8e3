#pragma once
// What the UI looks like this frame, as flat drawing items: convex polygons (plain or
// textured) and text runs, back to front. Built without GL so it can be tested; the
// painter turns it into GPU work.
#include <map>
#include <string>
#include <vector>

#include "engine/core/ui.h"

namespace pk::engine {

struct UiPoly {
  std::vector<Vec2> points;  // convex, screen pixels
  std::vector<Vec2> uvs;     // one per point when textured
  Color color;
  std::string texture;       // empty: plain colour
};

struct UiText {
  ScreenRect box;  // the label's rectangle
  std::string text;
  float size = 0;  // pixels
  Color color;
  int align = 0;   // -1 left, 0 centre, 1 right
};

struct UiItem {
  enum Kind { Poly, Text } kind = Poly;
  uint32_t object = kNoObject;  // the scene object it comes from, if any
  UiPoly poly;
  UiText text;
};

using UiDrawList = std::vector<UiItem>;

// Convex pieces of an image of the given shape in its rectangle, cut to its fill and turned
// by `degrees` (clockwise) about the rectangle's centre. Empty shape: a (rounded) rectangle.
std::vector<UiPoly> imagePolys(const std::string& shape, const ScreenRect& r, Color color,
                               float cornerRadiusPx, FillMethod fill, float amount, float degrees,
                               const std::string& texture = {});
// Every visible element of the scene's canvases; `rotations` turns images (steering wheel).
UiDrawList buildUiDrawList(const Scene& scene, const UiLayout& layout,
                           const std::map<uint32_t, float>& rotations = {});
// The same into `list`, reusing its items' storage: a steady UI allocates nothing.
void buildUiDrawList(const Scene& scene, const UiLayout& layout, const std::map<uint32_t, float>& rotations,
                     UiDrawList& list);
// A strip at the foot of the screen with one line for the player, over everything else
// (progress cannot be saved). Nothing when the text is empty.
void appendNotice(UiDrawList& list, const std::string& text, float screenW, float screenH);
// Draws the steering wheel's rectangle as two arrow buttons, its left and right halves, in
// place of the wheel's own items; `held` (-1 left, 1 right, 0 none) lights one.
void drawSteerButtons(UiDrawList& list, uint32_t wheel, const ScreenRect& r, int held);
// A frame around the focused button, `px` thick, drawn over everything so far.
void drawFocusFrame(UiDrawList& list, const ScreenRect& r, float px);
// The image shapes imagePolys draws.
const std::vector<std::string>& imageShapes();
// Area of a polygon (for tests and fill checks).
float polyArea(const std::vector<Vec2>& pts);

}  // namespace pk::engine

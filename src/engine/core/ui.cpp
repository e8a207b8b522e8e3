/*
 * Places UI elements on screen, orders them for drawing and finds what a tap lands on. Rectangles
 * are computed afresh from the scene and the stored screen size, so nothing here goes stale when
 * an object moves. Hit testing walks the drawing order backwards, and the element it finds can
 * then be traced up to its button.
 */
#include "engine/core/ui.h"

#include <algorithm>
#include <cmath>

namespace pk::engine {

float UiLayout::scale() const {
  float sw = width_ / kRefWidth, sh = height_ / kRefHeight;
  // On a 1080x1080 screen the average gives 0.75, but 1080 / 1600 = 0.675 is smaller and wins.
  return std::min({std::sqrt(sw * sh), width_ / kMinRefWidth, height_ / kMinRefHeight});
}

// Recurses up to the nearest canvas, which fills the screen even when nested or carrying a rect of
// its own.
std::optional<ScreenRect> UiLayout::rectOf(const Scene& scene, uint32_t object) const {
  const ObjectData& d = scene.data(object);
  if (d.canvas) return ScreenRect{0, 0, width_, height_};
  if (d.parent == kNoObject) return std::nullopt;  // not under a canvas
  auto parent = rectOf(scene, d.parent);
  if (!parent) return std::nullopt;
  if (!d.rect) return parent;  // a plain group fills its parent
  const RectData& r = *d.rect;
  float s = scale();
  float x0 = parent->x + r.anchorMin.x * parent->w, x1 = parent->x + r.anchorMax.x * parent->w;
  float y0 = parent->y + r.anchorMin.y * parent->h, y1 = parent->y + r.anchorMax.y * parent->h;
  // Size adds to the anchors' span: anchors 0 to 1 in a 1920 wide parent with size -40 at scale 1
  // give 1880, and a centred pivot leaves 20 each side.
  float w = (x1 - x0) + r.size.x * s, h = (y1 - y0) + r.size.y * s;
  float px = x0 + (x1 - x0) * r.pivot.x + r.pos.x * s;
  float py = y0 + (y1 - y0) * r.pivot.y + r.pos.y * s;
  return ScreenRect{px - w * r.pivot.x, py - h * r.pivot.y, w, h};
}

std::vector<uint32_t> UiLayout::drawOrder(const Scene& scene) const {
  std::vector<uint32_t> out;
  drawOrder(scene, out);
  return out;
}

void UiLayout::drawOrder(const Scene& scene, std::vector<uint32_t>& out) const {
  // Canvases by sort order (stable), each canvas's elements parents first; the lists are
  // reused so a frame's drawing allocates nothing.
  static thread_local std::vector<uint32_t> canvases, stack;
  canvases.clear();
  out.clear();
  for (uint32_t i : scene.hierarchyOrder())
    if (scene.data(i).canvas) canvases.push_back(i);
  std::stable_sort(canvases.begin(), canvases.end(), [&](uint32_t a, uint32_t b) {
    return scene.data(a).canvas->sortOrder < scene.data(b).canvas->sortOrder;
  });
  for (uint32_t c : canvases) {
    stack.assign(1, c);
    while (!stack.empty()) {
      uint32_t i = stack.back();
      stack.pop_back();
      const ObjectData& d = scene.data(i);
      if (!d.alive) continue;
      if (i != c && d.canvas) continue;  // a nested canvas draws in its own turn
      out.push_back(i);
      // Pushed in reverse so the first child pops first, and later siblings draw over earlier
      // ones.
      for (auto it = d.children.rbegin(); it != d.children.rend(); ++it) stack.push_back(*it);
    }
  }
}

std::optional<uint32_t> UiLayout::hit(const Scene& scene, Vec2 p) const {
  auto order = drawOrder(scene);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    uint32_t i = *it;
    const ObjectData& d = scene.data(i);
    bool target = (d.image && d.image->enabled && d.image->raycastTarget) ||
                  (d.label && d.label->enabled && d.label->raycastTarget);
    // The drawing order keeps inactive objects, so activity has to be checked here.
    if (!target || !scene.activeInHierarchy(i)) continue;
    auto r = rectOf(scene, i);
    if (r && r->contains(p)) return i;
  }
  return std::nullopt;
}

std::optional<uint32_t> UiLayout::buttonFor(const Scene& scene, uint32_t element) const {
  // The climb passes through canvases and ends after the root object.
  for (uint32_t i = element; i != kNoObject; i = scene.data(i).parent)
    if (scene.data(i).button) return i;
  return std::nullopt;
}

}  // namespace pk::engine

#pragma once
// UI layout and tap routing: rectangles anchored in their parents, laid out for a
// 1920x1080 landscape reference and scaled to the screen; the topmost element that
// takes taps under a point gets the tap.
#include <optional>
#include <vector>

#include "engine/core/scene.h"

namespace pk::engine {

struct ScreenRect {
  float x = 0, y = 0, w = 0, h = 0;  // screen pixels, y down
  bool contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
  Vec2 center() const { return {x + w / 2, y + h / 2}; }
};

class UiLayout {
 public:
  static constexpr float kRefWidth = 1920, kRefHeight = 1080;
  // The least of the reference a screen shows, across and down: a narrow window or a very
  // wide phone shrinks the UI to keep the layout whole rather than cut its sides off.
  static constexpr float kMinRefWidth = 1600, kMinRefHeight = 940;

  void setScreen(float width, float height) {
    width_ = width;
    height_ = height;
  }
  float width() const { return width_; }
  float height() const { return height_; }
  // Reference pixels to screen pixels: match width and height halfway (log average), within
  // the least reference above.
  float scale() const;

  // The screen rectangle of an object with a rect (canvas roots fill the screen).
  std::optional<ScreenRect> rectOf(const Scene& scene, uint32_t object) const;
  // UI elements in drawing order: back to front.
  std::vector<uint32_t> drawOrder(const Scene& scene) const;
  void drawOrder(const Scene& scene, std::vector<uint32_t>& out) const;  // the same into out
  // The topmost active element that takes taps under the point, if any.
  std::optional<uint32_t> hit(const Scene& scene, Vec2 point) const;
  // The button a tap on that element presses: itself or its nearest ancestor with one.
  std::optional<uint32_t> buttonFor(const Scene& scene, uint32_t element) const;

 private:
  float width_ = kRefWidth, height_ = kRefHeight;
};

}  // namespace pk::engine

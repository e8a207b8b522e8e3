#pragma once
// The 3D view's resolution scale: fixed by PARKING_RENDER_SCALE or a setting, else lowered
// while frames run over budget and raised again when there is time to spare.
namespace pk::engine {

class RenderScale {
 public:
  static constexpr float kMin = 0.5f, kStep = 0.1f;
  static constexpr float kBudgetMs = 16.7f;

  // Fixes the scale (kept within kMin..1); 0 or less lets it adapt again.
  void setFixed(float scale);
  // Reads an environment value: a number in (0, 1] fixes the scale; anything else, false.
  bool readEnvironment(const char* value);
  // Takes one frame's time in milliseconds; the scale for the next frame.
  float update(float frameMs);
  float scale() const { return scale_; }
  bool fixed() const { return fixed_; }

 private:
  float scale_ = 1, average_ = 0;
  bool fixed_ = false;
  int over_ = 0, under_ = 0;
};

// The window's scale, for a settings screen to fix or free.
RenderScale& renderScale();

}  // namespace pk::engine

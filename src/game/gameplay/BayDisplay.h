#pragma once
// What the bay shows of the player's standing: each corner's stretch of line lights while
// its zone is held, the lines turn green while the meter fills, and a bar over the bay's far
// end shows the meter as the HUD does.
#include <array>
#include <vector>

#include "platform/behaviour.h"

namespace pk {

class BayDisplay : public Behaviour {
 public:
  void start() override;
  void update() override;

  static constexpr Color kPaint{0.914f, 0.914f, 0.886f, 1};  // the white of the lines
  static constexpr Color kHeld{1.0f, 0.8f, 0.12f, 1};        // a corner whose zone holds
  static constexpr Color kLit{0.36f, 1.0f, 0.48f, 1};        // all of the lines while the meter fills

 private:
  void paint(std::vector<Renderer>& parts, Color c);

  std::array<std::vector<Renderer>, 4> corners_;  // zones 0..3: front left, front right, rear left, rear right
  std::vector<Renderer> lines_;
  SceneObject meter_, fill_;
  Image hudMeter_;
  std::array<int, 4> shownCorner_{};
  int shownLines_ = -1;
  float shownFill_ = -1;
};

}  // namespace pk

#pragma once
// Keyboard and gamepad use of the on-screen buttons: a focus that arrows move along a row of
// buttons and from row to row, Enter presses, and the pause key that presses the scene's pause or resume
// button. Only buttons a tap could reach count, so a panel over the menu keeps the focus in it.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/scene.h"
#include "engine/core/ui.h"

namespace pk::engine {

enum class MenuKey;

class MenuFocus {
 public:
  // Acts on one key; false when the key meant nothing here. While the driving controls are
  // on screen, arrows and Enter drive instead and are left alone.
  bool key(Scene& scene, const UiLayout& layout, MenuKey key);
  // The focused button while the focus is shown (after a menu key) and can still be pressed.
  std::optional<uint32_t> shown(const Scene& scene, const UiLayout& layout) const;
  // A pointer was used: the focus hides until the next menu key.
  void hide() { visible_ = false; }

  // Buttons that a tap at their centre would press, in hierarchy order.
  static std::vector<uint32_t> reachable(const Scene& scene, const UiLayout& layout);
  static bool drivingControlsShown(const Scene& scene);

 private:
  // Where the keys start among these: the button marked defaultFocus, else the first.
  static uint32_t first(const Scene& scene, const std::vector<uint32_t>& buttons);
  bool valid(const Scene& scene, const UiLayout& layout) const;
  // Where the focus goes when its button cannot be pressed any more; buttons is not empty.
  uint32_t fallback(const Scene& scene, const UiLayout& layout, const std::vector<uint32_t>& buttons) const;

  const Scene* scene_ = nullptr;
  uint32_t object_ = kNoObject;
  uint32_t generation_ = 0;
  bool visible_ = false;
};

}  // namespace pk::engine

#include "engine/core/menu_focus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/engine.h"

namespace pk::engine {

std::vector<uint32_t> MenuFocus::reachable(const Scene& scene, const UiLayout& layout) {
  std::vector<uint32_t> out;
  for (uint32_t i : scene.hierarchyOrder()) {
    const ObjectData& d = scene.data(i);
    if (!d.button || !d.button->interactable || !scene.activeInHierarchy(i)) continue;
    auto r = layout.rectOf(scene, i);
    if (!r || r->w <= 0 || r->h <= 0) continue;
    auto hit = layout.hit(scene, r->center());
    if (hit && layout.buttonFor(scene, *hit) == i) out.push_back(i);
  }
  return out;
}

uint32_t MenuFocus::first(const Scene& scene, const std::vector<uint32_t>& buttons) {
  for (uint32_t i : buttons)
    if (scene.data(i).button->defaultFocus) return i;
  return buttons.front();
}

bool MenuFocus::drivingControlsShown(const Scene& scene) {
  for (uint32_t i : scene.hierarchyOrder()) {
    const ObjectData& d = scene.data(i);
    if ((d.components.has("pedal") || d.components.has("steeringWheel")) && scene.activeInHierarchy(i) &&
        (!d.image || d.image->enabled))
      return true;
  }
  return false;
}

bool MenuFocus::valid(const Scene& scene, const UiLayout& layout) const {
  if (scene_ != &scene || object_ >= scene.size() || scene.data(object_).generation != generation_) return false;
  auto r = reachable(scene, layout);
  return std::find(r.begin(), r.end(), object_) != r.end();
}

uint32_t MenuFocus::fallback(const Scene& scene, const UiLayout& layout, const std::vector<uint32_t>& buttons) const {
  // A button that gave way to another in its place (BUY to NEXT after a purchase) hands it the
  // focus; else the focused button went under a panel, and the panel's first button takes it.
  if (scene_ == &scene && object_ < scene.size() && scene.data(object_).generation == generation_ &&
      !scene.activeInHierarchy(object_))
    if (auto was = layout.rectOf(scene, object_))
      for (uint32_t i : buttons)
        if (scene.data(i).parent == scene.data(object_).parent && layout.rectOf(scene, i)->contains(was->center()))
          return i;
  return first(scene, buttons);
}

std::optional<uint32_t> MenuFocus::shown(const Scene& scene, const UiLayout& layout) const {
  // While driving, the keys drive: no frame over the play buttons.
  if (!visible_ || drivingControlsShown(scene)) return std::nullopt;
  if (valid(scene, layout)) return object_;
  // The focused button went: show the one Enter would press.
  auto buttons = reachable(scene, layout);
  if (buttons.empty()) return std::nullopt;
  return fallback(scene, layout, buttons);
}

bool MenuFocus::key(Scene& scene, const UiLayout& layout, MenuKey key) {
  if (key == MenuKey::Back) {
    visible_ = true;  // a key user: show what Enter would press on whatever the key opens
    return false;     // the back key itself is the screens' own
  }
  std::vector<uint32_t> buttons = reachable(scene, layout);
  auto focusOn = [&](uint32_t i) {
    scene_ = &scene;
    object_ = i;
    generation_ = scene.data(i).generation;
    visible_ = true;
  };
  if (key == MenuKey::Pause) {
    for (uint32_t i : buttons) {
      const std::string& b = scene.data(i).button->binding;
      auto dot = b.find('.');
      std::string op = dot == std::string::npos ? b : b.substr(dot + 1);
      if (op == "pause" || op == "resume") {
        scene.press(i);
        return true;
      }
    }
    return false;
  }
  if (buttons.empty() || drivingControlsShown(scene)) return false;
  bool had = valid(scene, layout);
  if (key == MenuKey::Enter) {
    // With nothing focused, Enter takes the panel's likely answer, else the first button.
    if (!had) focusOn(fallback(scene, layout, buttons));
    visible_ = true;
    scene.press(object_);
    return true;
  }
  if (!visible_) {  // the first arrow only shows where the focus is
    focusOn(had ? object_ : fallback(scene, layout, buttons));
    return true;
  }
  if (!had) focusOn(fallback(scene, layout, buttons));  // moving on from the one shown
  Vec2 dir = key == MenuKey::Up ? Vec2{0, -1} : key == MenuKey::Down ? Vec2{0, 1}
           : key == MenuKey::Left ? Vec2{-1, 0} : Vec2{1, 0};
  ScreenRect at = *layout.rectOf(scene, object_);
  Vec2 from = at.center();
  // Buttons side by side make a row: they share at least half the height of the lower one.
  auto sameRow = [&](const ScreenRect& r) {
    float shared = std::min(r.y + r.h, at.y + at.h) - std::max(r.y, at.y);
    return shared >= 0.5f * std::min(r.h, at.h);
  };
  uint32_t pick = kNoObject;
  if (dir.y == 0) {
    // Left and right keep to the row.
    float best = std::numeric_limits<float>::max();
    for (uint32_t i : buttons) {
      ScreenRect r = *layout.rectOf(scene, i);
      float along = (r.center().x - from.x) * dir.x;
      if (i != object_ && along >= 1 && sameRow(r) && along < best) {
        best = along;
        pick = i;
      }
    }
  } else {
    // Up and down go to the nearest row that way, and in it to the button nearest across, of
    // those above or below the focused one or within 45 degrees.
    auto gapAcross = [&](const ScreenRect& r) { return std::max({0.0f, r.x - (at.x + at.w), at.x - (r.x + r.w)}); };
    auto ahead = [&](uint32_t i, const ScreenRect& r) {
      float along = (r.center().y - from.y) * dir.y;
      return i != object_ && along >= 1 && !sameRow(r) &&
             (gapAcross(r) == 0 || std::fabs(r.center().x - from.x) <= along);
    };
    float nearest = std::numeric_limits<float>::max();
    for (uint32_t i : buttons) {
      ScreenRect r = *layout.rectOf(scene, i);
      if (ahead(i, r)) nearest = std::min(nearest, (r.center().y - from.y) * dir.y);
    }
    float best = std::numeric_limits<float>::max();
    for (uint32_t i : buttons) {
      ScreenRect r = *layout.rectOf(scene, i);
      if (!ahead(i, r) || (r.center().y - from.y) * dir.y > nearest + 0.5f * at.h) continue;
      float score = gapAcross(r) * 4 + std::fabs(r.center().x - from.x);
      if (score < best) {
        best = score;
        pick = i;
      }
    }
  }
  if (pick != kNoObject || dir.y == 0) {  // left and right never leave the row
    if (pick != kNoObject) focusOn(pick);
    return true;
  }
  // No row that way: within 45 degrees of the arrow first; failing that, anything on that side.
  for (bool cone : {true, false}) {
    float best = std::numeric_limits<float>::max();
    for (uint32_t i : buttons) {
      if (i == object_) continue;
      Vec2 c = layout.rectOf(scene, i)->center();
      float dx = c.x - from.x, dy = c.y - from.y;
      float along = dx * dir.x + dy * dir.y;
      float across = std::fabs(dx * dir.y - dy * dir.x);
      if (along < 1 || (cone && across > along)) continue;
      // Straight ahead beats a nearer button off to the side.
      float score = along + 2 * across;
      if (score < best) {
        best = score;
        pick = i;
      }
    }
    if (pick != kNoObject) break;
  }
  if (pick != kNoObject) focusOn(pick);
  return true;
}

}  // namespace pk::engine

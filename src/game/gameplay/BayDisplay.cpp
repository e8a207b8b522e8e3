/*
 * Sorts the bay's child renderers by name once, then polls the zones' static flags and the HUD
 * meter each frame. The last shown values are cached, so colours are set only when something
 * changes.
 */
#include "game/gameplay/BayDisplay.h"

#include <algorithm>
#include <string>

#include "game/gameplay/ParkingZone.h"

namespace pk {

void BayDisplay::start() {
  SceneObject bay = gameObject();
  for (auto& c : corners_) c.clear();
  lines_.clear();
  for (int i = 0; i < bay.childCount(); ++i) {
    SceneObject c = bay.child(i);
    const std::string& n = c.name();
    if (n.rfind("bayLine", 0) == 0) lines_.push_back(c.renderer());
    else if (n.size() == 10 && n.rfind("bayCorner", 0) == 0 && n[9] >= '0' && n[9] <= '3')
      for (int k = 0; k < c.childCount(); ++k) corners_[size_t(n[9] - '0')].push_back(c.child(k).renderer());
    else if (n == "bayMeter") {
      meter_ = c;
      for (int k = 0; k < c.childCount(); ++k)
        if (c.child(k).name() == "fill") fill_ = c.child(k);
    }
  }
  hudMeter_ = scenes().find("parkImg").image();
  // No real state equals -1, so the update below paints every corner and line at least once.
  shownCorner_.fill(-1);
  shownLines_ = -1;
  shownFill_ = -1;
  update();
}

void BayDisplay::update() {
  const bool held[4] = {parkingPoint::parkOk, parkingPoint1::parkOk, parkingPoint2::parkOk, parkingPoint3::parkOk};
  int count = int(held[0]) + int(held[1]) + int(held[2]) + int(held[3]);
  float fill = hudMeter_ ? hudMeter_.fillAmount() : 0;
  // All four held: the meter fills.
  int lines = count == 4;
  if (lines != shownLines_) {
    shownLines_ = lines;
    paint(lines_, lines ? kLit : kPaint);
    // Corner colours also depend on whether all four zones hold. When the fourth zone joins, the
    // other three flags stay the same, yet their corners must go from kHeld to kLit; forgetting
    // the shown values forces that repaint.
    shownCorner_.fill(-1);
  }
  for (size_t k = 0; k < 4; ++k)
    if (int(held[k]) != shownCorner_[k]) {
      shownCorner_[k] = held[k];
      paint(corners_[k], lines ? kLit : held[k] ? kHeld : kPaint);
    }
  // The second test reacts to a zone being entered while the fill stays at 0, so the empty bar
  // appears at once.
  if (fill != shownFill_ || (count > 0) != meter_.activeSelf()) {
    shownFill_ = fill;
    meter_.setActive(count > 0 || fill > 0);
    // Scaled from the bar's left end; never flat to nothing.
    fill_.setLocalScale({std::max(fill, 0.001f), 1, 1});
  }
}

void BayDisplay::paint(std::vector<Renderer>& parts, Color c) {
  for (Renderer& r : parts) r.setColor(0, c);
}

}  // namespace pk

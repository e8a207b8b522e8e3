#include "game/screens/LevelMark.h"

#include <algorithm>
#include <string>

#include "game/state/stars.h"

namespace pk {

void LevelMark::start() {
  // Marks and records change only in play, so the screen reads them once as it opens.
  int32_t earned = records().get(level).stars;
  if (store().getInt("lv" + std::to_string(level)) == 1) earned = std::max(earned, 1);
  mark.setActive(earned > 0);
  showStars(stars, earned);
}

}  // namespace pk

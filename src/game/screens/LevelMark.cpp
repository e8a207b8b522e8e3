#include "game/screens/LevelMark.h"

#include <string>

namespace pk {

void LevelMark::start() {
  // Marks change only in play, so the screen reads them once as it opens.
  mark.setActive(store().getInt("lv" + std::to_string(level)) == 1);
}

}  // namespace pk

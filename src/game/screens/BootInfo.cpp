#include "game/screens/BootInfo.h"

#include <string>

#include "game/screens/LoadingCover.h"
#include "game/state/progress.h"
#include "game/state/stars.h"

namespace pk {

void BootInfo::start() {
  int32_t stars = 0, finished = 0;
  for (const LevelPar& p : kLevelPar) {
    int32_t s = records().get(p.level).stars;
    stars += s;
    finished += s > 0;
  }
  progress.setText("STARS " + std::to_string(stars) + " / " + std::to_string(3 * int32_t(kLevelPar.size())) +
                   "     COINS " + std::to_string(store().getInt(kTotalScoreKey)));
  // A different tip as the player gets on: the next level's, after the levels finished.
  tip.setText("TIP: " + LoadingCover::tipFor(finished % int32_t(kLevelPar.size()) + 1));
}

}  // namespace pk

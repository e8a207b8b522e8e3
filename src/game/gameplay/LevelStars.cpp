#include "game/gameplay/LevelStars.h"

#include <algorithm>
#include <cmath>

#include "game/screens/level_selection.h"

namespace pk {

void LevelStars::start() {
  // The car the mode controller showed as the scene loaded.
  player_ = scenes().findWithTag("Player");
  run_ = {0, kLookAround};
  finished_ = false;
}

void LevelStars::update() {
  if (finished_) return;
  if (completepanel.activeSelf()) {
    finish();
    return;
  }
  // Paused or failed the clock is frozen: that time is not the run's.
  if (clock().timeScale() < 1) return;
  run_.seconds += clock().deltaTime();
  run_.closest = std::min(run_.closest, double(physics().clearance(player_, kLookAround)));
}

int32_t LevelStars::level() const {
  std::string scene = scenes().activeName();
  int32_t n = scene == "Practice" ? PracticeLevels::levelNo
              : scene == "Basement" ? BasementLevels::levelNo
              : scene == "Road" ? RoadLevels::levelNo
                                : 0;
  return levelPar(n) ? n : 0;
}

void LevelStars::finish() {
  finished_ = true;
  int32_t n = level();
  int32_t earned = starsFor(n, run_);
  showStars(stars, earned);
  timeText.setText("TIME " + clockText(run_.seconds));
  if (n == 0) {  // a run of no level of this mode: nothing to keep or to aim for
    bestText.setText("");
    hint.setText("");
    return;
  }
  LevelRecord before = records().get(n);
  auto ms = int32_t(std::lround(std::min(run_.seconds, 1e6) * 1000));
  records().finish(n, {earned, std::max(ms, 1)});
  bool newBest = before.bestMs == 0 || ms < before.bestMs;
  bestText.setText(newBest ? "BEST " + clockText(run_.seconds) + "  NEW!" : "BEST " + clockText(before.bestMs / 1000.0));
  const LevelPar& par = *levelPar(n);
  if (earned == 1) {
    char gap[16];
    std::snprintf(gap, sizeof gap, "%.0f cm", double(par.nearMiss) * 100);
    hint.setText(std::string("Keep ") + gap + " from everything for the second star");
  } else if (earned == 2) {
    hint.setText("Park within " + clockText(par.seconds) + " for the third star");
  } else {
    hint.setText("Par " + clockText(par.seconds) + ": all three stars");
  }
}

}  // namespace pk

/*
 * Fills the loading cover from the active selection screen, whose scene name tells which mode's
 * level number to read. onEnable() swaps the backdrop for the car stand and draws once, update()
 * redraws when the level number changes, and onDisable() swaps the two back. Records, par and tips
 * all follow from that one number.
 */
#include "game/screens/LoadingCover.h"

#include <array>

#include "game/garage/car_selection.h"
#include "game/gameplay/PlayHud.h"
#include "game/screens/level_selection.h"
#include "game/state/progress.h"
#include "game/state/stars.h"

namespace pk {

namespace {

// Tips for each place first, then the ones that hold anywhere.
const std::array<std::vector<std::string>, 3> kTips = {{
    {"Ease off before the bay: a slow car is easy to place.",
     "Touch a cone and the level is lost: go round it wide.",
     "Brake to stop; keep braking to back up.",
     "The top camera (CAM) shows the bay's lines all round the car."},
    {"A pillar hides behind the car: the top camera sees round it.",
     "Swing wide before a tight bay, then turn in late.",
     "Line up straight before the bay: putting it right inside is slow.",
     "Pillars and walls end the level just as cones do."},
    {"Traffic has the right of way: wait for a gap, then go.",
     "Parallel parking: pass the gap, then back in at full lock.",
     "The side camera shows how close the kerb is.",
     "A car coming? Stop short: traffic keeps to its route."},
}};
const std::vector<std::string> kAnywhere = {
    "Cover all four corners of the bay and hold still while the meter fills.",
    "Stars: one for parking, two for keeping clear of everything, three for that within par.",
};

int32_t levelOfScreen(const std::string& scene) {
  if (scene == PracticeLevels::sceneName()) return PracticeLevels::levelNo;
  if (scene == BasementLevels::sceneName()) return BasementLevels::levelNo;
  if (scene == RoadLevels::sceneName()) return RoadLevels::levelNo;
  // 0 stands for a scene that is not one of the three selection screens.
  return 0;
}

const char* gameplayOf(int32_t level) {
  return level <= 21 ? "Practice" : level <= 42 ? "Basement" : "Road";
}

}  // namespace

const std::string& LoadingCover::tipFor(int32_t level) {
  int mode = level <= 21 ? 0 : level <= 42 ? 1 : 2;
  const auto& own = kTips[size_t(mode)];
  size_t n = own.size() + kAnywhere.size();
  // Counts from the start of the mode, then wraps over its four own tips and the two general ones.
  // Level 27 gives 26 % 21 = 5 and 5 % 6 = 5, the second general tip; level 22 gives 0, the first
  // basement tip. The max keeps a level of 0 or less at index 0.
  size_t i = size_t(std::max(level - 1, 0) % 21) % n;
  return i < own.size() ? own[i] : kAnywhere[i - own.size()];
}

int32_t LoadingCover::chosenCar() {
  int32_t k = CarSelection::Counter;
  // Browsing moves Counter onto locked cars too, so ownership is checked here. The range test
  // comes first, so a key is only asked for indexes 1-8.
  return k >= 1 && k <= 8 && store().getInt(carOwnedKey(k)) == 1 ? k : 0;
}

void LoadingCover::onEnable() {
  stage.setActive(true);
  hide.setActive(false);
  int32_t car = chosenCar();
  for (size_t i = 0; i < cars.size(); ++i) cars[i].setActive(int32_t(i) == car);
  for (size_t i = 0; i < carNames.size(); ++i) carNames[i].setActive(int32_t(i) == car);
  shown_ = 0;
  // The level is chosen right after the cover shows; update() fills it in before it is drawn.
  show(levelOfScreen(scenes().activeName()));
}

void LoadingCover::update() {
  int32_t n = levelOfScreen(scenes().activeName());
  // Records and texts are looked up again only when the number has changed, not on each frame.
  if (n != shown_) show(n);
}

void LoadingCover::onDisable() {
  stage.setActive(false);
  hide.setActive(true);
}

void LoadingCover::show(int32_t level) {
  shown_ = level;
  const LevelPar* par = levelPar(level);
  // With no par there is no level to describe, so the texts and stars left from an earlier showing
  // are replaced by neutral ones.
  if (!par) {
    title.setText("LOADING");
    best.setText("");
    tip.setText(kAnywhere.front());
    showStars(stars, 0);
    return;
  }
  title.setText(PlayHud::levelText(gameplayOf(level), level));
  LevelRecord r = records().get(level);
  // A best time of 0 means no time is recorded. Times are kept in milliseconds and shown from
  // seconds, so 83500 becomes 83.5.
  std::string line = r.bestMs > 0 ? "BEST " + clockText(r.bestMs / 1000.0) : std::string("NOT PARKED YET");
  best.setText(line + "     PAR " + clockText(par->seconds));
  showStars(stars, r.stars);
  tip.setText("TIP: " + tipFor(level));
}

}  // namespace pk

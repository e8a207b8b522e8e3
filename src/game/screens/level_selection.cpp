/*
 * Runs a mode's level list: start pairs each lock with the stored mark that opens it, update hides
 * the opened locks, and choose records a level and starts the delayed load. The chosen number
 * travels to the gameplay scene in the static levelNo, which outlives this screen.
 */
#include "game/screens/level_selection.h"

namespace pk {

template <ParkingMode M> void LevelSelection<M>::start() {
  keepInstance();
  clock().setTimeScale(1);
  ausioSource = scenes().find("Click");
  // Static, so a choice from an earlier visit would otherwise remain.
  levelNo = 0;
  for (int i = 0; i < locks; ++i) {
    // Each lock waits for the level before it: in Basement, first is 22, so i = 0 pairs object
    // "23" with mark "lv22".
    lock[size_t(i)] = scenes().find(std::to_string(first + 1 + i));
    markKey[size_t(i)] = "lv" + std::to_string(first + i);
  }
}

template <ParkingMode M> void LevelSelection<M>::update() {
  if (input().backHeld()) back();
  // Locks only ever open: a finished level opens the next one, read afresh each frame.
  for (int i = 0; i < locks; ++i)
    if (store().getInt(markKey[size_t(i)]) == 1) lock[size_t(i)].setActive(false);
}

template <ParkingMode M> void LevelSelection<M>::back() {
  clickFeedback();
  scenes().load("ModeSelection");
}

template <ParkingMode M> void LevelSelection<M>::choose(int32_t n) {
  clickFeedback();
  Loading.setActive(true);
  // Hiding the buttons keeps a second level from being chosen during the wait.
  Buttons.setActive(false);
  startSequence(levelLoad());
  levelNo = n;
  app().debugPrint(std::to_string(levelNo));
}

template <ParkingMode M> TimedSequence LevelSelection<M>::levelLoad() {
  co_await wait(loadSeconds);
  scenes().load(gameplayScene());
}

template <ParkingMode M> void LevelSelection<M>::clickFeedback() {
  ausioSource.audioSource().playOneShot(click);
}

template <ParkingMode M> const char* LevelSelection<M>::sceneName() {
  if constexpr (M == ParkingMode::Practice) return "PraticeLevelSelection";
  else if constexpr (M == ParkingMode::Basement) return "BasementLevelSelection";
  else return "RoadLevelSelection";
}

template <ParkingMode M> const char* LevelSelection<M>::gameplayScene() {
  if constexpr (M == ParkingMode::Practice) return "Practice";
  else if constexpr (M == ParkingMode::Basement) return "Basement";
  else return "Road";
}

// The header declares these three extern, so the member definitions above are instantiated here;
// another mode would need a line in both places.
template class LevelSelection<ParkingMode::Practice>;
template class LevelSelection<ParkingMode::Basement>;
template class LevelSelection<ParkingMode::Road>;

}  // namespace pk

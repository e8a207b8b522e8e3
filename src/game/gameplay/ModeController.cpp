/*
 * Runs a play scene from load to outcome. awake picks the car, start registers the instance and
 * places the car, and update then polls static flags: the four zones drive the fill of parkImg, a
 * full meter pays the reward and marks the level, and PlayerDetection::Over starts the delayed
 * failure. Completion, failure and pause all set the clock to frozenTimeScale; start and resume
 * set it back to 1.
 */
#include "game/gameplay/ModeController.h"

#include <string>

#include "game/garage/car_selection.h"
#include "game/gameplay/BasementModeController.h"
#include "game/gameplay/ParkingZone.h"
#include "game/gameplay/PlayerDetection.h"
#include "game/gameplay/PracticeModeController.h"
#include "game/gameplay/RoadModeController.h"
#include "game/gameplay/level_placement.h"
#include "game/screens/level_selection.h"
#include "game/state/progress.h"
#include "game/state/store_pages.h"

namespace pk {

// Clears the shared pointer only while it still names this object, so a controller that has
// started since keeps its own registration.
template <class Self, ParkingMode M> ModeController<Self, M>::~ModeController() {
  // Only the base is left here: compare as the base, no cast to the part already gone.
  if (instance == this) instance = nullptr;
}

// When the scene loads: show the chosen car if it is owned, then find the player car.
template <class Self, ParkingMode M> void ModeController<Self, M>::awake() {
  auto all = cars();
  auto show = [&](int32_t index) {
    all[size_t(index)]->setActive(true);
    for (int32_t k = 0; k < 9; ++k)
      if (k != index) all[size_t(k)]->setActive(false);
  };
  // Car 0 needs no ownership record; cars 1 to 8 are shown only if the store holds 1 for them. For
  // an unowned choice show is not called, and the active flags stay as the scene set them.
  int32_t counter = CarSelection::Counter;
  if (counter == 0) show(0);
  for (int32_t k = 1; k <= 8; ++k)
    if (counter == k && store().getInt(carOwnedKey(k)) == 1) show(k);
  // Looked up after the switch above, so that the search meets the chosen car and not the one it
  // replaced.
  playerTag = scenes().findWithTag("Player");
}

template <class Self, ParkingMode M> void ModeController<Self, M>::start() {
  instance = this;
  // A scene left from the pause, fail or completion panel leaves the clock frozen, so each start
  // has to release it.
  clock().setTimeScale(1);
  checkCam = 0;
  check = false;
  playerRigid = scenes().findWithTag("Player").rigidBody();
  ausioSource = scenes().find("Click");
  prefabScorer = store().getInt(kTotalScoreKey);
  place();  // last: nothing follows the placement
}

template <class Self, ParkingMode M> void ModeController<Self, M>::update() {
  // Completion repeats every frame that begins with a full meter; the reward is paid once.
  if (parkImg.fillAmount() >= 1.0f) {
    completepanel.setActive(true);
    myButtons.setActive(false);
    driveButtons.setActive(false);
    steeringImg.setEnabled(false);
    check = true;
    // This block runs every frame while the meter is full, so scroerBool lets the coins through
    // once; without it each frame would add another 1000.
    if (scroerBool) {
      totalRewardCoins = reward;
      LevelScore.setText(std::to_string(totalRewardCoins));
      prefabScorer = addCoins(prefabScorer, totalRewardCoins);
      store().setInt(kTotalScoreKey, prefabScorer);
      scroerBool = false;
    }
    clock().setTimeScale(frozenTimeScale);
  }

  // The meter counts frames while all four zones hold; a partial cover empties it.
  int held = int(parkingPoint::parkOk) + int(parkingPoint1::parkOk) + int(parkingPoint2::parkOk) +
             int(parkingPoint3::parkOk);
  // The step is per frame, not per second: 1 / 0.005 gives about 200 frames, some 3.3 seconds at
  // 60 frames a second. The full meter is acted on at the top of the next update. With no zone
  // held neither branch runs, and the fill stays as it is.
  if (held == 4) {
    parkImg.setFillAmount(parkImg.fillAmount() + meterStep);
    app().debugPrint("park");
  } else if (held > 0) {
    parkImg.setFillAmount(0);
  }

  if (PlayerDetection::Over) {
    playerRigid.setKinematic(true);
    // A sequence started in every frame would keep putting the failed state back (after a
    // resume over the panel); one waiting at a time, started whenever that state is undone, does the same.
    if (!failing_ && !failedShown()) {
      failing_ = true;
      startSequence(fail());
    }
  }

  // check stays set after completion, so the mark is written again each frame with the same value.
  // A level number outside this mode, or one with an empty key, writes nothing.
  if (check) {
    std::string key = levelMarkKey(levelNo());
    if (!key.empty() && levelInMode(M, levelNo())) store().setInt(key, 1);
  }
}

// The wait counts scaled time, so pausing during the 1.5 seconds holds the panel back. failing_
// stays true until the whole failed state is set, which keeps update from starting a second
// sequence meanwhile.
template <class Self, ParkingMode M> TimedSequence ModeController<Self, M>::fail() {
  co_await wait(failDelay);
  failPanel.setActive(true);
  myButtons.setActive(false);
  driveButtons.setActive(false);
  steeringImg.setEnabled(false);
  clock().setTimeScale(frozenTimeScale);
  failing_ = false;
}

// Each part must hold for the state to count as shown. resume releases the clock and brings the
// controls back while failPanel stays up, so this turns false and update queues another failure.
template <class Self, ParkingMode M> bool ModeController<Self, M>::failedShown() const {
  return failPanel.activeSelf() && !myButtons.activeSelf() && !driveButtons.activeSelf() &&
         !steeringImg.enabled() && clock().timeScale() == frozenTimeScale;
}

// Puts the car at the level's start, turned to its heading with this object's own tilt,
// and shows the level's object and skybox. A level of another mode places nothing.
template <class Self, ParkingMode M> void ModeController<Self, M>::place() {
  // The row is looked up by mode and level together; with no match the car, the level objects and
  // the skybox stay as the scene has them.
  const LevelPlacement* row = findPlacement(M, levelNo());
  if (!row) return;
  playerTag.setPosition(row->position);
  Vec3 tilt = gameObject().rotation().euler();
  playerTag.setRotation(Quat::fromEuler({tilt.x, row->heading, tilt.z}));
  levelObject(row->level)->setActive(true);
  scenes().setSkybox(skybox(row->skybox));
}

// Needs start to have run, since that is where ausioSource is set to the object named "Click".
template <class Self, ParkingMode M> void ModeController<Self, M>::clickFeedback() {
  ausioSource.audioSource().playOneShot(click);
}

template <class Self, ParkingMode M> void ModeController<Self, M>::pause() {
  clickFeedback();
  pasuePanel.setActive(true);
  myButtons.setActive(false);
  driveButtons.setActive(false);
  steeringImg.setEnabled(false);
  clock().setTimeScale(frozenTimeScale);
}

template <class Self, ParkingMode M> void ModeController<Self, M>::resume() {
  clickFeedback();
  clock().setTimeScale(1);
  pasuePanel.setActive(false);
  myButtons.setActive(true);
  driveButtons.setActive(true);
  steeringImg.setEnabled(true);
}

// The level number is a static outside the scene, so reloading the active scene plays the same
// level again.
template <class Self, ParkingMode M> void ModeController<Self, M>::restart() {
  clickFeedback();
  scenes().load(scenes().activeBuildIndex());
}

// Goes to the mode's level list, not straight into the following level.
template <class Self, ParkingMode M> void ModeController<Self, M>::next() {
  clickFeedback();
  if constexpr (M == ParkingMode::Practice) scenes().load("PraticeLevelSelection");
  else if constexpr (M == ParkingMode::Basement) scenes().load("BasementLevelSelection");
  else scenes().load("RoadLevelSelection");
}

template <class Self, ParkingMode M> void ModeController<Self, M>::home() {
  clickFeedback();
  scenes().load(0);
}

template <class Self, ParkingMode M> void ModeController<Self, M>::more() {
  clickFeedback();
  app().openUrl(playMoreGamesPage);
}

// Steps through driveCam, driveCam1, driveCam2, driveCam3 and back. checkCam is the index of the
// view now showing, so case 0 turns on driveCam1. The new camera is enabled before the others are
// disabled, leaving no gap without one. start resets the index but not the cameras, so the scene
// must open on driveCam.
template <class Self, ParkingMode M> void ModeController<Self, M>::cameras() {
  clickFeedback();
  switch (checkCam) {
    case 0:
      driveCam1.setActive(true);
      driveCam.setActive(false);
      driveCam2.setActive(false);
      driveCam3.setActive(false);
      checkCam = 1;
      break;
    case 1:
      driveCam2.setActive(true);
      driveCam.setActive(false);
      driveCam1.setActive(false);
      driveCam3.setActive(false);
      checkCam = 2;
      break;
    case 2:
      driveCam3.setActive(true);
      driveCam.setActive(false);
      driveCam1.setActive(false);
      driveCam2.setActive(false);
      checkCam = 3;
      break;
    case 3:
      driveCam.setActive(true);
      driveCam3.setActive(false);
      driveCam1.setActive(false);
      driveCam2.setActive(false);
      checkCam = 0;
      break;
    default:
      break;
  }
}

template <class Self, ParkingMode M> int32_t ModeController<Self, M>::levelNo() const {
  if constexpr (M == ParkingMode::Practice) return PracticeLevels::levelNo;
  else if constexpr (M == ParkingMode::Basement) return BasementLevels::levelNo;
  else return RoadLevels::levelNo;
}

template <class Self, ParkingMode M>
SceneObject* ModeController<Self, M>::levelObject(int32_t level) {
  // There is no bounds check: the level must be one of the mode's 21. place passes the level of a
  // row found for this mode.
  return &(static_cast<Self*>(this)->*Self::levelFields()[size_t(level - firstLevel(M))]);
}

template <class Self, ParkingMode M>
const Material& ModeController<Self, M>::skybox(int32_t n) const {
  const Material* all[5] = {&skybox1, &skybox2, &skybox3, &skybox4, &skybox5};
  // Numbers count from 1, so 3 picks skybox3 at index 2; anything outside 1 to 5 falls back to
  // skybox1.
  return *all[n >= 1 && n <= 5 ? n - 1 : 0];
}

// Every field under its scene name, in declaration order; the buttons' operations.
template <class Self, ParkingMode M>
void ModeController<Self, M>::describe(ClassBuilder<Self>& c) {
  c.field("completepanel", &Self::completepanel)
      .field("pasuePanel", &Self::pasuePanel)
      .field("failPanel", &Self::failPanel)
      .field("driveButtons", &Self::driveButtons)
      .field("myButtons", &Self::myButtons)
      .field("driveCam", &Self::driveCam)
      .field("driveCam1", &Self::driveCam1)
      .field("driveCam2", &Self::driveCam2)
      .field("driveCam3", &Self::driveCam3)
      .field("steeringImg", &Self::steeringImg);
  auto levels = Self::levelFields();
  // Names follow the level numbers, not the index: for Basement, i = 0 gives "lv22" and i = 20
  // gives "lv42".
  for (int32_t i = 0; i < 21; ++i)
    c.field(("lv" + std::to_string(firstLevel(M) + i)).c_str(), levels[size_t(i)]);
  c.field("playerTag", &Self::playerTag)
      .field("car1", &Self::car1)
      .field("car2", &Self::car2)
      .field("car3", &Self::car3)
      .field("car4", &Self::car4)
      .field("car5", &Self::car5)
      .field("car6", &Self::car6)
      .field("car7", &Self::car7)
      .field("car8", &Self::car8)
      .field("car9", &Self::car9)
      .field("skybox1", &Self::skybox1)
      .field("skybox2", &Self::skybox2)
      .field("skybox3", &Self::skybox3)
      .field("skybox4", &Self::skybox4)
      .field("skybox5", &Self::skybox5)
      .field("parkImg", &Self::parkImg)
      .field("checkCam", &Self::checkCam)
      .field("check", &Self::check)
      .field("click", &Self::click)
      .field("ausioSource", &Self::ausioSource)
      .field("totalRewardCoins", &Self::totalRewardCoins)
      .field("LevelScore", &Self::LevelScore)
      .field("prefabScorer", &Self::prefabScorer)
      .field("scroerBool", &Self::scroerBool);
  c.op("pause", &Self::pause)
      .op("resume", &Self::resume)
      .op("restart", &Self::restart)
      .op("next", &Self::next)
      .op("home", &Self::home)
      .op("more", &Self::more)
      .op("cameras", &Self::cameras);
}

// The member bodies are in this source file, so other files can link only against the modes
// instantiated here; a further mode needs its own line.
template class ModeController<PracticeModeController, ParkingMode::Practice>;
template class ModeController<BasementModeController, ParkingMode::Basement>;
template class ModeController<RoadModeController, ParkingMode::Road>;

}  // namespace pk

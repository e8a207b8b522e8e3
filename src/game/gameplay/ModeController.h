#pragma once
// The controller of a gameplay scene, one behaviour for the three modes: shows the chosen
// car, places it at the level's start, runs the parking meter, pays the reward, marks the
// level done, fails the run after a crash, and answers the in-play buttons.
#include <array>
#include <cstdint>
#include <string>

#include "game/state/parking_mode.h"
#include "platform/behaviour.h"
#include "platform/registry.h"

namespace pk {

struct LevelPlacement;

// Self is the mode's own class (CRTP), which declares the 21 level-object fields.
template <class Self, ParkingMode M> class ModeController : public Behaviour {
 public:
  ~ModeController() override;
  void awake() override;
  void start() override;
  void update() override;

  // The in-play buttons.
  void pause();
  void resume();
  void restart();
  void next();
  void home();
  void more();
  void cameras();

  static Self* Instance() { return static_cast<Self*>(instance); }
  static void describe(ClassBuilder<Self>& c);

  static constexpr ParkingMode mode = M;
  static constexpr int32_t reward = 1000;
  static constexpr float meterStep = 0.005f;
  static constexpr double failDelay = 1.5;  // seconds of scaled time

  SceneObject completepanel;
  SceneObject pasuePanel;
  SceneObject failPanel;
  SceneObject driveButtons;
  SceneObject myButtons;
  SceneObject driveCam;
  SceneObject driveCam1;
  SceneObject driveCam2;
  SceneObject driveCam3;
  Image steeringImg;
  SceneObject playerTag;
  SceneObject car1, car2, car3, car4, car5, car6, car7, car8, car9;
  Material skybox1, skybox2, skybox3, skybox4, skybox5;
  Image parkImg;
  int32_t checkCam = 0;
  RigidBody playerRigid;
  bool check = false;
  AudioClip click;
  SceneObject ausioSource;
  int32_t totalRewardCoins = 0;
  Label LevelScore;
  int32_t prefabScorer = 0;
  bool scroerBool = true;

 private:
  TimedSequence fail();
  void place();
  void clickFeedback();
  int32_t levelNo() const;
  SceneObject* levelObject(int32_t level);
  std::array<SceneObject*, 9> cars() {
    return {&car1, &car2, &car3, &car4, &car5, &car6, &car7, &car8, &car9};
  }
  const Material& skybox(int32_t n) const;

  bool failing_ = false;  // a fail sequence is waiting
  bool failedShown() const;  // the failed state stands: panel up, clock frozen, controls hidden

  static inline ModeController* instance = nullptr;
};

}  // namespace pk

#pragma once
// The in-play readouts: which level this is, the car's speed, a sign while it rolls
// backwards, and the name of the camera on the camera button.
#include <array>
#include <string>
#include <vector>

#include "platform/behaviour.h"
#include "platform/registry.h"

namespace pk {

class PlayHud : public Behaviour {
 public:
  void start() override;
  void update() override;

  static void describe(ClassBuilder<PlayHud>& c) {
    c.field("level", &PlayHud::level)
        .field("speed", &PlayHud::speed)
        .field("reverse", &PlayHud::reverse)
        .field("camLabel", &PlayHud::camLabel)
        .field("cams", &PlayHud::cams);
  }

  Label level;
  Label speed;             // whole km/h
  SceneObject reverse;     // shown while the car rolls backwards
  Label camLabel;          // the camera button's text
  std::vector<SceneObject> cams;  // driveCam..driveCam3: chase, top, driver, side

  static constexpr float reverseSpeed = 0.3f;  // m/s backwards before the sign shows
  // "ROAD - LEVEL 3" for level 45: the number its tile shows in the level list.
  static std::string levelText(const std::string& scene, int32_t levelNo);

 private:
  SceneObject player_;
  int shownSpeed_ = -1;
  int shownCam_ = -1;
};

}  // namespace pk

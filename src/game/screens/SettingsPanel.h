#pragma once
// The settings panel of the main menu: the volumes (all sound, music, effects) and mute, the on-screen steering (wheel or
// left/right buttons) and its sensitivity, the frame-time overlay, the ghost of the best run. Each change applies at once.
#include <cmath>

#include "platform/behaviour.h"
#include "platform/registry.h"

namespace pk {

class SettingsPanel : public Behaviour {
 public:
  void start() override;

  void open();
  void close();
  void volumeDown();
  void volumeUp();
  void musicDown();
  void musicUp();
  void effectsDown();
  void effectsUp();
  void mute();
  void steering();
  void sensitivityDown();
  void sensitivityUp();
  void overlay();
  void ghost();

  static void describe(ClassBuilder<SettingsPanel>& c);

  SceneObject panel;
  SceneObject buttons;  // the menu's own buttons, hidden while the panel shows
  Image volumeBar;
  Label volumeText;
  Image musicBar;
  Label musicText;
  Image effectsBar;
  Label effectsText;
  Label muteLabel;
  Label steeringLabel;
  Image sensitivityBar;
  Label sensitivityText;
  Label overlayLabel;
  Label ghostLabel;
  AudioClip click;

  static constexpr float kVolumeStep = 0.1f, kSensitivityStep = 0.25f;

 private:
  void change(PlayerSettings s);
  // One tenth up or down, landing on tenths whatever the file held.
  static float stepVolume(float v, int by) { return std::round(v / kVolumeStep + float(by)) * kVolumeStep; }
  void show();
  void clickFeedback();

  SceneObject ausioSource;
};

}  // namespace pk

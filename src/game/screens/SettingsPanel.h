#pragma once
// The settings panel of the main menu: sound volume and mute, the on-screen steering (wheel or
// left/right buttons) and its sensitivity, the frame-time overlay. Each change applies at once.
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
  void mute();
  void steering();
  void sensitivityDown();
  void sensitivityUp();
  void overlay();

  static void describe(ClassBuilder<SettingsPanel>& c);

  SceneObject panel;
  SceneObject buttons;  // the menu's own buttons, hidden while the panel shows
  Image volumeBar;
  Label volumeText;
  Label muteLabel;
  Label steeringLabel;
  Image sensitivityBar;
  Label sensitivityText;
  Label overlayLabel;
  AudioClip click;

  static constexpr float kVolumeStep = 0.1f, kSensitivityStep = 0.25f;

 private:
  void change(PlayerSettings s);
  void show();
  void clickFeedback();

  SceneObject ausioSource;
};

}  // namespace pk

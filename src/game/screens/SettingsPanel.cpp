/*
 * Edits the stored player settings from button presses and mirrors them on the panel. Each
 * setting's button copies the stored settings, alters the copy and hands it to change, which
 * stores it, clicks and redraws through show. The widgets are never read back, so prefs() stays
 * the single source of every value. start has to run before a press, because it finds the object
 * the click plays through.
 */
#include "game/screens/SettingsPanel.h"

#include <cmath>
#include <cstdio>

namespace pk {

void SettingsPanel::start() {
  ausioSource = scenes().find("Click");
  show();
}

void SettingsPanel::open() {
  clickFeedback();
  // Redrawn before it is activated, so the panel appears with the current values.
  show();
  panel.setActive(true);
  buttons.setActive(false);
}

void SettingsPanel::close() {
  clickFeedback();
  buttons.setActive(true);
  panel.setActive(false);
}

// Rounding after the step pulls an uneven value onto the grid: 0.37 is 3.7 steps, less one is 2.7,
// rounds to 3 and gives 0.3. No limit is applied here, so the result goes to prefs().set as
// computed.
void SettingsPanel::volumeDown() {
  PlayerSettings s = prefs().get();
  // Steps land on tenths, whatever the file held.
  s.volume = std::round(s.volume / kVolumeStep - 1) * kVolumeStep;
  // Touching the volume also ends mute; otherwise the bar would stay at 0 and the press would seem
  // to do nothing.
  s.muted = false;
  change(s);
}

void SettingsPanel::volumeUp() {
  PlayerSettings s = prefs().get();
  // The same rounding upwards: 0.37 becomes 4.7 steps, rounds to 5 and gives 0.5.
  s.volume = std::round(s.volume / kVolumeStep + 1) * kVolumeStep;
  s.muted = false;
  change(s);
}

void SettingsPanel::musicDown() {
  PlayerSettings s = prefs().get();
  // Unlike the overall volume, a music step leaves muted as it is.
  s.musicVolume = stepVolume(s.musicVolume, -1);
  change(s);
}

void SettingsPanel::musicUp() {
  PlayerSettings s = prefs().get();
  s.musicVolume = stepVolume(s.musicVolume, 1);
  change(s);
}

void SettingsPanel::effectsDown() {
  PlayerSettings s = prefs().get();
  s.effectsVolume = stepVolume(s.effectsVolume, -1);
  change(s);
}

void SettingsPanel::effectsUp() {
  PlayerSettings s = prefs().get();
  s.effectsVolume = stepVolume(s.effectsVolume, 1);
  change(s);
}

void SettingsPanel::mute() {
  PlayerSettings s = prefs().get();
  // Only the flag flips. The volume stays stored, so unmuting returns to the earlier level.
  s.muted = !s.muted;
  change(s);
}

void SettingsPanel::steering() {
  PlayerSettings s = prefs().get();
  s.steering = s.steering == PlayerSettings::Steering::Wheel ? PlayerSettings::Steering::Buttons
                                                             : PlayerSettings::Steering::Wheel;
  change(s);
}

void SettingsPanel::sensitivityDown() {
  PlayerSettings s = prefs().get();
  // Lands on quarters: 1.1 is 4.4 steps, less one is 3.4, rounds to 3 and gives 0.75.
  s.sensitivity = std::round(s.sensitivity / kSensitivityStep - 1) * kSensitivityStep;
  change(s);
}

void SettingsPanel::sensitivityUp() {
  PlayerSettings s = prefs().get();
  s.sensitivity = std::round(s.sensitivity / kSensitivityStep + 1) * kSensitivityStep;
  change(s);
}

void SettingsPanel::overlay() {
  PlayerSettings s = prefs().get();
  s.frameOverlay = !s.frameOverlay;
  change(s);
}

void SettingsPanel::ghost() {
  PlayerSettings s = prefs().get();
  s.ghost = !s.ghost;
  change(s);
}

// Every setting's button ends here. It takes a whole settings object, so callers must start from
// prefs().get(), or the fields they did not touch would be overwritten.
void SettingsPanel::change(PlayerSettings s) {
  // The click after the change, so it sounds at the new volume.
  prefs().set(s);
  clickFeedback();
  // show reads prefs() again rather than s, so the panel displays what the store now holds.
  show();
}

// Rewrites every widget from the stored settings, whichever one changed. The one text buffer is
// reused, so each setText must come before the next snprintf.
void SettingsPanel::show() {
  const PlayerSettings& s = prefs().get();
  char text[32];
  // Muted sound draws an empty bar although s.volume keeps its value.
  volumeBar.setFillAmount(s.muted ? 0 : s.volume);
  // Rounded rather than cut off, so a float just under a whole percent does not read one too low.
  std::snprintf(text, sizeof text, "%d%%", int(std::lround(s.volume * 100)));
  volumeText.setText(s.muted ? "MUTED" : text);
  muteLabel.setText(s.muted ? "UNMUTE" : "MUTE");
  musicBar.setFillAmount(s.musicVolume);
  std::snprintf(text, sizeof text, "%d%%", int(std::lround(s.musicVolume * 100)));
  musicText.setText(text);
  effectsBar.setFillAmount(s.effectsVolume);
  std::snprintf(text, sizeof text, "%d%%", int(std::lround(s.effectsVolume * 100)));
  effectsText.setText(text);
  steeringLabel.setText(s.steering == PlayerSettings::Steering::Wheel ? "WHEEL" : "BUTTONS");
  float span = PlayerSettings::kMaxSensitivity - PlayerSettings::kMinSensitivity;
  // The minimum is subtracted first, so the bar is empty at kMinSensitivity and full at
  // kMaxSensitivity.
  sensitivityBar.setFillAmount((s.sensitivity - PlayerSettings::kMinSensitivity) / span);
  // Two decimals are enough for quarter steps: 1.25 reads as 1.25x.
  std::snprintf(text, sizeof text, "%.2fx", double(s.sensitivity));
  sensitivityText.setText(text);
  overlayLabel.setText(s.frameOverlay ? "ON" : "OFF");
  ghostLabel.setText(s.ghost ? "ON" : "OFF");
}

void SettingsPanel::clickFeedback() { ausioSource.audioSource().playOneShot(click); }

void SettingsPanel::describe(ClassBuilder<SettingsPanel>& c) {
  c.field("panel", &SettingsPanel::panel)
      .field("buttons", &SettingsPanel::buttons)
      .field("volumeBar", &SettingsPanel::volumeBar)
      .field("volumeText", &SettingsPanel::volumeText)
      .field("musicBar", &SettingsPanel::musicBar)
      .field("musicText", &SettingsPanel::musicText)
      .field("effectsBar", &SettingsPanel::effectsBar)
      .field("effectsText", &SettingsPanel::effectsText)
      .field("muteLabel", &SettingsPanel::muteLabel)
      .field("steeringLabel", &SettingsPanel::steeringLabel)
      .field("sensitivityBar", &SettingsPanel::sensitivityBar)
      .field("sensitivityText", &SettingsPanel::sensitivityText)
      .field("overlayLabel", &SettingsPanel::overlayLabel)
      .field("ghostLabel", &SettingsPanel::ghostLabel)
      .field("click", &SettingsPanel::click)
      .op("open", &SettingsPanel::open)
      .op("close", &SettingsPanel::close)
      .op("volumeDown", &SettingsPanel::volumeDown)
      .op("volumeUp", &SettingsPanel::volumeUp)
      .op("musicDown", &SettingsPanel::musicDown)
      .op("musicUp", &SettingsPanel::musicUp)
      .op("effectsDown", &SettingsPanel::effectsDown)
      .op("effectsUp", &SettingsPanel::effectsUp)
      .op("mute", &SettingsPanel::mute)
      .op("steering", &SettingsPanel::steering)
      .op("sensitivityDown", &SettingsPanel::sensitivityDown)
      .op("sensitivityUp", &SettingsPanel::sensitivityUp)
      .op("overlay", &SettingsPanel::overlay)
      .op("ghost", &SettingsPanel::ghost);
}

}  // namespace pk

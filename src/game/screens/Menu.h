#pragma once
// The main menu: play, garage, store pages and the exit confirmation.
#include "platform/behaviour.h"
#include "platform/registry.h"

namespace pk {

class Menu : public Behaviour {
 public:
  ~Menu() override;
  void start() override;
  void update() override;

  void exited();
  void yes();
  void no();
  void play();
  void shop();
  void more();
  void rate();
  void Link();

  static Menu* Instance() { return instance; }
  static void describe(ClassBuilder<Menu>& c);

  SceneObject buttons;
  SceneObject exitPanel;
  SceneObject settingsPanel;  // optional: the player's settings, opened from the menu
  AudioClip click;

 private:
  void clickFeedback();

  SceneObject ausioSource;
  bool holdClosedSettings_ = false;
  static inline Menu* instance = nullptr;
};

}  // namespace pk

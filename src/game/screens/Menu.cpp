#include "game/screens/Menu.h"

#include "game/garage/car_selection.h"
#include "game/state/store_pages.h"

namespace pk {

Menu::~Menu() {
  // The scene that held it is gone: nothing may reach it through Instance.
  if (instance == this) instance = nullptr;
}

void Menu::start() {
  instance = this;
  // A car reaches play only straight from the garage's next.
  CarSelection::Counter = 0;
  ausioSource = scenes().find("Click");
  clock().setTimeScale(1);
}

void Menu::update() {
  bool pressed = input().backPressed(), held = input().backHeld() || pressed;
  if (!held) {
    holdClosedSettings_ = false;
    return;
  }
  if (settingsPanel && settingsPanel.activeInHierarchy()) {
    // The back key leaves the settings first; the same hold does not go on to the exit panel.
    clickFeedback();
    settingsPanel.setActive(false);
    buttons.setActive(true);
    holdClosedSettings_ = true;
    return;
  }
  if (holdClosedSettings_ && !pressed) return;
  holdClosedSettings_ = false;
  // Only the panel's yes leaves: back, pressed again or held on, keeps asking.
  exited();
}

void Menu::exited() {
  clickFeedback();
  exitPanel.setActive(true);
  buttons.setActive(false);
}

void Menu::yes() {
  app().quit();
  clickFeedback();
}

void Menu::no() {
  clickFeedback();
  buttons.setActive(true);
  exitPanel.setActive(false);
}

void Menu::play() {
  clickFeedback();
  scenes().load("ModeSelection");
}

void Menu::shop() {
  clickFeedback();
  scenes().load("Shop");
}

void Menu::more() {
  clickFeedback();
  app().openUrl(menuMoreGamesPage);
}

void Menu::rate() {
  clickFeedback();
  app().openUrl(ratePage);
}

void Menu::Link() { app().openUrl(promotedAppPage); }

void Menu::clickFeedback() { ausioSource.audioSource().playOneShot(click); }

void Menu::describe(ClassBuilder<Menu>& c) {
  c.field("buttons", &Menu::buttons)
      .field("exitPanel", &Menu::exitPanel)
      .field("settingsPanel", &Menu::settingsPanel)
      .field("click", &Menu::click)
      .op("exited", &Menu::exited)
      .op("yes", &Menu::yes)
      .op("no", &Menu::no)
      .op("play", &Menu::play)
      .op("shop", &Menu::shop)
      .op("more", &Menu::more)
      .op("rate", &Menu::rate)
      .op("Link", &Menu::Link);
}

}  // namespace pk

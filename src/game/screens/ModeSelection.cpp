/*
 * Turns the player's choice of parking mode into a scene load. Each button method clicks, then
 * loads its level list, while back returns to the menu. start must run first, because it finds the
 * Click object that every click plays through.
 */
#include "game/screens/ModeSelection.h"

namespace pk {

ModeSelection::~ModeSelection() {
  // Cleared only while it still points here, so a screen that has started since keeps its place.
  if (instance == this) instance = nullptr;
}

void ModeSelection::start() {
  instance = this;
  clock().setTimeScale(1);
  ausioSource = scenes().find("Click");
}

void ModeSelection::update() {
  if (input().backHeld()) back();
}

void ModeSelection::roadParking() {
  clickFeedback();
  scenes().load("RoadLevelSelection");
}

void ModeSelection::basementParking() {
  clickFeedback();
  scenes().load("BasementLevelSelection");
}

void ModeSelection::practiceParking() {
  clickFeedback();
  scenes().load("PraticeLevelSelection");
}

void ModeSelection::back() {
  clickFeedback();
  scenes().load("Menu");
}

void ModeSelection::clickFeedback() { ausioSource.audioSource().playOneShot(click); }

void ModeSelection::describe(ClassBuilder<ModeSelection>& c) {
  c.field("click", &ModeSelection::click)
      .op("roadParking", &ModeSelection::roadParking)
      .op("basementParking", &ModeSelection::basementParking)
      .op("practiceParking", &ModeSelection::practiceParking)
      .op("back", &ModeSelection::back);
}

}  // namespace pk

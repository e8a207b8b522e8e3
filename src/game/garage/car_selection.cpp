/*
 * Runs the garage screen around one number, Counter, the index of the car on show. The arrow
 * buttons move Counter, and update() redraws the screen from it on each frame, so the button
 * handlers don't touch the car display themselves. Coins and ownership live in the store and are
 * read afresh when needed, which is how a purchase reaches the screen without further calls. The
 * pointer tables let the same loops serve the car fields and their detail panels.
 */
#include "game/garage/car_selection.h"

#include <string>

namespace pk {

namespace {

using Field = SceneObject CarSelection::*;
// Indexed by Counter, so entry 0 is car1. kDetails and kOwnedKey must keep the same order, or a
// car would show another one's details or ownership.
constexpr std::array<Field, CarSelection::cars> kCar = {
    &CarSelection::car1, &CarSelection::car2, &CarSelection::car3,
    &CarSelection::car4, &CarSelection::car5, &CarSelection::car6,
    &CarSelection::car7, &CarSelection::car8, &CarSelection::car9};
constexpr std::array<Field, CarSelection::cars> kDetails = {
    &CarSelection::car1Details, &CarSelection::car2Details, &CarSelection::car3Details,
    &CarSelection::car4Details, &CarSelection::car5Details, &CarSelection::car6Details,
    &CarSelection::car7Details, &CarSelection::car8Details, &CarSelection::car9Details};
// The ownership key of each car: the name of its display object; index 0 has none.
constexpr std::array<const char*, CarSelection::cars> kOwnedKey = {
    "", "car2", "car3", "car4", "car5", "car6", "car7", "car8", "car9"};

}  // namespace

CarSelection::~CarSelection() {
  // Clears the pointer only while it still refers to this object, so an older garage destroyed
  // after a new one has started doesn't wipe the new one's entry.
  if (instance == this) instance = nullptr;
}

void CarSelection::start() {
  instance = this;
  // A visit must not inherit a stopped or slowed clock, which would stretch the purchase notice's
  // wait.
  clock().setTimeScale(1);
  // Every visit starts at the first car, whatever was chosen before.
  Counter = 0;
  ausioSource = scenes().find("Click");
  for (int32_t i = 0; i < cars; ++i) {
    (this->*kCar[size_t(i)]).setActive(i == 0);
    (this->*kDetails[size_t(i)]).setActive(i == 0);
  }
  // The first car belongs to everyone, so the screen can open unlocked without asking the store.
  unlockd.setActive(true);
  locked.setActive(false);
  buy.setActive(false);
  LeftArrow.setActive(false);
  RightArrow.setActive(true);
  btnNext.setActive(true);
}

void CarSelection::update() {
  // Read on each frame, so the coin label follows a purchase without btn_buy having to update it.
  Total = store().getInt("TotalScore");
  app().debugPrint(std::to_string(Total));
  TotalCoins.setText(std::to_string(Total));
  if (input().backHeld()) back();
  // Counter only moves within 0-8; anything else would come from outside and shows nothing new.
  if (Counter >= 0 && Counter < cars) show(Counter);
}

void CarSelection::show(int32_t index) {
  for (int32_t i = 0; i < cars; ++i) {
    (this->*kCar[size_t(i)]).setActive(i == index);
    (this->*kDetails[size_t(i)]).setActive(i == index);
  }
  // The arrows disappear at the ends: no left arrow at index 0, no right arrow at index 8.
  LeftArrow.setActive(index != 0);
  RightArrow.setActive(index != cars - 1);
  bool mine = owned(index);
  unlockd.setActive(mine);
  locked.setActive(!mine);
  buy.setActive(!mine);
  btnNext.setActive(mine);
}

bool CarSelection::owned(int32_t index) {
  // Index 0 is answered before the key table is consulted; the other cars count as owned only when
  // their stored value is exactly 1.
  return index == 0 || store().getInt(kOwnedKey[size_t(index)]) == 1;
}

void CarSelection::btn_buy() {
  clickFeedback();
  // Rejects the free first car and keeps the index valid for the price and key tables below.
  if (Counter <= 0 || Counter >= cars) return;
  // Without this check, a second press on a car already bought would charge for it again.
  if (owned(Counter)) return;
  int32_t balance = store().getInt("TotalScore");
  int32_t cost = price[size_t(Counter)];
  // The exact price is enough. At index 1 the price is 8000: a balance of 9500 leaves 1500, 8000
  // leaves 0, and 7999 brings up the refusal notice.
  if (balance >= cost) {
    // The payment and the ownership are both written before the notice starts, so neither depends
    // on the notice running to its end.
    store().setInt("TotalScore", balance - cost);
    store().setInt(kOwnedKey[size_t(Counter)], 1);
    startSequence(my_method());
  } else {
    unAableToPurchase.setActive(true);
  }
}

TimedSequence CarSelection::my_method() {
  purchasesccessfully.setActive(true);
  // Suspends only this sequence; update() goes on running during the two seconds.
  co_await wait(purchaseNoticeSeconds);
  buy.setActive(false);
  purchasesccessfully.setActive(false);
}

void CarSelection::CounterLeft() {
  clickFeedback();
  if (Counter >= 1) --Counter;
}

void CarSelection::CounterRight() {
  clickFeedback();
  // The last step goes from 7 to 8. The 7 is cars - 2 written out, so it has to change along with
  // the number of cars.
  if (Counter <= 7) ++Counter;
}

void CarSelection::next() {
  clickFeedback();
  scenes().load("ModeSelection");
}

void CarSelection::back() {
  clickFeedback();
  scenes().load("Menu");
}

void CarSelection::buyCoins() {
  clickFeedback();
  purchasesPanel.setActive(true);
}

void CarSelection::backToPop() {
  // Closes the five notices and the coin panel together, so one handler serves them all whichever
  // is open.
  clickFeedback();
  interNotAvailable.setActive(false);
  unAableToPurchase.setActive(false);
  errorToloadAdd.setActive(false);
  purchasesccessfully.setActive(false);
  pleaseSeeCompleteAdd.setActive(false);
  purchasesPanel.setActive(false);
}

void CarSelection::clickFeedback() { ausioSource.audioSource().playOneShot(click); }

void CarSelection::describe(ClassBuilder<CarSelection>& c) {
  // Field names count from 1 and the table from 0, so "car1" is bound to entry 0.
  for (int32_t i = 0; i < cars; ++i) c.field(("car" + std::to_string(i + 1)).c_str(), kCar[size_t(i)]);
  for (int32_t i = 0; i < cars; ++i)
    c.field(("car" + std::to_string(i + 1) + "Details").c_str(), kDetails[size_t(i)]);
  c.field("locked", &CarSelection::locked)
      .field("unlockd", &CarSelection::unlockd)
      .field("buy", &CarSelection::buy)
      .field("btnNext", &CarSelection::btnNext)
      .field("LeftArrow", &CarSelection::LeftArrow)
      .field("RightArrow", &CarSelection::RightArrow)
      .field("interNotAvailable", &CarSelection::interNotAvailable)
      .field("pleaseSeeCompleteAdd", &CarSelection::pleaseSeeCompleteAdd)
      .field("errorToloadAdd", &CarSelection::errorToloadAdd)
      .field("unAableToPurchase", &CarSelection::unAableToPurchase)
      .field("purchasesccessfully", &CarSelection::purchasesccessfully)
      .field("purchasesPanel", &CarSelection::purchasesPanel)
      .field("TotalCoins", &CarSelection::TotalCoins)
      .field("click", &CarSelection::click)
      .op("btn_buy", &CarSelection::btn_buy)
      .op("CounterLeft", &CarSelection::CounterLeft)
      .op("CounterRight", &CarSelection::CounterRight)
      .op("next", &CarSelection::next)
      .op("back", &CarSelection::back)
      .op("buyCoins", &CarSelection::buyCoins)
      .op("backToPop", &CarSelection::backToPop);
}

}  // namespace pk

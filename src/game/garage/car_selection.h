#pragma once
// The garage: browsing, buying and choosing one of the nine cars.
#include <array>
#include <cstdint>

#include "platform/behaviour.h"
#include "platform/registry.h"

namespace pk {

class CarSelection : public Behaviour {
 public:
  ~CarSelection() override;
  void start() override;
  void update() override;

  void btn_buy();
  void CounterLeft();
  void CounterRight();
  void next();
  void back();
  void buyCoins();
  void backToPop();

  static CarSelection* Instance() { return instance; }
  static void describe(ClassBuilder<CarSelection>& c);

  static constexpr int32_t cars = 9;
  // Prices in coins by car index; index 0 is everyone's and costs nothing.
  static constexpr std::array<int32_t, cars> price = {0,     8000,  10000, 12000, 15000,
                                                      17000, 20000, 25000, 30000};
  static constexpr double purchaseNoticeSeconds = 2.0;

  // The chosen car index 0-8, carried into every gameplay scene.
  static inline int32_t Counter = 0;

  SceneObject car1, car2, car3, car4, car5, car6, car7, car8, car9;
  SceneObject car1Details, car2Details, car3Details, car4Details, car5Details, car6Details,
      car7Details, car8Details, car9Details;
  SceneObject locked;
  SceneObject unlockd;
  SceneObject buy;
  SceneObject btnNext;
  SceneObject LeftArrow;
  SceneObject RightArrow;
  SceneObject interNotAvailable;
  SceneObject pleaseSeeCompleteAdd;
  SceneObject errorToloadAdd;
  SceneObject unAableToPurchase;
  SceneObject purchasesccessfully;
  SceneObject purchasesPanel;
  Label TotalCoins;
  AudioClip click;

 private:
  void clickFeedback();
  void show(int32_t index);
  bool owned(int32_t index);
  TimedSequence my_method();

  SceneObject ausioSource;
  int32_t Total = 0;
  static inline CarSelection* instance = nullptr;
};

}  // namespace pk

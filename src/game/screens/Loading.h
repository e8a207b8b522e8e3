#pragma once
// The boot screen: shown at launch and after a level's home, then the main menu.
#include "platform/behaviour.h"

namespace pk {

class Loading : public Behaviour {
 public:
  void start() override;

  static constexpr double bootSeconds = 5.0;

 private:
  TimedSequence MainMenu();
};

}  // namespace pk

#pragma once
// A bar that fills over a timed wait: empty when its object shows, full after `seconds`
// of scaled game time, the same time the screen's own wait counts.
#include "platform/behaviour.h"
#include "platform/registry.h"

namespace pk {

class WaitBar : public Behaviour {
 public:
  void onEnable() override;
  void update() override;

  static void describe(ClassBuilder<WaitBar>& c) {
    c.field("fill", &WaitBar::fill).field("seconds", &WaitBar::seconds);
  }

  Image fill;
  float seconds = 5;

 private:
  double elapsed_ = 0;
};

}  // namespace pk

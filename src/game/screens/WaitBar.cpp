/*
 * Restarts from empty on each enable; a wait of zero or less fills at the first update.
 */
#include "game/screens/WaitBar.h"

namespace pk {

void WaitBar::onEnable() {
  elapsed_ = 0;
  fill.setFillAmount(0);
}

void WaitBar::update() {
  elapsed_ += clock().deltaTime();
  fill.setFillAmount(seconds > 0 ? float(elapsed_ / seconds) : 1.0f);
}

}  // namespace pk

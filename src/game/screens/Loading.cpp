#include "game/screens/Loading.h"

namespace pk {

void Loading::start() {
  // Arriving from a frozen level (home on a panel) must not stretch the wait.
  clock().setTimeScale(1);
  startSequence(MainMenu());
}

TimedSequence Loading::MainMenu() {
  co_await wait(bootSeconds);
  scenes().load("Menu");
}

}  // namespace pk

// Timed sequences started at scene start or by a tap wait exactly their time in ticks.
#include <functional>

#include "support/frontend_world.h"

namespace pk::test {
namespace {

using TimedWaits = FrontEnd;

TEST_F(TimedWaits, TimedWaitsEndOnTheirExactTick) {
  struct Case {
    const char* what;
    std::function<void()> begin;  // ends where the wait starts
    int ticks;
    std::function<bool()> done;
  };
  const Case cases[] = {
      {"the boot scene loads the menu", [&] { w.load("Boot"); }, 300, [&] { return scene() == "Menu"; }},
      {"a level button loads its level",
       [&] {
         w.load("PraticeLevelSelection");
         w.frames(1);
         ASSERT_TRUE(w.tap("level1"));
       },
       300, [&] { return scene() == "Practice"; }},
      {"the purchase notice hides",
       [&] {
         w.store().setInt("TotalScore", 8000);
         w.load("Shop");
         w.frames(1);
         ASSERT_TRUE(w.tap("RightArrow"));
         w.frames(1);
         ASSERT_TRUE(w.tap("buy"));
       },
       120, [&] { return !shown("purchasesccessfully"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.begin();
    w.frames(c.ticks - 1);
    EXPECT_FALSE(c.done()) << "a tick early";
    w.frames(1);
    EXPECT_TRUE(c.done());
  }
}

}  // namespace
}  // namespace pk::test

// What the waits show and where the stars appear outside play: the level tiles, the loading
// cover (level, record, par, tip, the chosen car) and the boot screen; the waits keep their time.
#include "game/screens/LoadingCover.h"
#include "game/state/stars.h"
#include "support/frontend_world.h"

namespace pk::test {
namespace {

using Waits = FrontEnd;

LevelRecords& recordsOf(TestWorld& w) { return *w.engine().services().records; }

int lit(TestWorld& w, const std::string& row) {
  int n = 0;
  for (int k = 1; k <= 3; ++k) n += w.obj(row + "/star" + std::to_string(k) + "/lit").activeInHierarchy();
  return n;
}

TEST_F(Waits, EachTileShowsItsLevelsStarsOnceFinished) {
  recordsOf(w).finish(1, {2, 31000});
  recordsOf(w).finish(21, {3, 20000});  // the last level: no mark key, stars all the same
  w.store().setInt("lv5", 1);           // finished before stars were kept
  w.load("PraticeLevelSelection");
  w.frames(1);
  struct Case {
    int level;
    bool row;
    int stars;
  };
  for (Case c : {Case{1, true, 2}, Case{21, true, 3}, Case{5, true, 1}, Case{2, false, 0}}) {
    SCOPED_TRACE(c.level);
    std::string row = "level" + std::to_string(c.level) + "/done";
    EXPECT_EQ(shown(row), c.row);
    w.obj(row).setActive(true);
    EXPECT_EQ(lit(w, row), c.stars);
  }
}

TEST_F(Waits, TheCoverShowsTheLevelItsRecordATipAndTheChosenCarForItsFiveSeconds) {
  recordsOf(w).finish(44, {2, 31050});
  w.store().setInt("lv43", 1);
  struct Case {
    int counter;
    bool owned;
    int car;  // shown on the stand: the garage's choice only when it is owned
  };
  for (Case c : {Case{4, true, 4}, Case{4, false, 0}, Case{0, false, 0}}) {
    SCOPED_TRACE(c.counter);
    CarSelection::Counter = c.counter;
    w.store().setInt("car5", c.owned ? 1 : 0);
    w.load("RoadLevelSelection");
    w.frames(1);
    EXPECT_FALSE(shown("stage")) << "the stand shows with the cover only";
    int64_t at = frame();
    ASSERT_TRUE(w.tap("level44"));
    w.frames(1);
    EXPECT_EQ(w.obj("Loading/top/level").label().text(), "ROAD - LEVEL 2");
    EXPECT_EQ(w.obj("Loading/top/best").label().text(),
              "BEST 0:31.0     PAR " + clockText(levelPar(44)->seconds));
    EXPECT_EQ(lit(w, "Loading/top/stars"), 2);
    EXPECT_EQ(w.obj("Loading/bottom/tip").label().text(), "TIP: " + LoadingCover::tipFor(44));
    EXPECT_TRUE(shown("stage"));
    EXPECT_FALSE(shown("Canvas/background")) << "the backdrop would hide the stand";
    for (int k = 0; k < 9; ++k) {
      EXPECT_EQ(shown("stage/turntable/car" + std::to_string(k + 1)), k == c.car) << k;
      EXPECT_EQ(shown("Loading/carName/car" + std::to_string(k + 1) + "Name"), k == c.car) << k;
    }
    until(at, 4.9);
    EXPECT_EQ(scene(), "RoadLevelSelection");
    until(at, 5.1);
    EXPECT_EQ(scene(), "Road");
  }
  // A level never parked says so.
  w.load("RoadLevelSelection");
  w.frames(1);
  w.store().setInt("lv44", 1);
  w.frames(1);
  ASSERT_TRUE(w.tap("level45"));
  w.frames(1);
  EXPECT_EQ(w.obj("Loading/top/best").label().text(), "NOT PARKED YET     PAR " + clockText(levelPar(45)->seconds));
  EXPECT_EQ(lit(w, "Loading/top/stars"), 0);
}

TEST_F(Waits, TheBootScreenShowsTheStarsAndCoinsSoFarAndKeepsItsFiveSeconds) {
  recordsOf(w).finish(3, {3, 1000});
  recordsOf(w).finish(50, {1, 1000});
  w.store().setInt("TotalScore", 4000);
  w.load("Boot");
  int64_t at = frame();
  w.frames(1);
  EXPECT_EQ(w.obj("Canvas/progress").label().text(), "STARS 4 / 189     COINS 4000");
  EXPECT_EQ(w.obj("Canvas/tip").label().text().rfind("TIP: ", 0), 0u);
  until(at, 4.9);
  EXPECT_EQ(scene(), "Boot");
  until(at, 5.1);
  EXPECT_EQ(scene(), "Menu");
}

}  // namespace
}  // namespace pk::test

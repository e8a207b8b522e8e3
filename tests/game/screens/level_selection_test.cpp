// The level lists: which locks the stored marks open, and what a level button does.
#include <map>
#include <set>

#include "support/frontend_world.h"

namespace pk::test {
namespace {

// Loads the three level lists with chosen marks, checks which locks show, and follows a tap from
// level button to gameplay scene. A lock is an object named by its bare number, and it opens when
// the level before it in the same mode holds a mark of exactly 1. Modes cover 21 levels each,
// starting at 1, 22 and 43. The chosen level lives in a static of the list's class, so it outlasts
// a scene change.
struct LockCase {
  const char* scene;
  int first;
  std::map<std::string, int32_t> marks;
  std::set<int> open;  // levels of the mode shown without a lock
};

using LevelLists = FrontEnd;

// lv10 opens 11 while 10 itself stays locked. Marks of 2 and -1 open nothing, and lv21 does not
// reach across into level 22's mode.
TEST_F(LevelLists, StoredMarksOpenExactlyTheNextLevel) {
  for (const LockCase& c : {
           LockCase{"PraticeLevelSelection", 1, {}, {1}},
           LockCase{"BasementLevelSelection", 22, {}, {22}},
           LockCase{"RoadLevelSelection", 43, {}, {43}},
           LockCase{"PraticeLevelSelection", 1, {{"lv10", 1}}, {1, 11}},
           LockCase{"PraticeLevelSelection", 1, {{"lv1", 2}, {"lv2", -1}}, {1}},
           LockCase{"PraticeLevelSelection", 1, {{"lv20", 1}, {"lv21", 1}}, {1, 21}},
           LockCase{"BasementLevelSelection", 22, {{"lv21", 1}, {"lv42", 1}}, {22}},
           LockCase{"BasementLevelSelection", 22, {{"lv22", 1}, {"lv41", 1}}, {22, 23, 42}},
           LockCase{"RoadLevelSelection", 43, {{"lv43", 1}, {"lv44", 1}, {"lv62", 1}}, {43, 44, 45, 63}},
       }) {
    SCOPED_TRACE(std::string(c.scene) + " with " + std::to_string(c.marks.size()) + " marks");
    w.store().values.clear();
    for (auto& [k, v] : c.marks) w.store().setInt(k, v);
    w.load(c.scene);
    w.frames(1);
    // Starts one past the first level, which has no lock: for 43 it checks 44 to 63.
    for (int n = c.first + 1; n <= c.first + 20; ++n)
      EXPECT_EQ(shown(std::to_string(n)), !c.open.count(n)) << "lock " << n;
  }
}

TEST_F(LevelLists, LocksOnlyOpenAndTakeTheTapsOfLockedLevels) {
  w.load("RoadLevelSelection");
  w.frames(1);
  // Locked: the overlay swallows the tap.
  EXPECT_FALSE(w.tap("level44"));
  w.frames(1);
  // No sound at all here, unlike feedback_test.cpp, which adds a TapShake system and hears a
  // knock.
  EXPECT_TRUE(heard.empty());
  EXPECT_FALSE(shown("Loading"));
  // A mark stored while the screen is up opens the lock on the next frame.
  w.store().setInt("lv43", 1);
  // The frame is needed: locks follow the store when a frame runs, not at the moment of the write.
  w.frames(1);
  EXPECT_FALSE(shown("44"));
  w.store().setInt("lv43", 0);
  w.frames(1);
  EXPECT_FALSE(shown("44")) << "a lock never shows again";
  EXPECT_TRUE(w.tap("level44"));
  EXPECT_EQ(RoadLevels::levelNo, 44);
}

TEST_F(LevelLists, LevelButtonPrintsShowsCoverAndLoadsItsModeFiveSecondsLater) {
  // Finishing 44 is what unlocks 45, the level tapped below.
  w.store().setInt("lv44", 1);
  w.load("RoadLevelSelection");
  w.frames(1);
  w.log().clear();
  // Read before the tap, so 4.9 and 5.1 seconds fall on either side of the five-second wait.
  int64_t at = frame();
  ASSERT_TRUE(w.tap("level45"));
  EXPECT_EQ(RoadLevels::levelNo, 45);
  EXPECT_EQ(w.log().count("45"), 1);
  EXPECT_TRUE(shown("Loading"));
  EXPECT_FALSE(shown("Buttons"));
  EXPECT_EQ(w.clicks(), std::vector<std::string>{"click"});
  // The back button stays over the cover.
  EXPECT_TRUE(shown("back"));
  until(at, 4.9);
  EXPECT_EQ(scene(), "RoadLevelSelection");
  until(at, 5.1);
  EXPECT_EQ(scene(), "Road");
  EXPECT_EQ(RoadLevels::levelNo, 45);
}

TEST_F(LevelLists, EnteringAListResetsOnlyItsOwnLevel) {
  PracticeLevels::levelNo = 5;
  BasementLevels::levelNo = 30;
  RoadLevels::levelNo = 50;
  // No frame is run afterwards, so the reset has to happen during the load itself.
  w.load("BasementLevelSelection");
  EXPECT_EQ(PracticeLevels::levelNo, 5);
  EXPECT_EQ(BasementLevels::levelNo, 0);
  EXPECT_EQ(RoadLevels::levelNo, 50);
}

TEST_F(LevelLists, EachListRegistersItsLevelsAndLocksByNumber) {
  for (auto [cls, first] : {std::pair{"PracticeLevels", 1}, {"BasementLevels", 22}, {"RoadLevels", 43}}) {
    SCOPED_TRACE(cls);
    const ClassInfo* info = w.registry().find(cls);
    ASSERT_NE(info, nullptr);
    for (int n = first; n <= first + 20; ++n) {
      EXPECT_TRUE(info->operations.count("level" + std::to_string(n))) << n;
      // The first level has a button but no lock field: BasementLevels has level22 to level42, but
      // l23 to l42.
      EXPECT_EQ(info->field("l" + std::to_string(n)) != nullptr, n != first) << n;
    }
    EXPECT_EQ(info->operations.size(), 22u);  // 21 levels and back
    EXPECT_FALSE(info->operations.count("level" + std::to_string(first + 21)));
  }
}

}  // namespace
}  // namespace pk::test

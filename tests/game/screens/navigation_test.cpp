// Scene-to-scene navigation, the back key, the clock at scene start and the car reset.
#include "support/frontend_world.h"

#include "game/screens/Menu.h"
#include "game/screens/ModeSelection.h"

namespace pk::test {
namespace {

// One row of the navigation graph: the scene to start in, what is done there, and the scene that
// must be current afterwards. Rows from the table further down reach the parameterised test
// through GetParam(), and edgeName turns the same row into its test name. The fixture-based tests
// after the table cover what a single row can't express: held keys, abandoned loads, and static
// state that outlives a scene.
struct Edge {
  const char* from;
  const char* trigger;  // "tap X", "back" (one frame of the key) or "wait"
  const char* loads;
};

// "Menu_tap_play_ModeSelection": where from, what, and where to, for ctest names and failures.
std::string edgeName(const Edge& e) {
  // The trigger belongs in the name because gtest needs unique ones: "tap level1" and "tap level2"
  // share both their scenes. Spaces become underscores since gtest rejects them in names.
  std::string name = std::string(e.from) + "_" + e.trigger + "_" + e.loads;
  for (char& c : name)
    if (c == ' ') c = '_';
  return name;
}
// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Edge; without
// it a failure would print the struct's raw bytes.
void PrintTo(const Edge& e, std::ostream* os) { *os << edgeName(e); }

class Navigation : public FrontEnd, public ::testing::WithParamInterface<Edge> {};

TEST_P(Navigation, TriggerLoadsScene) {
  const Edge& e = GetParam();
  if (std::string(e.from).ends_with("LevelSelection")) {
    // Open the second level of the mode too, so its button takes taps.
    for (int first : {1, 22, 43}) w.store().setInt("lv" + std::to_string(first), 1);
  }
  w.load(e.from);
  w.frames(1);
  std::string trigger = e.trigger;
  // Read before the trigger, so the waits below count from it. For Boot one frame has already run
  // since the load, which the 0.1 second margins on either side of 5 seconds absorb.
  int64_t at = frame();
  if (trigger == "back") {
    w.back(1);
  } else if (trigger.starts_with("tap ")) {
    // substr(4) drops "tap ", so "tap level22" taps "level22".
    ASSERT_TRUE(w.tap(trigger.substr(4)));
    if (trigger.find("level") != std::string::npos) {
      // A level loads 5 seconds after its button, not before.
      until(at, 4.9);
      EXPECT_EQ(scene(), e.from);
      until(at, 5.1);
    } else {
      w.frames(1);
    }
    // The fatal check protects front() on an empty list. Each click is recorded with the scene it
    // sounded in, so the first one must still name the starting scene.
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front().scene, e.from) << "the click comes before the load";
  } else {
    until(at, 4.9);
    EXPECT_EQ(scene(), e.from);
    until(at, 5.1);
  }
  EXPECT_EQ(scene(), e.loads);
}

INSTANTIATE_TEST_SUITE_P(
    Graph, Navigation,
    ::testing::Values(
        Edge{"Boot", "wait", "Menu"}, Edge{"Menu", "tap play", "ModeSelection"},
        Edge{"Menu", "tap shop", "Shop"},
        Edge{"ModeSelection", "tap practiceParking", "PraticeLevelSelection"},
        Edge{"ModeSelection", "tap basementParking", "BasementLevelSelection"},
        Edge{"ModeSelection", "tap roadParking", "RoadLevelSelection"},
        Edge{"ModeSelection", "tap back", "Menu"}, Edge{"ModeSelection", "back", "Menu"},
        Edge{"Shop", "tap back", "Menu"}, Edge{"Shop", "back", "Menu"},
        Edge{"Shop", "tap btnNext", "ModeSelection"},
        Edge{"PraticeLevelSelection", "tap back", "ModeSelection"},
        Edge{"PraticeLevelSelection", "back", "ModeSelection"},
        Edge{"PraticeLevelSelection", "tap level1", "Practice"},
        Edge{"PraticeLevelSelection", "tap level2", "Practice"},
        Edge{"BasementLevelSelection", "tap back", "ModeSelection"},
        Edge{"BasementLevelSelection", "back", "ModeSelection"},
        Edge{"BasementLevelSelection", "tap level22", "Basement"},
        Edge{"RoadLevelSelection", "tap back", "ModeSelection"},
        Edge{"RoadLevelSelection", "back", "ModeSelection"},
        Edge{"RoadLevelSelection", "tap level43", "Road"},
        Edge{"RoadLevelSelection", "tap level44", "Road"}),
    [](const ::testing::TestParamInfo<Edge>& info) { return edgeName(info.param); });

using SceneChanges = FrontEnd;

TEST_F(SceneChanges, BootIgnoresBackKeyAndWaitsFiveSecondsEvenFromAFrozenClock) {
  w.engine().clock().setTimeScale(frozenTimeScale);
  w.load("Boot");
  EXPECT_FLOAT_EQ(w.engine().clock().timeScale(), 1);
  int64_t at = frame();
  // At 60 ticks a second these 120 frames are 2 of the 5 seconds, because the limits below still
  // count from the load.
  w.back(120);
  EXPECT_EQ(scene(), "Boot");
  until(at, 4.9);
  EXPECT_EQ(scene(), "Boot");
  until(at, 5.1);
  EXPECT_EQ(scene(), "Menu");
  EXPECT_TRUE(heard.empty());
}

// A scene change doesn't use up a held key. From RoadLevelSelection, frame one clicks there and
// loads ModeSelection, frame two clicks there and loads Menu, and frame three clicks in Menu and
// opens the question.
TEST_F(SceneChanges, BackKeyHeldRepeatsInWhicheverSceneIsCurrent) {
  struct Case {
    const char* from;
    int frames;
    std::vector<std::string> clickScenes;
  };
  for (const Case& c : {
           Case{"Menu", 3, {"Menu", "Menu", "Menu"}},
           Case{"ModeSelection", 3, {"ModeSelection", "Menu", "Menu"}},
           Case{"Shop", 2, {"Shop", "Menu"}},
           Case{"RoadLevelSelection", 3, {"RoadLevelSelection", "ModeSelection", "Menu"}},
       }) {
    SCOPED_TRACE(c.from);
    // The cases share one fixture, so clicks left from the previous case would be counted in this
    // one.
    heard.clear();
    w.load(c.from);
    w.back(c.frames);
    std::vector<std::string> scenes;
    for (auto& h : heard) scenes.push_back(h.scene);
    EXPECT_EQ(scenes, c.clickScenes);
    // Every one of them ends on the main menu with its exit question open.
    EXPECT_EQ(scene(), "Menu");
    EXPECT_TRUE(shown("exitPanel"));
    EXPECT_FALSE(shown("buttons"));
  }
}

TEST_F(SceneChanges, BackKeyDuringLevelLoadStaysInModeSelection) {
  w.store().setInt("lv44", 1);
  w.load("RoadLevelSelection");
  w.frames(1);
  ASSERT_TRUE(w.tap("level45"));
  // 100 frames are well inside the level's 300-tick wait; the 400 after the back key run past its
  // end, so a surviving load would show.
  w.frames(100);
  w.back(1);
  EXPECT_EQ(scene(), "ModeSelection");
  w.frames(400);
  EXPECT_EQ(scene(), "ModeSelection") << "the level's load died with its scene";
  // Backing out cancels the load but not the choice: the static level number keeps its value.
  EXPECT_EQ(RoadLevels::levelNo, 45);
}

TEST_F(SceneChanges, EverySceneStartSetsTheClockBackToOne) {
  for (const char* s : {"Boot", "Menu", "ModeSelection", "Shop", "PraticeLevelSelection",
                        "BasementLevelSelection", "RoadLevelSelection"}) {
    SCOPED_TRACE(s);
    // Frozen again before each load, or the reset made by the previous scene would let the next
    // one pass without doing its own.
    w.engine().clock().setTimeScale(frozenTimeScale);
    w.load(s);
    EXPECT_FLOAT_EQ(w.engine().clock().timeScale(), 1);
  }
}

// An instance goes away with its scene, so a pointer from Instance() must not be kept across a
// load.
TEST_F(SceneChanges, SingletonsHoldTheirSceneWhileItLasts) {
  w.load("Menu");
  EXPECT_NE(Menu::Instance(), nullptr);
  w.load("ModeSelection");
  EXPECT_EQ(Menu::Instance(), nullptr);
  EXPECT_NE(ModeSelection::Instance(), nullptr);
  w.load("Shop");
  EXPECT_NE(CarSelection::Instance(), nullptr);
  w.load("BasementLevelSelection");
  EXPECT_NE(BasementLevels::Instance(), nullptr);
  w.load("RoadLevelSelection");
  EXPECT_NE(RoadLevels::Instance(), nullptr);
  EXPECT_EQ(BasementLevels::Instance(), nullptr);
}

TEST_F(SceneChanges, MenuAndGarageResetTheChosenCar) {
  // Counter is zero-based while the car names count from one: "car4" is index 3. Owning it is what
  // lets btnNext take the tap after three steps right.
  w.store().setInt("car4", 1);
  CarSelection::Counter = 5;
  w.load("Menu");
  EXPECT_EQ(CarSelection::Counter, 0);
  // Menu has just zeroed the counter, so it is set again to give Shop something to reset.
  CarSelection::Counter = 5;
  w.load("Shop");
  EXPECT_EQ(CarSelection::Counter, 0);
  w.frames(1);
  EXPECT_TRUE(shown("car1"));
  // Choose car index 3, take it to mode selection, and come back by the menu.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(w.tap("RightArrow"));
    w.frames(1);
  }
  ASSERT_TRUE(w.tap("btnNext"));
  w.frames(1);
  EXPECT_EQ(scene(), "ModeSelection");
  // The choice outlives the load of ModeSelection; it is the return to Menu below that clears it.
  EXPECT_EQ(CarSelection::Counter, 3);
  ASSERT_TRUE(w.tap("back"));
  w.frames(1);
  EXPECT_EQ(scene(), "Menu");
  EXPECT_EQ(CarSelection::Counter, 0);
}

}  // namespace
}  // namespace pk::test

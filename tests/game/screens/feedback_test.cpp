// What the front end shows while it waits and when a tap is refused: the bars run with
// their screens' waits, and a tap on a lock shakes it and knocks without touching the game.
#include "engine/ui/tap_shake.h"
#include "support/frontend_world.h"

namespace pk::test {
namespace {

class Feedback : public FrontEnd {
 protected:
  float fill(const std::string& path) { return w.obj(path).image().fillAmount(); }
};

TEST_F(Feedback, BarsFillInProportionToTheirWaits) {
  struct Case {
    const char* what;
    std::function<void()> arrive;  // ends on the frame the wait starts
    const char* bar;
    const char* next;  // the scene its wait ends in
  };
  const Case cases[] = {
      {"boot screen", [&] { w.load("Boot"); }, "loadingBar/fill", "Menu"},
      // Arriving from a frozen gameplay panel (home): the wait and the bar both run at 1.
      {"boot screen after home", [&] { w.engine().clock().setTimeScale(0.01f); w.load("Boot"); },
       "loadingBar/fill", "Menu"},
      {"level list's cover", [&] { w.load("RoadLevelSelection"); w.frames(1); op("RoadLevels", "level43"); },
       "Loading/bar/fill", "Road"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrive();
    EXPECT_FLOAT_EQ(fill(c.bar), 0);
    for (int n = 1; n < 300; ++n) {
      w.frames(1);
      ASSERT_NEAR(fill(c.bar), n / 300.0f, 0.004f) << "frame " << n;
    }
    EXPECT_NEAR(fill(c.bar), 1.0f, 0.004f);
    // The wait sums frame times, so it may end a frame late; the bar is full by then.
    for (int n = 0; n < 3 && scene() != c.next; ++n) w.frames(1);
    EXPECT_EQ(scene(), c.next);
  }
}

TEST_F(Feedback, ATapOnALockShakesAndKnocksAndChangesNothingElse) {
  engine::TapShake shake;
  w.engine().addSystem(&shake);
  // The scene ends while the shake still exists: the engine tells its systems on the way out.
  struct SceneEnd {
    engine::Engine& engine;
    ~SceneEnd() { engine.shutdown(); }
  } sceneEnd{w.engine()};
  w.store().setInt("TotalScore", 700);
  w.store().setInt("lv1", 1);  // level 2 open, level 3 locked
  w.load("PraticeLevelSelection");
  w.frames(1);
  auto state = [&] {
    return std::make_tuple(scene(), PracticeLevels::levelNo, shown("Buttons"), shown("Loading"),
                           shown("3"), w.store().values, w.store().writes,
                           w.engine().clock().timeScale(), w.clicks());
  };
  const auto before = state();
  const float rest = w.scene().data(w.obj("3").index()).rect->pos.x;
  heard.clear();

  EXPECT_FALSE(w.tap("level3"));  // the lock over it takes the tap
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].clip, "locked");
  float widest = 0;
  for (int n = 0; n < engine::TapShake::kFrames; ++n) {
    w.frames(1);
    widest = std::max(widest, std::abs(w.scene().data(w.obj("3").index()).rect->pos.x - rest));
  }
  EXPECT_GT(widest, 5.0f);  // it moved, visibly
  EXPECT_EQ(w.scene().data(w.obj("3").index()).rect->pos.x, rest);  // and came back
  EXPECT_EQ(shake.shaking(), 0u);
  w.frames(400);  // no load is on its way either
  EXPECT_EQ(state(), before);

  // An open level's button is no lock: its tap clicks and loads, unshaken.
  heard.clear();
  EXPECT_TRUE(w.tap("level2"));
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard[0].clip, "click");
  EXPECT_EQ(PracticeLevels::levelNo, 2);
  EXPECT_EQ(shake.shaking(), 0u);
}

TEST_F(Feedback, AFinishedLevelWearsAStarAndALockedOneKeepsItsNumber) {
  w.store().setInt("lv43", 1);
  w.store().setInt("lv44", 2);  // not a finish
  w.store().setInt("lv46", 1);  // finished out of turn: starred, though 45 is still locked
  w.load("RoadLevelSelection");
  w.frames(1);
  for (int n = 43; n <= 63; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(shown("level" + std::to_string(n) + "/done"), n == 43 || n == 46);
  }
  EXPECT_FALSE(shown("44"));
  EXPECT_TRUE(shown("45"));
  EXPECT_EQ(w.obj("45/number").label().text(), "3");  // the same number as its button's
  EXPECT_EQ(w.obj("level45/label").label().text(), "3");
}

}  // namespace
}  // namespace pk::test

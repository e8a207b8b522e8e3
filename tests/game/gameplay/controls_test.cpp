// The in-play buttons, tapped through the scene's UI: cameras, pause and resume, and the
// buttons that leave the level.
#include "support/gameplay_world.h"

namespace pk::test {
namespace {

using Controls = GameplayTest;

TEST_F(Controls, CamerasCycleThroughTheFourAndBack) {
  play(45);
  const char* cams[] = {"driveCam", "driveCam1", "driveCam2", "driveCam3"};
  // The scene starts on driveCam, so the first tap leads to driveCam1. The fourth wraps round, and
  // the fifth shows that the cycle goes on from there.
  const char* expected[] = {"driveCam1", "driveCam2", "driveCam3", "driveCam", "driveCam1"};
  for (int call = 0; call < 5; ++call) {
    SCOPED_TRACE(call + 1);
    ASSERT_TRUE(world.tap("cameras"));
    for (const char* cam : cams) EXPECT_EQ(shown(cam), std::string(cam) == expected[call]) << cam;
  }
  EXPECT_EQ(world.clicks(), std::vector<std::string>(5, "click"));
}

// The meter steps by frame and not by game time. Ten paused frames add the full 0.05, taking it
// from about 0.25 to 0.30, although the clock moves by less than two milliseconds.
TEST_F(Controls, PauseFreezesTheClockButNotTheMeter) {
  play(45);
  holdBay();
  world.frames(50);
  float before = fill();
  ASSERT_TRUE(world.tap("pause"));
  EXPECT_TRUE(shown("pasuePanel"));
  EXPECT_FALSE(shown("myButtons"));
  EXPECT_FALSE(shown("driveButtons"));
  EXPECT_FALSE(world.obj("steeringImg").image().enabled());
  EXPECT_FLOAT_EQ(timeScale(), 0.01f);
  world.frames(10);
  EXPECT_NEAR(fill(), before + 10 * 0.005f, 1e-5);

  ASSERT_TRUE(world.tap("pasuePanel/resume"));
  EXPECT_EQ(timeScale(), 1.0f);
  EXPECT_FALSE(shown("pasuePanel"));
  EXPECT_TRUE(shown("myButtons"));
  EXPECT_TRUE(shown("driveButtons"));
  EXPECT_TRUE(world.obj("steeringImg").image().enabled());

  // Paused with the bay held, the level still completes under the pause panel.
  ASSERT_TRUE(world.tap("pause"));
  // 50 + 10 held frames came before, so this makes 210, beyond the 202 that completion takes.
  world.frames(150);
  EXPECT_TRUE(shown("completepanel"));
  EXPECT_TRUE(shown("pasuePanel"));
  EXPECT_EQ(stored("TotalScore"), 1000);
  // Resuming over a full meter: the next frame hides the controls and freezes again.
  ASSERT_TRUE(world.tap("pasuePanel/resume"));
  EXPECT_EQ(timeScale(), 1.0f);
  world.frames(1);
  EXPECT_FLOAT_EQ(timeScale(), 0.01f);
  EXPECT_FALSE(shown("driveButtons"));
  // Two pauses and two resumes, one click for each tap.
  EXPECT_EQ(world.clicks().size(), 4u);
}

// "next" goes to the level selection of the mode that the level belongs to, so levels 3, 30 and 50
// cover the three modes.
TEST_F(Controls, LeavingButtonsLoadTheirScenes) {
  struct Case {
    int level;
    const char* button;
    const char* scene;
  };
  const Case cases[] = {
      {3, "completepanel/next", "PraticeLevelSelection"},
      {30, "completepanel/next", "BasementLevelSelection"},
      {50, "completepanel/next", "RoadLevelSelection"},
      {30, "completepanel/home", "Boot"},
      {50, "completepanel/restart", "Road"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    play(c.level);
    completeLevel();
    ASSERT_TRUE(world.tap(c.button));
    // Checked before the frame runs, because the scene change in that frame starts a new click
    // record.
    EXPECT_EQ(world.clicks(), std::vector<std::string>{"click"});
    world.frames(1);
    EXPECT_EQ(world.engine().activeName(), c.scene);
  }
}

TEST_F(Controls, MoreOpensTheDeveloperPage) {
  play(45);
  ASSERT_TRUE(world.tap("pause"));
  ASSERT_TRUE(world.tap("pasuePanel/more"));
  ASSERT_EQ(world.engine().app().opened.size(), 1u);
  EXPECT_NE(world.engine().app().opened[0].find("/store/apps/developer?id="), std::string::npos);
  EXPECT_EQ(world.engine().activeName(), "Road");
  // One click for pause and one for more.
  EXPECT_EQ(world.clicks().size(), 2u);
}

}  // namespace
}  // namespace pk::test

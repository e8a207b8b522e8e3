// Stars for a finished level: the run's time and nearest approach, the record they leave
// beside the progress keys, and what the completion panel shows of them.
#include "game/gameplay/LevelStars.h"
#include "game/state/progress.h"
#include "game/state/stars.h"
#include "support/gameplay_world.h"

namespace pk::test {
namespace {

// How near the car stands to the nearest obstacle, as a test sets it.
class NearFixture final : public Physics {
 public:
  bool raycast(Vec3, Vec3, float, RaycastHit*) const override { return false; }
  float clearance(SceneObject, float maxDistance) const override { return std::min(gap, maxDistance); }
  float gap = 10;
};

class Stars : public GameplayTest {
 protected:
  void SetUp() override {
    GameplayTest::SetUp();
    world.engine().setPhysics(&near);
  }
  void TearDown() override { world.engine().setPhysics(nullptr); }
  LevelRecords& records() { return *world.engine().services().records; }
  int litStars() {
    int n = 0;
    for (int k = 1; k <= 3; ++k) n += shown("completepanel/box/stars/star" + std::to_string(k) + "/lit");
    return n;
  }
  std::string text(const std::string& path) { return world.obj(path).label().text(); }
  NearFixture near;
};

TEST_F(Stars, TheTimeAndTheNearestApproachDecideThemAndTheRecordKeepsTheBest) {
  const LevelPar& par = *levelPar(5);
  const int meterFrames = 201;  // held frames the run counts: the 202nd completes it
  struct Case {
    const char* what;
    double driveSeconds;  // before the bay is held
    float nearest;
    int stars;            // this run's
    LevelRecord kept;     // after it, the best so far
  };
  auto ms = [&](double drive) { return int32_t(std::lround((drive * 60 + meterFrames) / 60 * 1000)); };
  // Half a second over whole ones keeps the shown tenths clear of a rounding edge.
  double quick = std::floor(par.seconds - meterFrames / 60.0 - 1) + 0.5, slow = par.seconds + 5.5;
  const Case cases[] = {
      {"slow and close", slow, par.nearMiss * 0.5f, 1, {1, ms(slow)}},
      {"slow and clear", slow, par.nearMiss + 0.01f, 2, {2, ms(slow)}},
      {"quick, clear by a hair", quick, par.nearMiss, 3, {3, ms(quick)}},
      {"quicker still but close", quick - 2, 0.0f, 1, {3, ms(quick - 2)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    near.gap = 10;
    play(5);
    world.frames(2);
    near.gap = c.nearest;  // one frame that near is enough
    world.frames(1);
    near.gap = 10;
    world.frames(int(std::lround(c.driveSeconds * 60)) - 3);
    completeLevel();
    ASSERT_TRUE(shown("completepanel"));
    EXPECT_EQ(litStars(), c.stars);
    EXPECT_EQ(records().get(5), c.kept);
    EXPECT_EQ(text("timeText"), "TIME " + clockText(ms(c.driveSeconds) / 1000.0));
  }
  // The panel says what the run's time was beside the best, and what the next star asks for.
  EXPECT_EQ(text("bestText"), "BEST " + clockText(ms(quick - 2) / 1000.0) + "  NEW!");
  EXPECT_NE(text("completepanel/box/hint").find("cm from everything"), std::string::npos);
}

TEST_F(Stars, EarningThemChangesNoProgressKey) {
  for (int level : {1, 21}) {  // 21, the last of its mode, has no mark and a record all the same
    SCOPED_TRACE(level);
    world.store().values.clear();
    play(level);
    completeLevel();
    world.frames(30);  // the panel stands; marks are written frame after frame
    EXPECT_EQ(records().get(level).stars, 3);
    std::map<std::string, int32_t, std::less<>> want{{kTotalScoreKey, 1000}};
    if (level == 1) want["lv1"] = 1;
    EXPECT_EQ(world.store().values, want);
  }
}

TEST_F(Stars, PausedAndFrozenTimeIsNotTheRunsTime) {
  play(45);
  world.frames(60);
  world.tap("myButtons/pause");
  world.frames(6000);  // a long look at the pause panel
  world.tap("pasuePanel/resume");
  completeLevel();
  ASSERT_TRUE(shown("completepanel"));
  double seconds = (60 + 201) / 60.0;
  EXPECT_EQ(text("timeText"), "TIME " + clockText(seconds));
  world.frames(600);  // the panel stands with the clock frozen: the record does not move
  EXPECT_EQ(records().get(45).bestMs, int32_t(std::lround(seconds * 1000)));
}

}  // namespace
}  // namespace pk::test

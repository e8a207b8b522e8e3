// The bay shows the player where they stand: each corner's stretch of line lights while its
// zone holds, all the lines turn green while the meter fills, and the bar over the bay
// follows the HUD's meter.
#include "game/gameplay/BayDisplay.h"
#include "support/gameplay_world.h"

namespace pk::test {
namespace {

using BayLights = GameplayTest;

TEST_F(BayLights, TheBayLightsItsHeldCornersAndShowsTheMeter) {
  play(43);
  std::string bay = "lv43/bay";
  auto corner = [&](int k) { return world.obj(bay + "/bayCorner" + std::to_string(k) + "/side").renderer().color(0); };
  auto line = [&] { return world.obj(bay + "/bayLineLeft").renderer().color(0); };
  SceneObject meter = world.obj(bay + "/bayMeter"), fillBar = world.obj(bay + "/bayMeter/fill");
  world.frames(1);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(corner(k), BayDisplay::kPaint);
  EXPECT_FALSE(meter.activeSelf());

  struct Step {
    const char* what;
    std::initializer_list<int> enter, leave;
    bool corners[4];
    Color lines;
  };
  const Step steps[] = {
      {"the front left corner in", {0}, {}, {true, false, false, false}, BayDisplay::kPaint},
      {"both front corners in", {1}, {}, {true, true, false, false}, BayDisplay::kPaint},
      {"all four: the meter fills", {2, 3}, {}, {true, true, true, true}, BayDisplay::kLit},
      {"a rear corner out again", {}, {3}, {true, true, true, false}, BayDisplay::kPaint},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    enter(s.enter);
    leave(s.leave);
    world.frames(30);
    bool all = s.lines == BayDisplay::kLit;
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(corner(k), all ? BayDisplay::kLit : s.corners[k] ? BayDisplay::kHeld : BayDisplay::kPaint) << k;
    EXPECT_EQ(line(), s.lines);
    EXPECT_TRUE(meter.activeSelf());
    // The bar shows the HUD's meter, within the frame it lags behind.
    EXPECT_NEAR(fillBar.localScale().x, std::max(fill(), 0.001f), 1.0f / 200);
    if (all) EXPECT_GT(fill(), 0.1f);
  }
  leave({0, 1, 2});
  world.frames(1);
  EXPECT_FALSE(meter.activeSelf());
  EXPECT_EQ(corner(0), BayDisplay::kPaint);
}

}  // namespace
}  // namespace pk::test

// The in-play readouts: the level as its tile names it, the speed, the reverse sign and
// the camera button naming the camera the cycle shows.
#include "game/gameplay/PlayHud.h"
#include "support/gameplay_world.h"

namespace pk::test {
namespace {

TEST(PlayHudText, NamesTheLevelAsItsTileDoes) {
  struct Case {
    const char* scene;
    int32_t level;
    const char* text;
  };
  // The number shown counts within the mode: level 45 is 45 - 43 + 1 = 3 on the road. A level
  // outside the scene's mode, such as 22 on the road, gives an empty text, and so does a scene
  // without a mode.
  const Case cases[] = {{"Practice", 1, "PRACTICE - LEVEL 1"}, {"Practice", 21, "PRACTICE - LEVEL 21"},
                        {"Basement", 22, "BASEMENT - LEVEL 1"}, {"Road", 45, "ROAD - LEVEL 3"},
                        {"Road", 63, "ROAD - LEVEL 21"},        {"Road", 0, ""},
                        {"Road", 22, ""},                        {"Shop", 5, ""}};
  for (const Case& c : cases) EXPECT_EQ(PlayHud::levelText(c.scene, c.level), c.text) << c.scene << c.level;
}

class PlayHudScene : public GameplayTest {
 protected:
  std::string text(const std::string& path) { return world.obj(path).label().text(); }
  void roll(Vec3 v) { world.obj("car1").rigidBody().setVelocity(v); }
};

TEST_F(PlayHudScene, SpeedReverseAndCameraFollowThePlay) {
  play(45);
  world.frames(1);
  EXPECT_EQ(text("levelLabel"), "ROAD - LEVEL 3");
  EXPECT_EQ(text("speedValue"), "0");
  EXPECT_FALSE(shown("reverseSign"));

  Vec3 forward = world.obj("car1").forward();
  struct Roll {
    float along;  // m/s along the car's facing, negative backwards
    const char* kmh;
    bool reverse;
  };
  // The speed is the size of the velocity times 3.6, rounded: 0.2 m/s is 0.72 and reads "1", 2.5
  // reads "9". A slow roll backwards of 0.2 m/s does not light the reverse sign. The last row
  // checks that the sign goes out again.
  const Roll rolls[] = {{5, "18", false}, {-0.2f, "1", false}, {-2.5f, "9", true}, {0, "0", false}};
  for (const Roll& r : rolls) {
    SCOPED_TRACE(r.along);
    roll(forward * r.along);
    world.frames(1);
    EXPECT_EQ(text("speedValue"), r.kmh);
    EXPECT_EQ(shown("reverseSign"), r.reverse);
  }

  EXPECT_EQ(text("cameras/text"), "CHASE");
  // Five taps over four cameras, so the names are seen to wrap round.
  for (const char* name : {"TOP", "DRIVER", "SIDE", "CHASE", "TOP"}) {
    world.tap("cameras");
    world.frames(1);
    EXPECT_EQ(text("cameras/text"), name);
  }
}

}  // namespace
}  // namespace pk::test

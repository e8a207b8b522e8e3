// A window rests while the frame it would draw is the one on screen: the signature must see
// every change a player would see, and nothing else.
#include "engine/app/frame_signature.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/world.h"

namespace pk::test {
namespace {

using engine::FrameSignature;

// Starts from a new FrameSignature on every call, so nothing carries over and two results can be
// compared directly. The scene goes in before the UI draw list. The animation flag is worked out
// in a local that starts false and is copied out only for callers that pass a pointer.
uint64_t signatureOf(TestWorld& w, float gameSeconds = 0, bool* animating = nullptr) {
  FrameSignature s;
  bool a = false;
  s.addScene(w.scene(), gameSeconds, &a);
  s.addUi(engine::buildUiDrawList(w.scene(), w.engine().ui()));
  if (animating) *animating = a;
  return s.value();
}

// A crate, a wheel, a camera and a label.
struct Stage {
  TestWorld world{false};
  Stage() {
    nlohmann::json box = {{"renderer", {{"mesh", "box"}, {"materials", {"red"}}}}};
    nlohmann::json wheel = {{"wheelCollider", nlohmann::json::object()}};
    world.loadJson({{"materials", {{"red", {{"color", "#ff0000"}}}}},
                    {"objects",
                     {{{"name", "crate"}, {"position", {0, 0, 0}}, {"components", box}},
                      {{"name", "tyre"}, {"components", wheel}},
                      {{"name", "eye"}, {"position", {0, 5, -10}}, {"components", {{"camera", nlohmann::json::object()}}}},
                      {{"name", "Canvas"},
                       {"components", {{"canvas", nlohmann::json::object()}}},
                       {"children", {{{"name", "caption"}, {"components", {{"label", {{"text", "PLAY"}, {"size", 40}}}}}}}}}}}});
  }
  // Runs before the `world` member is destroyed, so the engine shuts down while its world still
  // exists.
  ~Stage() { world.engine().shutdown(); }
};

TEST(Signature, EveryVisibleChangeShowsAndAStillSceneDoesNot) {
  Stage stage;
  TestWorld& world = stage.world;
  uint64_t still = signatureOf(world);
  world.frames(5);
  EXPECT_EQ(signatureOf(world), still) << "nothing moved";
  // Two millionths must go unseen while the move of 0.001 in the table below must be seen, so the
  // cut-off has to lie between the two.
  world.obj("crate").setPosition({0, 0.000002f, 0});
  EXPECT_EQ(signatureOf(world), still) << "a body settling on its springs by microns shows nothing";
  world.obj("crate").setPosition({0, 0, 0});
  struct Case {
    const char* what;
    std::function<void(TestWorld&)> change;
  } cases[] = {
      {"an object moves", [](TestWorld& w) { w.obj("crate").setPosition({0, 0.001f, 0}); }},
      {"an object turns", [](TestWorld& w) { w.obj("crate").setRotation(Quat::angleAxis(1, Vec3::up())); }},
      {"an object goes", [](TestWorld& w) { w.obj("crate").setActive(false); }},
      {"a colour changes", [](TestWorld& w) { w.scene().data(w.obj("crate").index()).renderer->materials[0].color.g = 0.5f; }},
      {"a renderer is switched off", [](TestWorld& w) { w.scene().data(w.obj("crate").index()).renderer->enabled = false; }},
      {"the camera moves", [](TestWorld& w) { w.obj("eye").setPosition({0, 5, -9}); }},
      {"the sky changes", [](TestWorld& w) { w.scene().skybox = "skybox3"; }},
      {"a wheel steers", [](TestWorld& w) { w.scene().data(w.obj("tyre").index()).wheelCollider->steerAngle = 10; }},
      {"a label's text changes", [](TestWorld& w) { w.scene().data(w.obj("caption").index()).label->text = "PLAY!"; }},
  };
  for (const Case& c : cases) {
    // A new stage for each case keeps one change from masking another, and `before` comes from the
    // same world that is then changed.
    Stage fresh;
    uint64_t before = signatureOf(fresh.world);
    c.change(fresh.world);
    EXPECT_NE(signatureOf(fresh.world), before) << c.what;
  }
}

TEST(Signature, AWheelTurningOverGameTimeIsAnimation) {
  Stage stage;
  TestWorld& world = stage.world;
  // Starts true so that the first expectation fails if the flag is left unwritten.
  bool animating = true;
  signatureOf(world, 1.0f / 60, &animating);
  EXPECT_FALSE(animating);
  // 100 turns a minute is 600 degrees a second, which makes 10 degrees in 1/60 s.
  world.scene().data(world.obj("tyre").index()).wheelCollider->rpm = 100;  // 10 degrees a frame
  signatureOf(world, 1.0f / 60, &animating);
  EXPECT_TRUE(animating);
  signatureOf(world, 0, &animating);
  EXPECT_FALSE(animating) << "a frozen clock turns nothing";
  // 600 degrees a second over 0.01/60 s is 0.1 degree, too little to count as animation.
  signatureOf(world, 0.01f / 60, &animating);
  EXPECT_FALSE(animating) << "a paused clock turns it by a tenth of a degree";
  // 0.2/60 s at 600 degrees a second is 2 degrees, so the flag must turn on somewhere above 0.1
  // and no later than 2 degrees.
  signatureOf(world, 0.1f / 60 * 2, &animating);
  EXPECT_TRUE(animating) << "until the turn since the last drawn frame shows";
}

// The screens a player rests on show the same frame tick after tick once they have settled.
TEST(SignatureOfScreens, MenusAtRestKeepTheirSignature) {
  for (const char* name : {"Menu", "ModeSelection", "RoadLevelSelection", "BasementLevelSelection"}) {
    TestWorld world;
    world.load(name);
    // Lets any opening motion finish first; a signature taken at load could catch a screen still
    // on its way in.
    world.frames(120);
    uint64_t settled = signatureOf(world);
    world.frames(60);
    // An EXPECT, so a failure on one screen still reaches the shutdown and the remaining screens.
    EXPECT_EQ(signatureOf(world), settled) << name;
    world.engine().shutdown();
  }
}

}  // namespace
}  // namespace pk::test

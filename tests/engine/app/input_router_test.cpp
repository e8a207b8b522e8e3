// One road for input: the full-screen ad first, then the UI, then the driving controls; keys
// and pads drive only while the on-screen driving controls are shown.
#include "engine/app/input_router.h"

#include "engine/ads/house_ad_service.h"
#include "engine/app/game_loop.h"
#include "engine/app/modules.h"
#include "support/gameplay_world.h"
#include "stepped_window.h"

namespace pk::test {
namespace {

using engine::InputEvent;
using engine::Key;
using K = InputEvent::Kind;

class Routing : public GameplayTest {
 protected:
  engine::Modules modules = engine::createModules(world.engine(), world.registry(), true);
  SteppedWindow window{1.0 / 60};
  engine::GameLoop loop{world.engine(), window};
  ~Routing() override { world.engine().shutdown(); }

  // A finger down and up at the centre of a UI element, through the loop as a script taps.
  void tap(const std::string& path) {
    auto r = world.engine().ui().rectOf(world.scene(), world.obj(path).index());
    ASSERT_TRUE(r) << path;
    InputEvent e;
    e.id = engine::kScriptPointer;
    e.at = r->center();
    e.kind = K::PointerDown;
    loop.post(e);
    e.kind = K::PointerUp;
    loop.post(e);
  }
  static InputEvent key(K kind, Key k) {
    InputEvent e;
    e.kind = kind;
    e.code = int32_t(k);
    return e;
  }
  float throttle() { return world.engine().input().drive.throttle; }
};

TEST_F(Routing, KeysAndPadsDriveOnlyWhileTheDrivingControlsShow) {
  InputEvent pad;
  pad.kind = K::PadAxis;
  pad.code = int32_t(engine::PadAxis::RightTrigger);
  pad.value = 1;
  for (InputEvent press : {key(K::KeyDown, Key::Up), pad}) {
    SCOPED_TRACE(int(press.kind));
    play(45);
    loop.tick();
    window.queued.push_back(press);
    loop.tick();
    EXPECT_EQ(throttle(), 1);
    tap("pause");
    loop.tick();
    ASSERT_TRUE(shown("pasuePanel"));
    EXPECT_EQ(throttle(), 0) << "held while paused, it does not reach the car";
    tap("pasuePanel/resume");
    loop.tick();
    EXPECT_EQ(throttle(), 1) << "still held after resume, it drives again";
    InputEvent release = press;
    if (press.kind == K::KeyDown) release.kind = K::KeyUp;
    release.value = 0;
    window.queued.push_back(release);
    loop.tick();
    EXPECT_EQ(throttle(), 0);
  }
}

TEST_F(Routing, AFullScreenAdTakesTapsAndTheBackKeyBeforeTheGame) {
  play(45);
  auto* ads = engine::HouseAdService::current();
  ASSERT_TRUE(ads);
  ads->update(ads->settings().gapSeconds);
  ads->interstitialBreak();
  ASSERT_TRUE(ads->coversScreen());
  tap("pause");
  loop.tick();
  EXPECT_FALSE(shown("pasuePanel")) << "the button under the ad saw the tap";
  window.queued.push_back(key(K::KeyDown, Key::Back));
  loop.tick();
  EXPECT_FALSE(ads->coversScreen());
  EXPECT_FALSE(world.engine().input().backHeld()) << "the back that closed the ad reached the game";
  // With the ad gone the same tap reaches the game.
  tap("pause");
  loop.tick();
  EXPECT_TRUE(shown("pasuePanel"));
}

TEST_F(Routing, ABackPressLetGoBeforeTheTickIsHeldForThatTickOnly) {
  // A phone's back gesture (and a quick key tap on a slow frame) brings the press and the
  // release in one batch: the screens that act on a held key must still see it once.
  InputEvent padDown;
  padDown.kind = K::PadButtonDown;
  padDown.code = int32_t(engine::PadButton::Back);
  padDown.device = 1;
  InputEvent padUp = padDown;
  padUp.kind = K::PadButtonUp;
  for (auto [down, up] : {std::pair{key(K::KeyDown, Key::Back), key(K::KeyUp, Key::Back)}, std::pair{padDown, padUp}}) {
    SCOPED_TRACE(int(down.kind));
    play(45);
    loop.tick();
    window.queued.push_back(down);
    window.queued.push_back(up);
    loop.tick();
    EXPECT_TRUE(world.engine().input().backHeld());
    loop.tick();
    EXPECT_FALSE(world.engine().input().backHeld()) << "held on after the tick it was pressed in";
  }
}

TEST_F(Routing, PadButtonsTheStickAndKeysWorkTheMenusButNothingUnderAnAd) {
  auto pad = [](K kind, int32_t code, float value = 0) {
    InputEvent e;
    e.kind = kind;
    e.code = code;
    e.value = value;
    e.device = 1;
    return e;
  };
  play(45);
  loop.tick();
  window.queued.push_back(pad(K::PadButtonDown, int32_t(engine::PadButton::Start)));
  window.queued.push_back(pad(K::PadButtonUp, int32_t(engine::PadButton::Start)));
  loop.tick();
  loop.tick();
  ASSERT_TRUE(shown("pasuePanel")) << "Start pauses";
  // Paused, the stick shows the focus on the panel's first button and A presses it.
  window.queued.push_back(pad(K::PadAxis, int32_t(engine::PadAxis::LeftY), 0.9f));
  window.queued.push_back(pad(K::PadAxis, int32_t(engine::PadAxis::LeftY), 0));
  window.queued.push_back(pad(K::PadButtonDown, int32_t(engine::PadButton::A)));
  loop.tick();
  loop.tick();
  EXPECT_FALSE(shown("pasuePanel")) << "A pressed resume";
  EXPECT_FLOAT_EQ(world.engine().clock().timeScale(), 1);

  auto* ads = engine::HouseAdService::current();
  ASSERT_TRUE(ads);
  ads->update(ads->settings().gapSeconds);
  ads->interstitialBreak();
  ASSERT_TRUE(ads->coversScreen());
  window.queued.push_back(key(K::KeyDown, Key::Pause));
  loop.tick();
  loop.tick();
  EXPECT_FALSE(shown("pasuePanel")) << "the pause key reached the game under the ad";
}

TEST_F(Routing, ABackKeyTappedWithinOneTickGoesBackOnceAndOnlyOnce) {
  world.load("Shop");
  loop.tick();
  // Down and up in one frame (a phone's back gesture): held for the one tick they land in.
  window.queued.push_back(key(K::KeyDown, Key::Back));
  window.queued.push_back(key(K::KeyUp, Key::Back));
  loop.tick();
  EXPECT_EQ(world.engine().activeName(), "Menu");
  for (int i = 0; i < 5; ++i) loop.tick();
  EXPECT_FALSE(world.engine().input().backHeld());
  EXPECT_FALSE(shown("exitPanel")) << "the one tap also went back on the menu it opened";
  EXPECT_TRUE(shown("buttons"));
}

TEST_F(Routing, ThePlayersSteeringChoiceReachesTheOnScreenWheel) {
  PlayerSettings p;
  p.steering = PlayerSettings::Steering::Buttons;
  world.engine().preferences().set(p);
  play(45);
  loop.tick();
  auto r = world.engine().ui().rectOf(world.scene(), world.obj("steeringImg").index());
  ASSERT_TRUE(r);
  InputEvent e;
  e.kind = K::PointerDown;
  e.id = 0;
  e.at = {r->x + r->w * 0.2f, r->y + r->h / 2};  // the left half: the left button
  window.queued.push_back(e);
  for (int i = 0; i < 30; ++i) loop.tick();
  EXPECT_FLOAT_EQ(world.engine().input().drive.steer, -1);
}

TEST_F(Routing, EventsOfAFrameWithoutATickBelongToTheNextTick) {
  play(45);
  window.step_ = 1.0 / 240;
  TakenEvents taken;
  loop.parts.tap = &taken;
  auto ticksOfEvents = [&] {
    std::vector<int64_t> ticks;
    for (auto& [tick, _] : taken.events) ticks.push_back(tick);
    return ticks;
  };
  while (true) {
    int64_t before = loop.ticks();
    loop.frame();
    if (loop.ticks() == before) break;  // the next frame runs no tick either
  }
  window.queued.push_back(key(K::KeyDown, Key::Up));
  int64_t before = loop.ticks();
  loop.frame();
  ASSERT_EQ(loop.ticks(), before) << "the test wants a frame with no tick";
  EXPECT_TRUE(ticksOfEvents().empty());
  loop.tick();
  EXPECT_EQ(ticksOfEvents(), std::vector<int64_t>{before + 1});
  EXPECT_EQ(throttle(), 1);
}

}  // namespace
}  // namespace pk::test

// The fixed game tick: real time in, whole ticks out, whatever the drawn frame rate.
#include "engine/app/game_loop.h"

#include "engine/app/recording.h"

#include "engine/core/tick_clock.h"
#include "game/state/parking_mode.h"
#include "support/gameplay_world.h"
#include "stepped_window.h"

namespace pk::test {
namespace {

using engine::GameLoop;
using engine::TickClock;

TEST(TickClockTest, RealTimeBecomesSixtyTicksASecondUpToFourAFrame) {
  struct Case {
    double frameSeconds;
    int frames;
    int ticks;
  };
  // Down to 15 drawn frames a second the game keeps real time; slower, it slows down.
  for (Case c : {Case{1.0 / 60, 600, 600}, Case{1.0 / 30, 300, 600}, Case{1.0 / 144, 1440, 600},
                 Case{1.0 / 15, 150, 600}, Case{1.0 / 10, 100, 400}, Case{3.0, 1, 4}}) {
    SCOPED_TRACE(c.frameSeconds);
    TickClock clock;
    int ticks = 0, most = 0;
    for (int i = 0; i < c.frames; ++i) {
      int n = clock.advance(c.frameSeconds);
      ticks += n;
      most = std::max(most, n);
    }
    EXPECT_NEAR(ticks, c.ticks, 1);
    EXPECT_LE(most, TickClock::kMaxTicksPerFrame);
    EXPECT_GE(clock.alpha(), 0);
    EXPECT_LE(clock.alpha(), 1);
  }
}

using Meter = GameplayTest;

// Looks at the start of each tick, as the tick's own modules do; it outlives the engine it watches.
struct TickWatch final : engine::System {
  std::function<void()> atTick;
  void physicsUpdate(engine::Scene&, double) override {
    if (atTick) atTick();
  }
};

TEST_F(Meter, CompletesAfterTheSameTicksAtAnyDrawnFrameRate) {
  static TickWatch watch;
  world.engine().addSystem(&watch);
  for (int fps : {30, 60, 144}) {
    SCOPED_TRACE(fps);
    play(45);
    holdBay();
    SteppedWindow window(1.0 / fps);
    GameLoop loop(world.engine(), window);
    int64_t completedAt = 0;
    watch.atTick = [&] {
      if (!completedAt && shown("completepanel")) completedAt = loop.ticks();
    };
    while (!completedAt && loop.ticks() < 1000) loop.frame();
    watch.atTick = nullptr;
    // Full after 201 held ticks, the panel in the tick after: 202 ticks, 3.37 s of real time.
    EXPECT_EQ(completedAt, 202);
    EXPECT_NEAR(window.drawn, 202.0 * fps / 60, 3.0);
  }
}

TEST_F(Meter, ALevelLeftInTheBackgroundWaitsPausedAndAReplayPausesItToo) {
  engine::Recording recorded;
  for (bool replay : {false, true}) {
    SCOPED_TRACE(replay ? "replayed" : "live");
    play(45);
    SteppedWindow window(1.0 / 60);
    GameLoop loop(world.engine(), window);
    TakenEvents taken;
    if (replay) loop.parts.source = &recorded;
    else loop.parts.tap = &taken;
    for (int i = 0; i < 10; ++i) loop.frame();
    ASSERT_FALSE(shown("pasuePanel"));
    if (!replay) {
      window.hidden = true;
      for (int i = 0; i < 5; ++i) loop.frame();
      EXPECT_EQ(loop.ticks(), 10) << "no ticks while away";
      EXPECT_TRUE(shown("pasuePanel")) << "paused while away";
      window.hidden = false;
    }
    for (int i = 0; i < 5; ++i) loop.frame();
    EXPECT_TRUE(shown("pasuePanel"));
    EXPECT_FLOAT_EQ(timeScale(), frozenTimeScale);
    for (auto& [tick, e] : taken.events) recorded.events.push_back({tick, e});
  }
}

// A small scene with a body that a test moves by hand between ticks.
nlohmann::json movingScene() {
  return {{"objects", {{{"name", "box"}, {"position", {0, 0, 0}}}, {{"name", "still"}, {"position", {5, 0, 0}}}}}};
}

TEST(PoseBlendTest, DrawsMovedObjectsBetweenTheirLastTwoTicksAndPutsThemBack) {
  TestWorld world(false);
  world.loadJson(movingScene());
  SceneObject box = world.obj("box"), still = world.obj("still");
  engine::PoseBlend blend;
  struct Case {
    Vec3 to;
    double alpha;
    Vec3 drawn;
  };
  // Farther than a car goes in a tick is a teleport: drawn where it landed.
  for (Case c : {Case{{1, 0, 0}, 0.25, {0.25f, 0, 0}}, Case{{1, 2, 0}, 0.5, {0.5f, 1, 0}},
                 Case{{40, 0, 0}, 0.5, {40, 0, 0}}}) {
    box.setPosition({0, 0, 0});
    blend.capture(world.engine());
    box.setPosition(c.to);
    blend.apply(world.engine(), c.alpha);
    EXPECT_NEAR(distance(box.position(), c.drawn), 0, 1e-5);
    EXPECT_EQ(still.position(), Vec3(5, 0, 0));
    blend.restore(world.engine());
    EXPECT_EQ(box.position(), c.to);
  }
  // A tick that loaded a scene blends nothing from the old one.
  blend.capture(world.engine());
  world.loadJson(movingScene());
  world.obj("box").setPosition({1, 0, 0});
  blend.apply(world.engine(), 0.5);
  EXPECT_EQ(world.obj("box").position(), Vec3(1, 0, 0));
  blend.restore(world.engine());
}

TEST(GameLoopTest, TheWindowShowsTheCarBetweenTicks) {
  // A high drawn rate: frames between ticks draw the car part-way; the tick's own pose stays.
  TestWorld world(false);
  world.loadJson(movingScene());
  SteppedWindow window(1.0 / 240);
  GameLoop loop(world.engine(), window);
  std::vector<float> drawnX;
  window.onRender = [&] { drawnX.push_back(world.obj("box").position().x); };
  for (int tick = 1; tick <= 3; ++tick) {
    world.obj("box").setPosition({float(tick - 1), 0, 0});
    loop.tick();
    world.obj("box").setPosition({float(tick), 0, 0});
  }
  while (drawnX.size() < 12) loop.frame();
  EXPECT_EQ(world.obj("box").position().x, 3);
  int between = 0;
  for (float x : drawnX) between += x != std::round(x);
  EXPECT_GT(between, 0) << "some frames draw between ticks";
}

TEST(GameLoopTest, AScriptTickIsOneTickOnASlowMachineToo) {
  // Frames of a tenth of a second owe several ticks each; a script still steps one at a time.
  TestWorld world(false);
  world.loadJson(movingScene());
  SteppedWindow window(0.1);
  GameLoop loop(world.engine(), window);
  for (int i = 1; i <= 20; ++i) {
    ASSERT_TRUE(loop.tick());
    ASSERT_EQ(loop.ticks(), i);
    ASSERT_EQ(world.engine().clock().frameCount(), i);
  }
  // What was owed meanwhile runs in later frames, at most four a frame.
  int64_t before = loop.ticks();
  loop.frame();
  EXPECT_EQ(loop.ticks() - before, engine::TickClock::kMaxTicksPerFrame);
}

TEST(GameLoopTest, FunctionKeysWorkTheWindowAreRecordedAndReplayed) {
  using engine::InputEvent;
  using engine::Key;
  auto press = [](Key k, InputEvent::Kind kind = InputEvent::Kind::KeyDown) {
    InputEvent e;
    e.kind = kind;
    e.code = int32_t(k);
    return e;
  };
  struct Seen {
    bool overlay, helpers, report;
    int fullscreen;
  };
  auto seen = [](TestWorld& world, GameLoop& loop, SteppedWindow& window) {
    loop.frame();
    return Seen{world.engine().preferences().get().frameOverlay, window.lastView.helpers, loop.bugReportRequested(),
                window.fullscreenToggles};
  };
  struct Case {
    Key key;
    Seen after;
  };
  for (Case c : {Case{Key::FrameTimes, {true, false, false, 0}}, Case{Key::Helpers, {false, true, false, 0}},
                 Case{Key::BugReport, {false, false, true, 0}}, Case{Key::Fullscreen, {false, false, false, 1}}}) {
    SCOPED_TRACE(int(c.key));
    engine::Recording recorded;
    Seen live{}, replayed{};
    {
      TestWorld world(false);
      world.loadJson(movingScene());
      SteppedWindow window(1.0 / 60);
      GameLoop loop(world.engine(), window);
      TakenEvents taken;
      loop.parts.tap = &taken;
      loop.frame();
      window.queued = {press(c.key), press(c.key, InputEvent::Kind::KeyUp)};
      live = seen(world, loop, window);
      // Above the game: the menus and the car never see them.
      EXPECT_TRUE(world.engine().input().frameKeys().empty());
      for (auto& [tick, e] : taken.events) recorded.events.push_back({tick, e});
    }
    ASSERT_EQ(recorded.events.size(), 2u);
    {
      TestWorld world(false);
      world.loadJson(movingScene());
      SteppedWindow window(1.0 / 60);
      GameLoop loop(world.engine(), window);
      loop.parts.source = &recorded;
      loop.frame();
      replayed = seen(world, loop, window);
    }
    for (const Seen& s : {live, replayed}) {
      EXPECT_EQ(s.overlay, c.after.overlay);
      EXPECT_EQ(s.helpers, c.after.helpers);
      EXPECT_EQ(s.report, c.after.report);
      EXPECT_EQ(s.fullscreen, c.after.fullscreen);
    }
  }
}

}  // namespace
}  // namespace pk::test

// The script runner's teleport and drive over the modules as the app installs them.
#include <sstream>

#include "engine/app/game_loop.h"
#include "engine/app/modules.h"
#include "engine/app/null_window.h"
#include "engine/app/script.h"
#include "support/physics_fixture.h"

namespace pk::test {
namespace {

// Feeds script text through the parser and runner into a test world, then judges the result by the
// printed JSON, the event log and the state of the world. The fixture registers EventLog before it
// creates the modules and clears the log, which all tests share, so counts start at zero. The
// first test goes through run(), which expects success and returns one JSON value per printed
// line; the second calls parser and runner itself, because some of its scripts must fail. The loop
// is built from the world's engine and the window, so both are declared ahead of it.
struct Scripts : ::testing::Test {
  TestWorld world;
  engine::Modules modules;
  std::ostringstream out;
  engine::NullWindow window;
  engine::GameLoop loop{world.engine(), window};
  // As the app does: the scene ends while the modules are still there.
  ~Scripts() override { world.engine().shutdown(); }

  Scripts() {
    world.registry().add<EventLog>("EventLog");
    modules = engine::createModules(world.engine(), world.registry(), false);
    EventLog::log.clear();
  }
  std::vector<json> run(const std::string& text) {
    std::vector<engine::ScriptLine> lines;
    // ASSERT macros need a function returning void, so here a parse failure is only recorded and
    // the run goes on.
    EXPECT_FALSE(engine::parseScript(text, "test", &lines));
    engine::ScriptRunner runner(loop, out);
    auto err = runner.run(lines, "test");
    EXPECT_FALSE(err) << (err ? err->message() : "");
    std::vector<json> printed;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) printed.push_back(json::parse(line));
    // The stream outlives the call; left full, the next run would return these lines again ahead
    // of its own.
    out.str("");
    return printed;
  }
};

TEST_F(Scripts, DriveAndTeleportMoveThePlayerCarAndRaiseTheEvents) {
  json logs = json::array({{{"class", "EventLog"}}});
  json objects = {ground({}, 300),
                  car("car3", {0, 0.05f, 0}, 0, {{"behaviours", logs}}),
                  {{"name", "cone"}, {"layer", 8}, {"position", {10, 0.5, 30}},
                   {"components", {{"collider", {{"size", {1, 1, 1}}}}}}, {"behaviours", logs}}};
  // The low bit of i picks the side and i / 2 the row: 0 is at x -0.5, z 39 and 3 at x 0.5, z 41.
  // The four surround (0, 40), where the car is teleported later.
  for (int i = 0; i < 4; ++i)
    objects.push_back(zone("point" + std::to_string(i), {i % 2 ? 0.5f : -0.5f, 0.5f, 40 + (i / 2 ? 1.0f : -1.0f)},
                           {0.8f, 1, 1.6f}));
  world.loadJson({{"name", "Test"},
                  {"materials", {{"carPaint", json::object()}, {"carGlass", json::object()}, {"tyre", json::object()}}},
                  {"objects", objects}});
  // Each drive from a standstill: the pedals released hold the car still in between.
  auto p = run("frames 30\nprint car3\ndrive 1 0 120\nprint car3\nframes 420\nprint car3\n"
               "drive -1 0 120\nprint car3\nframes 120\nprint car3\ndrive 1 1 120\nprint car3\n");
  // One entry per print: 0 settled, 1 after driving forward, 2 at rest, 3 after reversing, 4 at
  // rest again, 5 after the turn. The indexing below needs all six.
  ASSERT_EQ(p.size(), 6u);
  auto z = [&](int i) { return p[size_t(i)]["position"][2].get<float>(); };
  EXPECT_GT(z(1) - z(0), 3);  // forward by metres
  EXPECT_LT(z(3), z(2) - 2);  // backed up
  EXPECT_GT(p[5]["euler"][1].get<float>() - p[4]["euler"][1].get<float>(), 20);  // turned right
  EXPECT_EQ(p[5]["kinematic"], false);

  // Onto the bay: each zone one enter; driving out: each one exit.
  run("teleport car3 0 0.05 40 0\nframes 30\n");
  for (int i = 0; i < 4; ++i) {
    std::string zn = "point" + std::to_string(i);
    EXPECT_EQ(count(EventLog::log, "car3>trigger+" + zn), 1) << zn;
    EXPECT_EQ(count(EventLog::log, zn + ">trigger+car3"), 1) << zn;
  }
  EXPECT_EQ(world.obj("car3").rigidBody().velocity().length() < 0.5f, true);  // teleport stopped it
  // Frozen where it stands (as after a crash), it is still in the bay.
  world.obj("car3").rigidBody().setKinematic(true);
  run("drive 1 0 60\n");
  // The log is not cleared during the test, so counts are running totals. Zero here and one after
  // the next drive shows that the exit came from driving out, not from freezing the body.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(count(EventLog::log, "point" + std::to_string(i) + ">trigger-car3"), 0);
  world.obj("car3").rigidBody().setKinematic(false);
  run("drive 1 0 150\n");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(count(EventLog::log, "point" + std::to_string(i) + ">trigger-car3"), 1);

  // Into contact with a layer-8 obstacle: exactly one collision.
  run("teleport car3 10 0.05 27.6 0\nframes 60\n");
  // The cone is 1 deep and centred at z 30, so its near face is at 29.5, 1.9 ahead of the
  // teleported position. Sixty frames follow, so contact that lasts must not be reported again.
  EXPECT_EQ(count(EventLog::log, "car3>hit cone"), 1);
  EXPECT_EQ(count(EventLog::log, "cone>hit car3"), 1);
}

TEST_F(Scripts, HostileArgumentsAreRefusedAndAnyStoredKeyPrints) {
  world.loadJson({{"name", "Test"}, {"objects", json::array({{{"name", "car3"}}})}});
  struct Host final : engine::RunHost {
    void frameDone() override {}
    std::string saveBugReport(std::string*) override { return {}; }
    // A key another program left in the file, not UTF-8.
    std::map<std::string, int32_t> storeValues() override { return {{"lv1", 1}, {"bad\xff", 2}}; }
  } host;
  loop.parts.host = &host;
  struct Case {
    const char* line;
    const char* error;  // empty: runs
  };
  // 0xff never occurs in UTF-8, and 0xc3 needs a continuation byte, which a space is not; 0xc3
  // 0xa9 is a complete character. 1e308 is a finite double but too large for a float.
  const Case cases[] = {
      {"store \xff 1", "store needs a key of UTF-8 text"},
      {"store lv\xc3 1", "store needs a key of UTF-8 text"},
      {"store l\xc3\xa9vel 1", ""},
      {"teleport car3 1e308 0 0 0", "within 1000000"},
      {"teleport car3 0 0 0 -1e300", "within 1000000"},
      {"teleport car3 4300 0 -4300 90", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<engine::ScriptLine> lines;
    // Even the bad lines must parse: the refusal is expected from the runner.
    ASSERT_FALSE(engine::parseScript(c.line, "t", &lines));
    auto err = engine::ScriptRunner(loop, out).run(lines, "t");
    if (*c.error) {
      ASSERT_TRUE(err);
      EXPECT_NE(err->reason.find(c.error), std::string::npos) << err->reason;
    } else {
      EXPECT_FALSE(err) << err->message();
    }
  }
  ASSERT_TRUE(loop.tick());
  EXPECT_EQ(world.store().getInt("l\xc3\xa9vel"), 1);
  // The last teleport in the table is the one that counts. A float holds 4300 exactly, so plain
  // equality works.
  EXPECT_EQ(world.obj("car3").position().x, 4300.0f);

  std::vector<engine::ScriptLine> lines;
  ASSERT_FALSE(engine::parseScript("print\nprint car3\n", "t", &lines));
  out.str("");
  EXPECT_FALSE(engine::ScriptRunner(loop, out).run(lines, "t"));
  std::istringstream in(out.str());
  std::string scene, object;
  std::getline(in, scene);
  std::getline(in, object);
  // These are the host's values, not the key stored above. The stray byte comes out as U+FFFD,
  // three bytes in UTF-8, which keeps the line parseable.
  EXPECT_EQ(json::parse(scene)["store"], (json{{"lv1", 1}, {"bad\xef\xbf\xbd", 2}}));
  // The JSON library writes NaN and infinity as null, so a number here means the position stayed
  // finite.
  EXPECT_TRUE(json::parse(object)["position"][0].is_number());
}

}  // namespace
}  // namespace pk::test

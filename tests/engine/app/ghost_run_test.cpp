// The ghost of the best run: a completed run quicker than the kept one is kept; played
// again, a see-through copy of its car drives it and touches nothing; bad files are ignored.
#include "engine/app/ghost_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "support/world.h"

namespace pk::test {
namespace {

namespace fs = std::filesystem;
using engine::GhostRun;
using engine::GhostTrack;
using nlohmann::json;

// Wires a GhostRun into a small world and gives it a folder of its own. The tests work in rounds:
// loadLevel builds the level and lets the kept file be picked up, run drives and ends it, and kept
// reads back what was written.
class Ghost : public ::testing::Test {
 protected:
  TestWorld world{false};
  GhostRun ghost;
  // The process id in the name keeps test processes running side by side out of each other's
  // files.
  fs::path dir = fs::temp_directory_path() / ("pk_ghost_" + std::to_string(::getpid()));

  // Clears what an earlier process with the same id may have left, since a stray best run would
  // break the "no run kept yet" check.
  Ghost() {
    fs::remove_all(dir);
    ghost.folder = dir;
    world.engine().addSystem(&ghost);
  }
  // The engine was given the address of `ghost`, which is destroyed before `world`, so the
  // shutdown must come while both still exist.
  ~Ghost() override {
    world.engine().shutdown();
    fs::remove_all(dir);
  }

  // The names matter to the tests: lv7 goes with fileOf(7) and car3 with the car number 3 in the
  // file. The inactive ghost3 starts with the same tag, collider and body as the car, so their
  // absence later shows that they were stripped.
  void loadLevel() {
    json car = {{"renderer", {{"mesh", "box"}, {"materials", {"paint"}}}}, {"collider", {{"shape", "box"}}},
                {"rigidBody", {{"mass", 1000}}}};
    world.loadJson({{"materials", {{"paint", {{"color", "#ff0000"}}}}},
                    {"objects",
                     {{{"name", "lv7"}},
                      {{"name", "car3"}, {"tag", "Player"}, {"components", car}},
                      {{"name", "ghosts"},
                       {"children", {{{"name", "ghost3"}, {"tag", "Player"}, {"active", false}, {"components", car}}}}},
                      {{"name", "completepanel"}, {"active", false}},
                      {{"name", "failPanel"}, {"active", false}}}}});
  }
  // Drives the car a metre a tick along x for `ticks`, with a paused second halfway, then
  // shows `panel` with the clock frozen, as the game does.
  void run(int ticks, const char* panel = "completepanel") {
    // A previous run leaves the clock at 0.01, so full speed has to be restored before driving.
    world.engine().clock().setTimeScale(1);
    for (int t = 0; t < ticks; ++t) {
      // The car stands still for these 60 frames. Counted even at the slowed rate they would add
      // 0.01 s, ten times the tolerance the tests allow on the run's length.
      if (t == ticks / 2) {
        world.engine().clock().setTimeScale(0.01f);
        world.frames(60);
        world.engine().clock().setTimeScale(1);
      }
      world.obj("car3").setPosition({float(t), 0, 0});
      world.frames(1);
    }
    world.obj(panel).setActive(true);
    world.engine().clock().setTimeScale(0.01f);
    // One frame with the panel up, so the system gets an update in which to notice the end of the
    // run.
    world.frames(1);
  }
  // Reads the file from disk, so the checks cover what was written and not what the system holds
  // in memory.
  std::optional<GhostTrack> kept() {
    std::ifstream in(ghost.fileOf(7));
    std::stringstream text;
    text << in.rdbuf();
    return GhostTrack::parse(text.str(), nullptr);
  }
};

TEST_F(Ghost, ABestRunIsKeptAndDrivenAgainTouchingNothing) {
  loadLevel();
  EXPECT_EQ(ghost.ghost(), engine::kNoObject) << "no run kept yet";
  run(120);
  auto first = kept();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->car, 3);
  EXPECT_NEAR(first->seconds, 120 / 60.0, 1e-3) << "the pause and the frozen panel do not count";

  world.engine().clock().setTimeScale(1);
  loadLevel();
  ASSERT_NE(ghost.ghost(), engine::kNoObject);
  const engine::ObjectData& g = world.scene().data(ghost.ghost());
  EXPECT_TRUE(world.obj("ghosts/ghost3").activeInHierarchy());
  EXPECT_EQ(g.tag, "Untagged");
  EXPECT_TRUE(g.colliders.empty());
  EXPECT_FALSE(g.rigidBody);
  EXPECT_LE(g.renderer->materials.at(0).color.a, GhostRun::kOpacity);
  EXPECT_FALSE(g.renderer->castShadows);
  world.frames(60);
  // The car was put at x = t before frame t, so 60 frames in it stood near 59 or 60; the tolerance
  // covers a difference of one sample.
  EXPECT_NEAR(world.obj("ghosts/ghost3").position().x, 60, 1.1) << "a second into the run, where the car was";

  // A slower run leaves the best one; a failed one is never kept; a quicker one replaces it.
  run(200);
  EXPECT_NEAR(kept()->seconds, first->seconds, 1e-3);  // kept to the millisecond
  loadLevel();
  // Half a second would beat the kept 2 s on time, so the fail panel alone must rule it out.
  run(30, "failPanel");
  EXPECT_NEAR(kept()->seconds, first->seconds, 1e-3);  // kept to the millisecond
  loadLevel();
  run(60);
  EXPECT_NEAR(kept()->seconds, 60 / 60.0, 1e-3);
}

TEST_F(Ghost, TurnedOffItIsNotShownButTheBestRunIsStillKept) {
  loadLevel();
  run(120);
  // Switched off after a run has been kept, so there is a ghost that could be shown and its
  // absence means something.
  ghost.enabled = [] { return false; };
  loadLevel();
  EXPECT_EQ(ghost.ghost(), engine::kNoObject);
  EXPECT_FALSE(world.obj("ghosts/ghost3").activeInHierarchy());
  run(60);
  EXPECT_NEAR(kept()->seconds, 60 / 60.0, 1e-3);
}

TEST_F(Ghost, AFileThatIsNotAGhostOfThisLevelIsIgnoredWithAReason) {
  // Three numbers of position, then four of rotation; 0, 0, 0, 1 is the rotation that turns
  // nothing.
  const json pose = json::array({0, 0, 0, 0, 0, 0, 1});
  const json good = {{"ghost", 1}, {"level", 7}, {"car", 3}, {"seconds", 2}, {"poses", {pose, pose}}};
  struct Case {
    const char* what;
    std::string text;
    const char* reason;
  };
  // Replaces one key in a copy of the good file, so a refusal can be put down to that key.
  auto with = [&](const char* key, json value) {
    json j = good;
    j[key] = std::move(value);
    return j.dump();
  };
  const Case cases[] = {
      {"not JSON", "{\"ghost\":1,", "not a JSON object"},
      {"a car of the wrong type", with("car", "3"), "\"car\" is not 1 to 9"},
      {"another level", with("level", 8), "another level"},
      {"no poses", with("poses", json::array()), "\"poses\""},
      {"a pose of text", with("poses", {{"a", 0, 0, 0, 0, 0, 1}}), "7 numbers"},
      {"a pose far away", with("poses", {{1e9, 0, 0, 0, 0, 0, 1}}), "out of range"},
      {"no rotation", with("poses", {{0, 0, 0, 0, 0, 0, 0}}), "not a rotation"},
      {"a run of no time", with("seconds", 0), "\"seconds\""},
      {"too large to read", std::string(GhostTrack::kMaxFileBytes + 1, ' '), "at most"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(dir);
    std::ofstream(ghost.fileOf(7), std::ios::trunc) << c.text;
    // Without this, a reason logged for an earlier case could satisfy the check for this one.
    world.log().clear();
    loadLevel();
    EXPECT_EQ(ghost.ghost(), engine::kNoObject);
    EXPECT_TRUE(world.log().contains(c.reason)) << (world.log().lines().empty() ? "" : world.log().lines().back());
  }
  // The good file is shown, and a format round trip keeps it.
  std::ofstream(ghost.fileOf(7), std::ios::trunc) << good.dump();
  // The unaltered file must be accepted, which shows that the refusals above did not come from
  // something in the shared base.
  loadLevel();
  EXPECT_NE(ghost.ghost(), engine::kNoObject);
  EXPECT_TRUE(GhostTrack::parse(ghost.shown()->format(), nullptr));
}

}  // namespace
}  // namespace pk::test

// Route drawing through a recording drawer, and the spinning prop.
#include <gtest/gtest.h>

#include <cstdio>

#include "game/scenery/PathScript.h"
#include "support/world.h"

namespace pk {
namespace {

using nlohmann::json;
using Calls = std::vector<std::string>;

// Turns gizmo calls into text so that a whole drawing, with its order, compares as one list, and
// checks the spinning prop against a computed rotation. RouteDrawing loads three small routes,
// draws one through the recorder and then reads the path that the drawing left in the script. The
// spinner test builds a new world for each rate and time scale.
std::string fmt(Vec3 v) {
  char b[64];
  std::snprintf(b, sizeof b, "(%.1f %.1f %.1f)", v.x, v.y, v.z);
  return b;
}

class RecordingDraw final : public EditorDraw {
 public:
  // One list for all kinds of call, so a sphere recorded before its line would fail the
  // comparison.
  Calls calls;
  void setColor(Color c) override {
    char b[64];
    std::snprintf(b, sizeof b, "color %.1f %.1f %.1f %.1f", c.r, c.g, c.b, c.a);
    calls.push_back(b);
  }
  void drawLine(Vec3 a, Vec3 b) override { calls.push_back("line " + fmt(a) + fmt(b)); }
  void drawWireSphere(Vec3 c, float r) override {
    char b[32];
    std::snprintf(b, sizeof b, " %.2f", r);
    calls.push_back("sphere " + fmt(c) + b);
  }
};

// Positions are local to the parent: A1 at (0, 0, 5) under A at (10, 0, 0) is drawn at (10, 0, 5).
json node(const std::string& name, Vec3 p, bool active = true, json children = json::array()) {
  return {{"name", name}, {"position", {p.x, p.y, p.z}}, {"active", active}, {"children", children}};
}

class RouteDrawing : public testing::Test {
 protected:
  // Call this first in each test. Route sets a red rayColor; Single and Empty set no fields, and
  // so show the default white.
  void load() {
    json route = node("Route", {0, 0, 0}, true,
                      {node("A", {10, 0, 0}, true, json::array({node("A1", {0, 0, 5})})),
                       node("B", {20, 0, 0}, false, json::array({node("B1", {0, 0, 5})})),
                       node("C", {30, 0, 0})});
    route["behaviours"] = {{{"class", "PathScript"}, {"fields", {{"rayColor", {1, 0, 0, 1}}}}}};
    json single = node("Single", {0, 0, 0}, true, json::array({node("Only", {1, 1, 1})}));
    single["behaviours"] = {{{"class", "PathScript"}}};
    // The one child is inactive, which must count the same as having no waypoint.
    json empty = node("Empty", {0, 0, 0}, true, json::array({node("Off", {1, 1, 1}, false)}));
    empty["behaviours"] = {{{"class", "PathScript"}}};
    world.loadJson({{"objects", {route, single, empty}}});
  }
  // Fails by exception, not by a null: at(0) throws when the object has no behaviour, and the
  // reference cast throws when it is another class.
  PathScript& script(const std::string& object) {
    auto& slot = world.scene().data(world.obj(object).index()).behaviours.at(0);
    return dynamic_cast<PathScript&>(*slot.behaviour);
  }
  // Each call records into a new list, but the script keeps its path between calls, which lets a
  // test see whether the path is rebuilt.
  Calls draw(const std::string& object) {
    RecordingDraw d;
    script(object).onDrawGizmos(d);
    return d.calls;
  }
  // Reads the path as the last drawing left it, so call draw on the same object beforehand.
  std::vector<std::string> pathNames(const std::string& object) {
    std::vector<std::string> names;
    for (SceneObject o : script(object).path) names.push_back(o.name());
    return names;
  }
  test::TestWorld world;
};

// Three waypoints give two lines, each followed by a sphere at its far end; the first waypoint
// gets no sphere.
TEST_F(RouteDrawing, FollowsActiveWaypointsInHierarchyOrder) {
  load();
  // A nested waypoint comes after its parent; the inactive B and its child are left out.
  EXPECT_EQ(draw("Route"), (Calls{"color 1.0 0.0 0.0 1.0",
                                  "line (10.0 0.0 0.0)(10.0 0.0 5.0)", "sphere (10.0 0.0 5.0) 0.70",
                                  "line (10.0 0.0 5.0)(30.0 0.0 0.0)", "sphere (30.0 0.0 0.0) 0.70"}));
  EXPECT_EQ(pathNames("Route"), (std::vector<std::string>{"A", "A1", "C"}));

  world.obj("B").setActive(true);
  // A1's own flag is untouched, yet it must drop out with its parent, just as B1 comes in with B.
  world.obj("A").setActive(false);
  EXPECT_EQ(draw("Route"), (Calls{"color 1.0 0.0 0.0 1.0",
                                  "line (20.0 0.0 0.0)(20.0 0.0 5.0)", "sphere (20.0 0.0 5.0) 0.70",
                                  "line (20.0 0.0 5.0)(30.0 0.0 0.0)", "sphere (30.0 0.0 0.0) 0.70"}));
  EXPECT_EQ(pathNames("Route"), (std::vector<std::string>{"B", "B1", "C"})) << "rebuilt, not appended";
}

// The colour is set even when no line follows. A lone waypoint still enters the path.
TEST_F(RouteDrawing, NoLinesWithoutTwoWaypoints) {
  load();
  const Calls white{"color 1.0 1.0 1.0 1.0"};
  EXPECT_EQ(draw("Single"), white);
  EXPECT_EQ(pathNames("Single"), (std::vector<std::string>{"Only"}));
  EXPECT_EQ(draw("Empty"), white);
  EXPECT_TRUE(script("Empty").path.empty());
}

TEST(Spinner, TurnsAboutItsOwnUpAxisByScaledTime) {
  // A null speed stands for a field left out of the scene, not for zero. Degrees are speed times
  // frames / 60 times scale: 4000 * 6 / 60 * 0.01 = 4.
  struct Case { json speed; float timeScale; int frames; float degrees; };
  const std::vector<Case> table = {
      {nullptr, 1, 1, 4000.0f / 60},  // the default rate
      {nullptr, 0.01f, 6, 4},          // frozen: 40 degrees a second
      {-60, 1, 6, -6},                 // negative: the other way
  };
  for (const Case& c : table) {
    SCOPED_TRACE(testing::Message() << c.speed << " at scale " << c.timeScale);
    test::TestWorld world;
    json fields = {{"body", "Prop"}};
    if (!c.speed.is_null()) fields["speed"] = c.speed;
    // Spinner turns Prop through its body field; Idle has no body and is there to show that this
    // logs nothing.
    world.loadJson({{"objects",
                     {{{"name", "Prop"}, {"euler", {30, 0, 0}}},
                      {{"name", "Spinner"}, {"behaviours", {{{"class", "watertire"}, {"fields", fields}}}}},
                      {{"name", "Idle"}, {"behaviours", {{{"class", "watertire"}}}}}}}});
    world.engine().clock().setTimeScale(c.timeScale);
    world.frames(c.frames);
    // The turn is multiplied on the right, so it goes about the prop's own up axis, tilted by 30
    // degrees; the other order would turn it about the world's.
    Quat expected = Quat::fromEuler({30, 0, 0}) * Quat::angleAxis(c.degrees, Vec3::up());
    EXPECT_LT(angleBetween(world.obj("Prop").rotation(), expected), 0.02f);
    EXPECT_TRUE(world.log().lines().empty()) << "a spinner without a body stays quiet";
    world.engine().clock().setTimeScale(1);
  }
}

}  // namespace
}  // namespace pk

// The behaviour lifecycle, timed sequences and the clock, on the engine core alone.
#include <gtest/gtest.h>

#include "support/world.h"

namespace pk {
namespace {

using nlohmann::json;
using Calls = std::vector<std::string>;

// Records every lifecycle call as "id.call".
class Recorder : public Behaviour {
 public:
  // Shared by all instances, since the tests name the class in scene JSON and never hold the
  // objects themselves. While it is null, note() records nothing.
  static inline Calls* calls = nullptr;
  std::string id;

  void awake() override { note("awake"); }
  void onEnable() override { note("enable"); }
  void start() override { note("start"); }
  void update() override { note("update"); }
  void onDisable() override { note("disable"); }
  void onTriggerEnter(SceneObject o) override { note("trigger+" + o.name()); }
  void onTriggerExit(SceneObject o) override { note("trigger-" + o.name()); }
  void onCollisionEnter(SceneObject o) override { note("hit " + o.name()); }
  void poke() { note("poke"); }

  // The names given here are what scene JSON refers to: "id" under a behaviour's "fields", and
  // "poke" in a button's "Recorder.poke".
  static void describe(ClassBuilder<Recorder>& c) {
    c.field("id", &Recorder::id).op("poke", &Recorder::poke);
  }

 private:
  void note(const std::string& what) {
    if (calls) calls->push_back(id + "." + what);
  }
};

// Runs a timed sequence from start: step, wait, step.
class Sequencer : public Behaviour {
 public:
  // run() dereferences this without a null check, so it must be set before a sequence starts.
  static inline Calls* calls = nullptr;
  float seconds = 1.5f;
  bool inUpdate = false;  // start in the first update instead of at scene start
  void start() override {
    if (!inUpdate) startSequence(run("a"));
  }
  // started_ is set at the end of the first update whichever mode is chosen, so at most one
  // sequence starts from here.
  void update() override {
    if (inUpdate && !started_) startSequence(run("a"));
    started_ = true;
  }
  // Adds two sequences to whatever this behaviour is already running; neither replaces the one
  // from start().
  void twice() {
    startSequence(run("b"));
    startSequence(run("c"));
  }
  // The name is taken by value so that it lives in the coroutine's frame. A reference to the
  // caller's temporary would dangle by the time the second step reads it after the wait.
  TimedSequence run(std::string name) {
    // The frame number after "@" lets a test check the exact tick a step ran in, not just the
    // order of steps.
    calls->push_back(name + ".first@" + std::to_string(clock().frameCount()));
    co_await wait(seconds);
    calls->push_back(name + ".second@" + std::to_string(clock().frameCount()));
  }
  static void describe(ClassBuilder<Sequencer>& c) {
    c.field("seconds", &Sequencer::seconds).field("inUpdate", &Sequencer::inUpdate).op("twice", &Sequencer::twice);
  }

 private:
  bool started_ = false;
};

json recorder(const std::string& name, const std::string& id, bool active = true,
              json children = json::array()) {
  return {{"name", name},
          {"active", active},
          {"behaviours", {{{"class", "Recorder"}, {"fields", {{"id", id}}}}}},
          {"children", children}};
}

class Lifecycle : public testing::Test {
 protected:
  Lifecycle() : world(false) {
    world.registry().add<Recorder>("Recorder");
    world.registry().add<Sequencer>("Sequencer");
    Recorder::calls = &calls;
    Sequencer::calls = &calls;
  }
  // The body runs before any member is destroyed, so a Recorder call made while the world is torn
  // down finds a null pointer and is dropped. It also keeps the statics from pointing at a dead
  // vector between tests.
  ~Lifecycle() override {
    Recorder::calls = nullptr;
    Sequencer::calls = nullptr;
  }
  // Two roots: A, active, with child B, and C, inactive. The ids are the lower-case names, so
  // "b.update" comes from B.
  void loadTree() {
    json doc = {{"objects",
                 {recorder("A", "a", true, json::array({recorder("B", "b")})), recorder("C", "c", false)}}};
    world.loadJson(doc);
  }
  Calls calls;
  test::TestWorld world;
};

TEST_F(Lifecycle, SceneLoadAwakesAndEnablesInOrderThenStartsThenRunsFrames) {
  loadTree();
  // Awake and enable come as a pair for each object, parent before child, while the starts wait
  // until the whole tree is enabled. All of it happens inside the load, before any frame, and the
  // inactive C adds nothing.
  EXPECT_EQ(calls, (Calls{"a.awake", "a.enable", "b.awake", "b.enable", "a.start", "b.start"}));
  calls.clear();
  world.frames(2);
  EXPECT_EQ(calls, (Calls{"a.update", "b.update", "a.update", "b.update"}));
}

TEST_F(Lifecycle, ActivationAndDeactivationFollowTheHierarchy) {
  loadTree();
  calls.clear();
  world.obj("C").setActive(true);
  EXPECT_EQ(calls, (Calls{"c.awake", "c.enable"}));
  calls.clear();
  world.frames(1);
  // A start left over from an activation runs ahead of every update in the next frame, and C is
  // then updated in that same frame.
  EXPECT_EQ(calls, (Calls{"c.start", "a.update", "b.update", "c.update"}));
  calls.clear();

  world.obj("A").setActive(false);  // takes its child along
  EXPECT_EQ(calls, (Calls{"a.disable", "b.disable"}));
  calls.clear();
  world.frames(1);
  EXPECT_EQ(calls, (Calls{"c.update"}));
  calls.clear();

  world.obj("A").setActive(true);  // awake runs once only
  EXPECT_EQ(calls, (Calls{"a.enable", "b.enable"}));
}

TEST_F(Lifecycle, SceneChangeDisablesTheOldSceneBeforeTheNewOneLoads) {
  loadTree();
  world.frames(1);
  calls.clear();
  world.loadJson({{"objects", {recorder("D", "d")}}}, "Other", 2);
  // C was never enabled, so it gets no disable call when its scene goes.
  EXPECT_EQ(calls, (Calls{"a.disable", "b.disable", "d.awake", "d.enable", "d.start"}));
}

TEST_F(Lifecycle, EventsReachEnabledBehavioursOnly) {
  loadTree();
  calls.clear();
  world.trigger("A", "C");
  // The third argument set to false sends the exit event instead of the enter event.
  world.trigger("A", "C", false);
  world.collide("B", "C");
  // C is inactive: it hears nothing.
  EXPECT_EQ(calls, (Calls{"a.trigger+C", "a.trigger-C", "b.hit C"}));
}

TEST_F(Lifecycle, ButtonsRunTheirBoundOperation) {
  json doc = {{"objects",
               {recorder("R", "r"),
                {{"name", "Canvas"},
                 {"components", {{"canvas", json::object()}}},
                 {"children",
                  {{{"name", "btn"},
                    {"components",
                     {{"rect", {{"size", {200, 100}}}},
                      {"image", json::object()},
                      {"button", {{"onClick", "Recorder.poke"}}}}}}}}}}}};
  world.loadJson(doc);
  calls.clear();
  // The button names a class and an operation but no object; the call still lands on the Recorder
  // on R, outside the Canvas.
  EXPECT_TRUE(world.tap("btn"));
  EXPECT_EQ(calls, (Calls{"r.poke"}));
}

TEST_F(Lifecycle, SequencesWaitExactlyTheirScaledTimeInTicks) {
  struct Case {
    bool inUpdate;
    float scale;
    float seconds;
    // At 60 ticks a second this is seconds * 60 / scale: 1.5 s at scale 0.01 gives 1.5 * 60 / 0.01
    // = 9000. A wait of 0 still takes one tick.
    int ticksToSecondStep;  // counted from the tick the first step ran in (0: scene start)
  };
  // At scene start the next tick is the first to count; started inside a tick, whose time
  // has already passed, from the tick after.
  for (Case c : {Case{false, 1, 1.5f, 90}, Case{false, 1, 5, 300}, Case{false, 0.01f, 1.5f, 9000},
                 Case{false, 1, 0, 1}, Case{true, 1, 5, 300}, Case{true, 1, 2, 120}, Case{true, 1, 0, 1}}) {
    SCOPED_TRACE(testing::Message() << "in update " << c.inUpdate << " scale " << c.scale << " wait " << c.seconds);
    calls.clear();
    world.engine().clock().setTimeScale(c.scale);
    world.loadJson({{"objects",
                     {{{"name", "S"},
                       {"behaviours",
                        {{{"class", "Sequencer"}, {"fields", {{"seconds", c.seconds}, {"inUpdate", c.inUpdate}}}}}}}}}});
    // In this mode the load alone starts nothing; one frame is needed for the first step to run.
    if (c.inUpdate) world.frames(1);
    int64_t startFrame = world.engine().clock().frameCount();
    ASSERT_EQ(calls.size(), 1u);
    // Stops one tick short to show that the step is not early; the single frame below shows that
    // it is not late. For a wait of 0 this runs no frames at all.
    world.frames(c.ticksToSecondStep - 1);
    EXPECT_EQ(calls.size(), 1u) << "too early";
    world.frames(1);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], "a.second@" + std::to_string(startFrame + c.ticksToSecondStep));
  }
  world.engine().clock().setTimeScale(1);
}

TEST_F(Lifecycle, SeveralSequencesRunAtOnceAndDieWithTheirScene) {
  world.loadJson({{"objects", {{{"name", "S"}, {"behaviours", {{{"class", "Sequencer"}}}}}}}});
  // Calls the operation through the class's registered table, as "b" and "c" on top of the "a"
  // begun at load, which makes three.
  world.scene().data(world.obj("S").index()).behaviours[0].info->operations.at("twice")(
      *world.scene().data(world.obj("S").index()).behaviours[0].behaviour);
  EXPECT_EQ(world.scene().data(0).behaviours[0].behaviour->runningSequences(), 3);
  // The default wait of 1.5 s is 90 ticks, so 92 lets all three finish: three first steps and
  // three second ones make six entries.
  world.frames(92);
  EXPECT_EQ(calls.size(), 6u);

  calls.clear();
  world.loadJson({{"objects", {{{"name", "S"}, {"behaviours", {{{"class", "Sequencer"}}}}}}}});
  world.loadJson({{"objects", json::array()}}, "Empty", 3);  // the waiting sequence ends here
  // Far beyond the 90 ticks the sequence was waiting for, so a survivor would have logged its
  // second step. No frame ran between the two loads, hence the "- 200" below gives the frame of
  // the first step.
  world.frames(200);
  EXPECT_EQ(calls, (Calls{"a.first@" + std::to_string(world.engine().clock().frameCount() - 200)}));
}

TEST_F(Lifecycle, ClockScaleOutlivesSceneLoads) {
  loadTree();
  world.engine().clock().setTimeScale(0.01f);
  world.loadJson({{"objects", json::array()}}, "Other", 2);
  EXPECT_FLOAT_EQ(world.engine().clock().timeScale(), 0.01f);
  world.frames(1);
  // The tick is a fixed 1/60 s, and deltaTime is that times the scale.
  EXPECT_FLOAT_EQ(world.engine().clock().deltaTime(), (1.0f / 60.0f) * 0.01f);
  world.engine().clock().setTimeScale(1);
}

TEST_F(Lifecycle, StaleAndEmptyHandlesAreSafeAndLoggedOnce) {
  loadTree();
  SceneObject a = world.obj("A");
  // The new scene also has an A as its first object, so a handle matched by name or position alone
  // would reach it by mistake.
  world.loadJson({{"objects", {recorder("A", "a2")}}}, "Other", 2);
  EXPECT_FALSE(a.valid());
  a.setActive(false);
  a.setPosition({1, 2, 3});
  // Through a stale handle, setters do nothing and getters give default values.
  EXPECT_EQ(a.position(), Vec3{});
  EXPECT_EQ(a.name(), "");
  EXPECT_TRUE(world.obj("A").activeSelf());  // the new scene's A is untouched
  SceneObject empty;
  empty.setActive(true);
  EXPECT_FALSE(empty.image().valid());
  empty.image().setFillAmount(1);
  // Above are four uses of the stale handle and four of the empty one, counting image() twice, so
  // the limit leaves room for one line each.
  EXPECT_LE(world.log().lines().size(), 8u);
}

TEST_F(Lifecycle, LookupsSeeActiveObjectsInHierarchyOrder) {
  json doc = {{"objects",
               {{{"name", "X"}, {"tag", "T"}, {"active", false}},
                {{"name", "P"},
                 {"children", {{{"name", "X"}, {"tag", "T"}}, {{"name", "Y"}, {"tag", "T"}}}}},
                {{"name", "X"}, {"tag", "T"}}}}};
  world.loadJson(doc);
  Scenes& scenes = world.engine();
  // The first root X is inactive and is passed over. The search goes down into P before it reaches
  // the last root, so P/X wins.
  EXPECT_EQ(scenes.find("X").path(), "P/X");
  EXPECT_EQ(scenes.findWithTag("T").path(), "P/X");
  std::vector<std::string> paths;
  for (auto o : scenes.findAllWithTag("T")) paths.push_back(o.path());
  EXPECT_EQ(paths, (std::vector<std::string>{"P/X", "P/Y", "X"}));
  EXPECT_EQ(world.scene().findPath("P/Y").path(), "P/Y");
  EXPECT_FALSE(scenes.find("Nobody"));
}

TEST(Transform, WorldAndLocalComposeThroughParents) {
  test::TestWorld world(false);
  world.loadJson({{"objects",
                   {{{"name", "P"},
                     {"position", {10, 0, 0}},
                     {"euler", {0, 90, 0}},
                     {"children", {{{"name", "C"}, {"position", {0, 0, 2}}}}}}}}});
  SceneObject c = world.obj("C");
  Vec3 p = c.position();
  // P's yaw of 90 degrees turns local +z into world +x, so C's offset (0, 0, 2) becomes (2, 0, 0),
  // added to P's x of 10.
  EXPECT_NEAR(p.x, 12, 1e-4);
  EXPECT_NEAR(p.z, 0, 1e-4);
  // The world offset from P is (0, 5, -3). P's yaw takes local +x to world -z, so the -3 comes
  // back as local x = 3.
  c.setPosition({10, 5, -3});
  EXPECT_NEAR(c.localPosition().x, 3, 1e-4);  // parent's +z... rotated back
  EXPECT_NEAR(c.localPosition().y, 5, 1e-4);
  c.rotate(Vec3::right(), 90, Space::Self);
  // C had no rotation of its own, so the turn about its own x axis shows up as a plain pitch,
  // without P's yaw.
  EXPECT_NEAR(c.localEulerAngles().x, 90, 1e-2);
  Vec3 up = c.up();  // own up tipped forward onto the parent's +z, i.e. world +x
  EXPECT_NEAR(up.x, 1, 1e-4);
}

}  // namespace
}  // namespace pk

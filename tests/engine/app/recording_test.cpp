// Recordings: every kind of event survives the file exactly, and states compare to 1e-6.
#include "engine/app/recording.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace pk::engine {
namespace {

using K = InputEvent::Kind;

// Fills a recording with awkward values, writes it to a real file, reads it back and compares with
// exact equality. A float printed with too few digits, a narrowed integer or an unescaped text
// would show up here.
TEST(RecordingTest, EveryEventKindComesBackBitForBit) {
  Recording r;
  r.version = "9.9";
  r.store = {{"TotalScore", -7}, {"lv3", 1}};
  r.headlessAds = false;
  r.screen = {1280, 720};
  r.preferences = nlohmann::json{{"steering", "buttons"}, {"sensitivity", 1.5}};
  auto ev = [](K kind) {
    InputEvent e;
    e.kind = kind;
    return e;
  };
  InputEvent screen = ev(K::Screen), down = ev(K::PointerDown), axis = ev(K::PadAxis), drive = ev(K::Drive),
             store = ev(K::Store), tele = ev(K::Teleport), key = ev(K::KeyDown), gone = ev(K::PadRemoved),
             fkey = ev(K::KeyDown), away = ev(K::Away);
  screen.at = {800, 600};
  // 47 bits set: too wide for a 32-bit integer, yet below 2^53, so a double would hold it exactly.
  down.id = 0x7fffffffffffLL;
  // Neither number has a finite binary form, so the text needs enough digits to give back the same
  // float.
  down.at = {0.1f, 1.0f / 3};
  axis.device = 3;
  axis.code = int32_t(PadAxis::RightTrigger);
  axis.value = 0.123456789f;
  drive.drive = {-1, 0.3f, true};
  store.text = "car 2";
  // The lowest 32-bit value, whose positive counterpart does not fit in the type.
  store.code = INT32_MIN;
  // The quotes and the space must survive the JSON text, and the slash must not split the path.
  tele.text = "a/b \"c\"";
  tele.at3 = {-4300.5f, 1e-7f, 77.25f};
  tele.value = -179.99f;
  key.code = int32_t(Key::Back);
  gone.device = 3;
  fkey.code = int32_t(Key::BugReport);
  int64_t tick = 1;
  // Gives the events ticks 1 to 10, one each, in the rising order that a recording must keep.
  for (const InputEvent& e : {screen, down, axis, drive, store, tele, key, gone, fkey, away}) r.events.push_back({tick++, e});
  r.endTick = 99;
  r.endState = nlohmann::json{{"tick", 99}, {"scene", "Road"}, {"store", {{"lv3", 1}}}};

  auto path = std::filesystem::temp_directory_path() / "recording_test.replay";
  {
    // The inner block closes the stream, so the whole recording is on disk before it is read.
    std::ofstream out(path);
    r.write(out);
  }
  std::string why;
  auto back = Recording::read(path.string(), &why);
  // Removed ahead of the ASSERT, so a failed read leaves no file behind.
  std::filesystem::remove(path);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(back->version, "9.9");
  EXPECT_EQ(back->store, r.store);
  EXPECT_FALSE(back->headlessAds);
  EXPECT_EQ(back->preferences, r.preferences);
  EXPECT_EQ(back->endTick, 99);
  // Must stop the test on a mismatch, because the loop below indexes both lists by the same count.
  ASSERT_EQ(back->events.size(), r.events.size());
  for (size_t i = 0; i < r.events.size(); ++i) {
    const InputEvent &a = r.events[i].event, &b = back->events[i].event;
    SCOPED_TRACE(i);
    EXPECT_EQ(back->events[i].tick, r.events[i].tick);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.code, b.code);
    EXPECT_EQ(a.device, b.device);
    EXPECT_EQ(a.value, b.value);
    EXPECT_EQ(a.at.x, b.at.x);
    EXPECT_EQ(a.at.y, b.at.y);
    EXPECT_EQ(a.at3, b.at3);
    EXPECT_EQ(a.drive.throttle, b.drive.throttle);
    EXPECT_EQ(a.drive.steer, b.drive.steer);
    EXPECT_EQ(a.drive.brake, b.drive.brake);
    EXPECT_EQ(a.text, b.text);
  }
  // Ticks are handed out in order, once.
  std::vector<InputEvent> got;
  // Ticks 2 and 3 hold one event each, and asking for 3 again adds nothing, so two are collected.
  // The event of tick 1, which was never asked for, does not turn up late.
  back->eventsOf(2, got);
  back->eventsOf(3, got);
  back->eventsOf(3, got);
  EXPECT_EQ(got.size(), 2u);
}

TEST(RecordingTest, HostileFilesAreRefusedWithAReason) {
  Recording r;
  InputEvent tele;
  tele.kind = K::Teleport;
  tele.text = "car1";
  // Starts from a well-formed teleport line, so the position put in next is the one thing wrong
  // with it.
  nlohmann::json far = Recording::eventLine(1, tele);
  far["at3"] = {0, 1e300, 0};  // a double, but infinite as a float
  // Settings nested 100000 deep: copied and printed by recursion, they would take the stack.
  std::string header = r.headerLine().dump();
  // Drops the header's closing brace to add one more key; of the two braces at the end, the first
  // closes the preferences and the second the header.
  std::string deep = header.substr(0, header.size() - 1) + ",\"preferences\":{\"a\":" +
                     std::string(100000, '[') + std::string(100000, ']') + "}}";
  auto dir = std::filesystem::temp_directory_path() / "recording_hostile";
  std::filesystem::create_directories(dir);
  struct Case {
    const char* what;
    std::string path;
    std::string text;  // written to path unless empty
  };
  // The last two have no text because their paths already exist. /dev/zero never reaches an end,
  // so the reader has to stop by a limit of its own, and a folder cannot be read as a file at all.
  const Case cases[] = {
      {"a teleport past a float", (dir / "far").string(), r.headerLine().dump() + "\n" + far.dump() + "\n"},
      {"settings 100000 deep", (dir / "deep").string(), deep + "\n"},
      {"an endless device", "/dev/zero", ""},
      {"a folder", dir.string(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // read.
    if (!c.text.empty()) std::ofstream(c.path) << c.text;
    std::string why;
    EXPECT_FALSE(Recording::read(c.path, &why));
    EXPECT_FALSE(why.empty());
  }
  std::filesystem::remove_all(dir);
}

// Lines of the wrong type or past a bound: refused with the line and the reason, never thrown.
TEST(RecordingTest, FieldsOfTheWrongTypeOrPastTheBoundsAreRefusedWithTheLine) {
  // This line and the next two are valid pieces; a case joins them with a single broken part, so
  // the reason can be tied to that part.
  const std::string header = R"({"recording":"parking","version":"1","ads":"headless","store":{}})";
  const std::string event = R"({"t":5,"k":"key","code":1})";
  const std::string state = R"({"tick":5,"scene":"Menu","store":{}})";
  // Takes the state as raw JSON text, so a case can put a number or null where an object belongs.
  auto end = [&](const std::string& s) { return R"({"end":5,"state":)" + s + "}"; };
  struct Case {
    const char* what;
    std::string text;
    const char* reason;
  };
  // The huge tick, 9223372036854775807, is the largest signed 64-bit value: it still parses as an
  // integer, so a range check has to refuse it.
  const Case cases[] = {
      {"recording a number", R"({"recording":1})", "not a recording"},
      {"version a number", R"({"recording":"parking","version":11})", "\"version\""},
      {"ads a boolean", R"({"recording":"parking","ads":false})", "\"ads\""},
      {"screen of one number", R"({"recording":"parking","screen":[3]})", "\"screen\""},
      {"state a number", header + "\n" + event + "\n" + end("5"), "\"state\""},
      {"state null", header + "\n" + event + "\n" + end("null"), "\"state\""},
      {"no state", header + "\n" + event + "\n" + R"({"end":5})", "\"state\""},
      {"state without a scene", header + "\n" + end(R"({"tick":5,"store":{}})"), "\"scene\""},
      {"car a number", header + "\n" + end(R"({"tick":5,"scene":"Menu","store":{},"car":5})"), "\"car\""},
      {"position of a text", header + "\n" +
           end(R"({"tick":5,"scene":"Menu","store":{},"car":{"position":["a",0,0],"rotation":[0,0,0,1]}})"), "\"car\""},
      {"store of a text", header + "\n" + end(R"({"tick":5,"scene":"Menu","store":{"lv1":"x"}})"), "32-bit"},
      {"end past a day of ticks", header + "\n" + R"({"end":9223372036854775807,"state":)" + state + "}", "\"end\""},
      {"end before the start", header + "\n" + R"({"end":-1,"state":)" + state + "}", "\"end\""},
      {"an event past the end", header + "\n" + end(state) + "\n" + event, "follow the end"},
      {"an event past a day of ticks", header + "\n" + R"({"t":9223372036854775807,"k":"key"})", "tick order"},
      {"blank lines only", "\n\n   \n\n", "empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::istringstream in(c.text);
    std::string why;
    EXPECT_FALSE(Recording::parse(in, "r.replay", &why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    // Searching backwards from position 0 can match only at the start, so this asks that the
    // reason begin with the file's name.
    EXPECT_EQ(why.rfind("r.replay:", 0), 0u) << why;
  }
  // Cut before its end line, it still reads: the replay says it has nothing to check against.
  std::istringstream cut(header + "\n\n" + event + "\n");
  std::string why;
  auto r = Recording::parse(cut, "r.replay", &why);
  ASSERT_TRUE(r) << why;
  // With no end line the end tick stays unset, and lastTick falls back on the last event, the one
  // at tick 5.
  EXPECT_FALSE(r->endTick);
  EXPECT_EQ(r->lastTick(), 5);
}

TEST(RecordingTest, StatesAgreeOnlyWithinAMillionthAndOnEverythingElse) {
  nlohmann::json a = {{"tick", 10},
                      {"scene", "Road"},
                      {"store", {{"TotalScore", 1000}}},
                      {"car", {{"position", {100.0, 2.0, 4300.0}}, {"rotation", {0.0, 0.0, 0.0, 1.0}}}}};
  struct Case {
    const char* change;
    nlohmann::json::json_pointer at;
    nlohmann::json value;
    bool agrees;
  };
  using P = nlohmann::json::json_pointer;
  // The near miss is off by 0.0000005, under the millionth, and the next by 0.000002, over it. The
  // tick and the score store get no such allowance, and a key present on one side alone, like
  // lv43, counts as a difference.
  for (const Case& c : {Case{"nothing", P("/tick"), 10, true}, Case{"a near miss", P("/car/position/2"), 4300.0000005, true},
                        Case{"the car", P("/car/position/2"), 4300.000002, false},
                        Case{"the turn", P("/car/rotation/3"), 0.99999, false}, Case{"the tick", P("/tick"), 11, false},
                        Case{"the scene", P("/scene"), "Menu", false},
                        Case{"the store", P("/store/lv43"), 1, false}}) {
    SCOPED_TRACE(c.change);
    nlohmann::json b = a;
    // Indexing by a pointer creates a missing key, which is how lv43 gets into the copy while `a`
    // stays without it.
    b[c.at] = c.value;
    // An empty result means the states agree; otherwise its text is printed as the failure
    // message.
    EXPECT_EQ(Recording::differences(a, b).empty(), c.agrees) << Recording::differences(a, b);
  }
}

}  // namespace
}  // namespace pk::engine

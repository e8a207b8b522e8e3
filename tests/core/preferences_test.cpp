// The player's settings file: first run, a damaged file, values out of range, and changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/preferences_file.h"

namespace pk::engine {
namespace {

namespace fs = std::filesystem;
using Steering = PlayerSettings::Steering;

// Runs PreferencesFile against a real file in a folder made afresh for each test and removed after
// it. The constructor loads the file, so tests write the text first, build the object, then look
// at its settings, the captured log and what is left on disk. Saving is checked the other way
// round, by building a second object on the same path. The folder name carries the process id and
// the test name, so tests running side by side do not delete each other's files.
class PreferencesFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("prefs-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = dir / "preferences.json";
  }
  void TearDown() override { fs::remove_all(dir); }
  void write(const std::string& text) { std::ofstream(file) << text; }
  std::string read(const fs::path& p) {
    std::stringstream ss;
    ss << std::ifstream(p).rdbuf();
    return ss.str();
  }
  fs::path dir, file;
  LogCapture log;
};

TEST_F(PreferencesFileTest, FirstRunHasTheDefaultsAndWritesNothingUntilAChange) {
  PreferencesFile prefs(file);
  EXPECT_EQ(prefs.get(), PlayerSettings{});
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(log.lines().empty());

  PlayerSettings s;
  s.volume = 0.3f;
  s.muted = true;
  s.steering = Steering::Buttons;
  s.sensitivity = 1.75f;
  s.frameOverlay = true;
  // The first object is still alive when the second one loads, so set has to write the file before
  // it returns, not leave that to a destructor.
  prefs.set(s);
  // The next run reads back what this one chose.
  PreferencesFile again(file);
  EXPECT_EQ(again.get(), s);
}

TEST_F(PreferencesFileTest, ADamagedFileIsSetAsideReportedAndTheGameStartsFromTheDefaults) {
  // The first three texts do not parse; the last two are valid JSON but not an object, which
  // counts as damage too.
  for (const char* text : {"{\"volume\": 0.5,", "", "\x01\x02garbage", "[1, 2]", "0.5"}) {
    SCOPED_TRACE(text);
    log.clear();
    // Clears the file set aside in the previous round, so the comparison below sees this round's
    // text.
    fs::remove(dir / "preferences.json.damaged");
    write(text);
    PreferencesFile prefs(file);
    EXPECT_EQ(prefs.get(), PlayerSettings{});
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(read(dir / "preferences.json.damaged"), text);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("damaged"));
  }
}

TEST_F(PreferencesFileTest, ValuesOutOfRangeOrOfTheWrongKindAreKeptInRangeAndReported) {
  struct Case {
    const char* text;
    float volume, sensitivity;
    bool muted;
    Steering steering;
  };
  // Fields a case does not touch are expected at their defaults, which shows that one bad value
  // leaves the others alone.
  const PlayerSettings d;
  for (const Case& c : {
           // Numbers out of range go to the nearest bound, so volume 7 gives 1 and sensitivity 0
           // gives 0.5. Text for a volume gives the default, and an unknown key is reported while
           // the good volume beside it is kept.
           Case{R"({"volume": 7})", 1, d.sensitivity, d.muted, d.steering},
           Case{R"({"volume": -0.5})", 0, d.sensitivity, d.muted, d.steering},
           Case{R"({"volume": "loud"})", d.volume, d.sensitivity, d.muted, d.steering},
           Case{R"({"sensitivity": 100})", d.volume, 2, d.muted, d.steering},
           Case{R"({"sensitivity": 0})", d.volume, 0.5f, d.muted, d.steering},
           Case{R"({"muted": 1})", d.volume, d.sensitivity, false, d.steering},
           Case{R"({"steering": "joystick"})", d.volume, d.sensitivity, d.muted, Steering::Wheel},
           Case{R"({"volume": 0.25, "colour": "red"})", 0.25f, d.sensitivity, d.muted, d.steering},
       }) {
    SCOPED_TRACE(c.text);
    log.clear();
    write(c.text);
    PreferencesFile prefs(file);
    EXPECT_FLOAT_EQ(prefs.get().volume, c.volume);
    EXPECT_FLOAT_EQ(prefs.get().sensitivity, c.sensitivity);
    EXPECT_EQ(prefs.get().muted, c.muted);
    EXPECT_EQ(prefs.get().steering, c.steering);
    // One line naming the file and the key; the file is not thrown away for one bad value.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("preferences.json"));
    EXPECT_TRUE(fs::exists(file));
  }
}

TEST_F(PreferencesFileTest, SetKeepsValuesInRangeAndTellsListenersOnlyOfChanges) {
  PreferencesFile prefs(file);
  std::vector<PlayerSettings> heard;
  prefs.onChange([&](const PlayerSettings& s) { heard.push_back(s); });
  ASSERT_EQ(heard.size(), 1u);  // told the current settings at once

  PlayerSettings s;
  s.volume = 3;
  s.sensitivity = -1;
  prefs.set(s);
  EXPECT_FLOAT_EQ(prefs.get().volume, 1);
  EXPECT_FLOAT_EQ(prefs.get().sensitivity, PlayerSettings::kMinSensitivity);
  ASSERT_EQ(heard.size(), 2u);
  // Listeners get the values after clamping, in one call even though two fields were out of range.
  EXPECT_EQ(heard.back(), prefs.get());

  // Setting what is already set is not a change, so the count stays at 2.
  prefs.set(prefs.get());
  EXPECT_EQ(heard.size(), 2u);
  EXPECT_FALSE(fs::exists(dir / "preferences.json.tmp"));
}

TEST_F(PreferencesFileTest, TheMusicAndEffectsVolumesAreKeptApartAndInRange) {
  PreferencesFile prefs(file);
  PlayerSettings s;
  // Two different values, so a mix-up of the two keys would show.
  s.musicVolume = 0.3f;
  s.effectsVolume = 0.9f;
  prefs.set(s);
  EXPECT_EQ(PreferencesFile(file).get(), s);
  std::vector<std::string> problems;
  // parse works on text alone and adds one problem per bad value: 4 is clamped to 1, "loud" falls
  // back to the default, making two.
  PlayerSettings got = PreferencesFile::parse(R"({"musicVolume": 4, "effectsVolume": "loud"})", &problems);
  EXPECT_FLOAT_EQ(got.musicVolume, 1);
  EXPECT_FLOAT_EQ(got.effectsVolume, PlayerSettings{}.effectsVolume);
  EXPECT_EQ(problems.size(), 2u);
}

}  // namespace
}  // namespace pk::engine

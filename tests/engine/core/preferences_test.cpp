// The player's settings file: first run, a damaged file, values out of range, and changes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/preferences_file.h"

namespace pk::engine {
namespace {

namespace fs = std::filesystem;
using Steering = PlayerSettings::Steering;

// Checks how the settings survive on disk, with a fresh folder for every test and a
// preferences.json path inside it. Most tests put some text or object at that path, construct a
// PreferencesFile on it, and look at the settings, the files left in the folder and the captured
// log lines. Saving is checked by constructing a second PreferencesFile on the same path, so it
// sees only what reached the disk. One test forks two writers to check that a reader never meets a
// half-written file.
class PreferencesFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep test processes that run at the same time out of each
    // other's folders.
    dir = fs::temp_directory_path() / ("prefs-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process id can come round again, so leftovers of an earlier run are cleared first.
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = dir / "preferences.json";
  }
  void TearDown() override { fs::remove_all(dir); }
  void write(const std::string& text) { std::ofstream(file) << text; }
  std::string read(const fs::path& p) {
    std::stringstream ss;
    // A missing file reads as an empty string, just like an empty one.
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
  prefs.set(s);
  // The next run reads back what this one chose.
  PreferencesFile again(file);
  // The first object is still alive here, so set() must have written the file itself and not left
  // it to the destructor.
  EXPECT_EQ(again.get(), s);
}

TEST_F(PreferencesFileTest, ADamagedFileIsSetAsideReportedAndTheGameStartsFromTheDefaults) {
  // A cut-off object, an empty file and raw bytes are not JSON at all; the last two are valid JSON
  // but not an object, and count as damaged just the same.
  for (const char* text : {"{\"volume\": 0.5,", "", "\x01\x02garbage", "[1, 2]", "0.5"}) {
    SCOPED_TRACE(text);
    log.clear();
    // With this name still taken, the next damaged file would be put under another one.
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
  const PlayerSettings d;
  // A number out of range moves to the nearer end: volume 7 becomes 1, sensitivity 0 becomes 0.5.
  // A value of the wrong kind, such as 1 for muted, gives the default. An unknown key is reported,
  // but the volume of 0.25 beside it still counts.
  for (const Case& c : {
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
  // The volume of 3 comes down to 1 and the sensitivity of -1 goes up to its minimum; the listener
  // hears these corrected values, not the ones passed in.
  EXPECT_FLOAT_EQ(prefs.get().volume, 1);
  EXPECT_FLOAT_EQ(prefs.get().sensitivity, PlayerSettings::kMinSensitivity);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard.back(), prefs.get());

  // Nothing differs from the current settings, so the listener is not called a third time.
  prefs.set(prefs.get());
  EXPECT_EQ(heard.size(), 2u);
  for (auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path(), file);  // no temporary left
}

TEST_F(PreferencesFileTest, WhatIsNoFileOrTooLargeIsReadWithoutWaitingOrEnd) {
  struct Case {
    const char* what;
    std::function<void()> make;
    bool setAside;  // a file too large is damaged; a pipe or a device is left where it stands
  };
  const Case cases[] = {
      {"a link to an endless device", [&] { fs::create_symlink("/dev/zero", file); }, false},
      {"a pipe nobody writes", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, false},
      {"a file past the bound",
       [&] { write("{\"volume\": 0.5" + std::string(PreferencesFile::kMaxBytes, ' ') + "}"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the pipe, link or damaged file of the case before, since each case makes its own
    // object at the same path.
    fs::remove_all(dir);
    fs::create_directories(dir);
    log.clear();
    c.make();
    // This has to return by itself: a plain blocking open of a pipe without a writer would wait
    // for ever, and /dev/zero has no end to read up to.
    PreferencesFile prefs(file);
    EXPECT_EQ(prefs.get(), PlayerSettings{});
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(fs::exists(dir / "preferences.json.damaged"), c.setAside) << log.lines()[0];
    // The first change puts a file of its own in the place.
    PlayerSettings s;
    s.muted = true;
    prefs.set(s);
    // symlink_status looks at the link itself, so this holds only if the save replaced the link
    // instead of writing through it.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    EXPECT_EQ(PreferencesFile(file).get(), s);
  }
}

TEST_F(PreferencesFileTest, ASecondDamagedFileIsKeptBesideTheFirst) {
  write("first {");
  { PreferencesFile prefs(file); }
  // The first file was moved away, so the path is free again and the second damaged text needs a
  // name of its own.
  write("second {");
  { PreferencesFile prefs(file); }
  EXPECT_EQ(read(dir / "preferences.json.damaged"), "first {");
  EXPECT_EQ(read(dir / "preferences.json.damaged-2"), "second {");
}

TEST_F(PreferencesFileTest, ASettingThatCannotBeSavedIsToldAndSavedOnceItCan) {
  const fs::path later = dir / "later" / "preferences.json";  // its folder is not there yet
  PreferencesFile prefs(later);
  PlayerSettings s;
  s.steering = Steering::Buttons;
  prefs.set(s);
  EXPECT_NE(prefs.notice().find("Settings are not being saved"), std::string::npos) << prefs.notice();
  EXPECT_EQ(prefs.get(), s);  // applies all the same
  fs::create_directories(later.parent_path());
  // Runs one call more than kRetryFrames, so that a new attempt falls due within the loop
  // whichever end the count starts from.
  for (int frame = 0; frame <= PreferencesFile::kRetryFrames; ++frame) prefs.retry();
  EXPECT_EQ(prefs.notice(), "");
  EXPECT_EQ(PreferencesFile(later).get(), s);
  EXPECT_TRUE(prefs.finish());
  EXPECT_EQ(fs::directory_iterator(later.parent_path())->path(), later);  // no temporary left
}

TEST_F(PreferencesFileTest, TwoCopiesSavingAtOnceNeverShowAReaderAPartFile) {
  PlayerSettings first;
  first.muted = true;
  // Puts a complete file in place before the writers start, so the reader never meets a missing
  // one, which would read as empty text.
  PreferencesFile(file).set(first);
  std::vector<pid_t> kids;
  for (int k = 0; k < 2; ++k) {
    pid_t pid = fork();
    if (pid == 0) {
      PreferencesFile prefs(file);
      PlayerSettings s;
      for (int n = 0; n < 400; ++n) {
        // The volume runs through 0, 0.1 up to 0.9 and muted flips each time, so successive calls
        // always differ and each one is a real change. The second writer is one step ahead of the
        // first.
        s.volume = float((n + k) % 10) / 10;
        s.muted = n % 2;
        prefs.set(s);
      }
      // Ends the child here; returning would run the fixture's TearDown in it and delete the
      // folder under the others.
      _exit(0);
    }
    kids.push_back(pid);
  }
  int torn = 0, reads = 0, running = 2;
  while (running > 0) {
    std::string text = read(file);
    ++reads;
    std::vector<std::string> problems;
    PreferencesFile::parse(text, &problems);
    // Only the first bad read is printed, while torn goes on counting the rest for the total
    // below.
    if (!problems.empty() && !torn++) ADD_FAILURE() << problems[0] << ": \"" << text << "\"";
    for (pid_t& pid : kids)
      if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == pid) {
        // A collected child is marked with 0 so it is not waited for again. WNOHANG keeps the
        // reader reading while the writers still run.
        pid = 0;
        --running;
      }
  }
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  for (auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path(), file);  // no temporary left
}

TEST_F(PreferencesFileTest, TheMusicAndEffectsVolumesAreKeptApartAndInRange) {
  PreferencesFile prefs(file);
  PlayerSettings s;
  s.musicVolume = 0.3f;
  s.effectsVolume = 0.9f;
  prefs.set(s);
  EXPECT_EQ(PreferencesFile(file).get(), s);
  std::vector<std::string> problems;
  // The 4 is brought down to 1 and the word gives the default, with one problem reported for each
  // key.
  PlayerSettings got = PreferencesFile::parse(R"({"musicVolume": 4, "effectsVolume": "loud"})", &problems);
  EXPECT_FLOAT_EQ(got.musicVolume, 1);
  EXPECT_FLOAT_EQ(got.effectsVolume, PlayerSettings{}.effectsVolume);
  EXPECT_EQ(problems.size(), 2u);
}

}  // namespace
}  // namespace pk::engine

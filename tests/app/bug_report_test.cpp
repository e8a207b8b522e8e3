// Bug reports land in the data folder with a copy of the store, and never overwrite each other.
#include "engine/app/bug_report.h"

#include <gtest/gtest.h>

#include <fstream>

namespace pk::engine {
namespace {

// Saves one hand-built recording twice under the same stamp, so the names would clash, then reads
// both reports back and compares them, and the store copy beside each, with what went in.
TEST(BugReportTest, SavesTheRunAndACopyOfTheStoreWithoutOverwriting) {
  auto dir = std::filesystem::temp_directory_path() / "bug_report_test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // Plain text will do as the store, because the test compares bytes and never opens the copy as a
  // database.
  std::ofstream(dir / "settings.db") << "store bytes";
  Recording r;
  r.version = "1";
  r.store = {{"TotalScore", 3}};
  InputEvent e;
  e.kind = InputEvent::Kind::KeyDown;
  e.code = int32_t(Key::Up);
  r.events.push_back({7, e});
  r.endTick = 9;
  r.endState = nlohmann::json{{"tick", 9}};

  std::string why;
  auto first = saveBugReport(dir, r, "20261224-120000", &why);
  auto second = saveBugReport(dir, r, "20261224-120000", &why);
  ASSERT_TRUE(first && second) << why;
  EXPECT_TRUE(why.empty()) << why;
  EXPECT_NE(*first, *second);
  for (const auto& path : {*first, *second}) {
    auto back = Recording::read(path.string(), &why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(back->store, r.store);
    ASSERT_EQ(back->events.size(), 1u);
    EXPECT_EQ(back->events[0].tick, 7);
    EXPECT_EQ(back->endTick, 9);
    std::filesystem::path copy = path;
    // Only the last extension is swapped, so each report has its own copy: a report named a.json
    // would pair with a.settings.db.
    copy.replace_extension(".settings.db");
    std::ifstream in(copy);
    std::string bytes;
    std::getline(in, bytes);
    EXPECT_EQ(bytes, "store bytes") << copy;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pk::engine

// Bug reports land in the data folder with a copy of the store, never overwrite each other, and
// leave nothing half-written behind when the disk cannot take them.
#include "engine/app/bug_report.h"

#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/store/sqlite_store.h"

namespace pk::engine {
namespace {

namespace fs = std::filesystem;

Recording report() {
  Recording r;
  r.version = "1";
  r.store = {{"TotalScore", 3}};
  InputEvent e;
  e.kind = InputEvent::Kind::KeyDown;
  e.code = int32_t(Key::Up);
  r.events.push_back({7, e});
  r.endTick = 9;
  r.endState = nlohmann::json{{"tick", 9}, {"scene", "Menu"}, {"store", {{"TotalScore", 3}}}};
  return r;
}

struct Folder {
  fs::path path = fs::temp_directory_path() / ("bug_report_test-" + std::to_string(::getpid()));
  Folder() {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() { fs::remove_all(path); }
};

int64_t coinsIn(const fs::path& db) {
  sqlite3* raw = nullptr;
  sqlite3_stmt* st = nullptr;
  int64_t coins = -1;
  if (sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(raw, "SELECT value FROM settings WHERE key = 'TotalScore'", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    coins = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  sqlite3_close_v2(raw);
  return coins;
}

TEST(BugReportTest, SavesTheRunAndTheStoreAsItStandsWithoutOverwriting) {
  Folder dir;
  LogCapture log;
  // The game holds its store open: the last frames sit in the write-ahead log, not the file.
  SqliteStore store(dir.path);
  store.setInt("TotalScore", 5000);
  store.commit();
  ASSERT_TRUE(fs::exists(dir.path / "settings.db-wal"));

  Recording r = report();
  std::string why;
  auto first = saveBugReport(dir.path, r, "20261224-120000", &why);
  auto second = saveBugReport(dir.path, r, "20261224-120000", &why);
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
    fs::path copy = path;
    copy.replace_extension(".settings.db");
    EXPECT_EQ(coinsIn(copy), 5000) << copy;
    EXPECT_FALSE(fs::exists(copy.string() + "-wal"));  // one file on its own
  }
}

TEST(BugReportTest, ADiskThatCannotTakeTheReportFailsWithAReasonAndLeavesNoFile) {
  Folder dir;
  { SqliteStore store(dir.path); store.setInt("TotalScore", 5000); }
  fs::create_directories(dir.path / "bug-reports");
  // A child whose files may not grow past a few bytes: writes fail as on a full disk.
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit small{16, 16};
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(9);
    std::string why;
    auto saved = saveBugReport(dir.path, report(), "20261224-120000", &why);
    _exit(saved ? 1 : why.find("cannot write") == std::string::npos ? 2 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(fs::is_empty(dir.path / "bug-reports"));
}

}  // namespace
}  // namespace pk::engine

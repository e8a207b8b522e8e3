/*
 * Drives the settings store through real files in scratch folders, then looks at the result with a
 * second store or a raw SQLite connection, so the assertions see what reached the disk. Scope
 * carries the order of steps: the end of an inner block closes the store, which commits what is
 * pending before the next step opens the file. A LogCapture made before the store counts its
 * reports, which is how the tests tell trouble said once from trouble repeated at each commit.
 * Tests that need other permissions or rival processes fork, and the child answers with an exit
 * status because a gtest failure recorded there would not reach the parent.
 */
#include "engine/store/sqlite_store.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <cctype>
#include <functional>
#include <set>

#include "engine/core/log.h"
#include "store_fixture.h"

namespace pk::test {
namespace {

using engine::LogCapture;
using engine::SqliteStore;
namespace fs = std::filesystem;

TEST(SqliteStore, ValuesSurviveReopeningTheFolder) {
  ScratchDir dir;
  LogCapture log;
  {
    SqliteStore store(dir.path());
    EXPECT_EQ(store.path(), dir.db());
    EXPECT_EQ(store.getInt("TotalScore"), 0);  // absent
    store.setInt("TotalScore", 2500);
    store.setInt("lv1", 1);
    EXPECT_EQ(store.getInt("TotalScore"), 2500);  // read back before the commit
    store.commit();
    store.setInt("car2", 1);
    store.setInt("max", INT32_MAX);
    store.setInt("min", INT32_MIN);
    store.setInt("lv1", 0);  // a written 0 is kept as a key
    // left pending: closing commits it
  }
  SqliteStore store(dir.path());
  // lv1 is listed although its value is 0: getInt gives 0 for both lv1 and the absent lv2, so only
  // all() can show that the key was kept.
  std::map<std::string, int32_t> want{
      {"TotalScore", 2500}, {"car2", 1}, {"lv1", 0}, {"max", INT32_MAX}, {"min", INT32_MIN}};
  EXPECT_EQ(store.all(), want);
  EXPECT_EQ(store.getInt("car2"), 1);
  EXPECT_EQ(store.getInt("lv2"), 0);
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

TEST(SqliteStore, TamperedValuesReadAsAbsent) {
  struct Case {
    const char* stored;  // an SQL literal put into the file behind the store's back
    bool valid;
  };
  const Case cases[] = {
      {"2147483648", false}, {"-2147483649", false}, {"9223372036854775807", false},
      {"'12'", true},  // INTEGER affinity turns a numeric text into the integer 12
      {"'12abc'", false}, {"1.5", false},           {"x'00ff'", false},
      {"2147483647", true}, {"-2147483648", true},
  };
  ScratchDir dir;
  {
    // Opening the store makes the settings table that the raw inserts below need.
    SqliteStore store(dir.path());
    store.setInt("seed", 1);
  }
  {
    RawDb raw(dir.db());
    // The key number is the row's place in cases, so k0 holds 2147483648, k3 the text '12', k4 the
    // text '12abc', and k7 and k8 the two int32 limits checked by name further down.
    for (size_t i = 0; i < std::size(cases); ++i)
      raw.exec("INSERT INTO settings VALUES('k" + std::to_string(i) + "', " + cases[i].stored + ")");
  }
  SqliteStore store(dir.path());
  auto all = store.all();
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string key = "k" + std::to_string(i);
    SCOPED_TRACE(cases[i].stored);
    if (cases[i].valid) {
      // None of the valid literals is zero, so a nonzero result is enough to tell them from an
      // absent key.
      EXPECT_NE(store.getInt(key), 0);
      EXPECT_EQ(all.count(key), 1u);
    } else {
      EXPECT_EQ(store.getInt(key), 0);
      EXPECT_EQ(all.count(key), 0u);
    }
  }
  EXPECT_EQ(store.getInt("k7"), INT32_MAX);
  EXPECT_EQ(store.getInt("k8"), INT32_MIN);
  EXPECT_EQ(store.getInt("k3"), 12);

  // Writing over a tampered value, even 0, replaces it with a real integer.
  store.setInt("k0", 0);
  store.setInt("k4", 7);
  store.commit();
  RawDb raw(dir.db());
  // k0 already read as 0 before 0 was written to it, so a store that compared the new value with
  // getInt alone would skip the write and leave 2147483648 in the file. typeof also tells a real
  // integer from text that merely looks like one.
  EXPECT_EQ(raw.text("SELECT typeof(value) || ':' || value FROM settings WHERE key = 'k0'"), "integer:0");
  EXPECT_EQ(raw.text("SELECT typeof(value) || ':' || value FROM settings WHERE key = 'k4'"), "integer:7");
}

TEST(SqliteStore, UnchangedWritesDoNoIo) {
  ScratchDir dir;
  LogCapture log;
  SqliteStore store(dir.path());
  for (int i = 1; i <= 20; ++i) store.setInt("lv" + std::to_string(i), 1);
  store.setInt("TotalScore", 3000);
  store.commit();

  // Another connection holds the write lock: any attempt of the store to write fails and is
  // reported, and data_version moves only when someone else commits.
  RawDb other(dir.db());
  auto version = [&] { return other.integer("PRAGMA data_version"); };
  const int64_t before = version();
  // The empty transaction takes the write lock at once and holds it until the COMMIT below, which
  // changes nothing in the file.
  other.exec("BEGIN IMMEDIATE");
  for (int frame = 0; frame < 5; ++frame) {
    for (const char* k : {"lv3", "lv17", "TotalScore"}) store.setInt(k, store.getInt(k));  // the value stored
    // The comparison has to be with the value last committed, not with the last setInt: 3000 to
    // 9999 and back to 3000 leaves nothing to write.
    store.setInt("TotalScore", 9999);  // changed and changed back within the frame
    store.setInt("TotalScore", 3000);
    EXPECT_FALSE(store.commit());  // wrote nothing, so nothing to copy anywhere else either
  }
  EXPECT_FALSE(store.commit());  // nothing pending at all
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();

  // A real change does try, fails while the lock is held, says so once and goes with a later commit.
  store.setInt("TotalScore", 4000);
  EXPECT_FALSE(store.commit());
  // The second failure must add no line, which the count of 1 below checks.
  EXPECT_FALSE(store.commit());
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(store.getInt("TotalScore"), 4000);
  other.exec("COMMIT");
  EXPECT_EQ(version(), before);
  // No setInt comes between the failures and this commit: 4000 stayed pending and goes as soon as
  // the lock is free.
  EXPECT_TRUE(store.commit());
  EXPECT_NE(version(), before);
  EXPECT_EQ(other.integer("SELECT value FROM settings WHERE key = 'TotalScore'"), 4000);
  EXPECT_EQ(log.lines().size(), 1u);
}

// A file whose name says it was kept aside by the store: settings.db.damaged-YYYYMMDDTHHMMSSZ[-n].
bool isAsideName(std::string_view name) {
  // In shape a 'd' stands for any digit, while 'T' and 'Z' must match as they are.
  const std::string_view prefix = "settings.db.damaged-", shape = "ddddddddTddddddZ";
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  // The length is checked first so that the loop below can index name without running past its
  // end.
  if (!name.starts_with(prefix) || name.size() < prefix.size() + shape.size()) return false;
  name.remove_prefix(prefix.size());
  for (size_t i = 0; i < shape.size(); ++i)
    if (shape[i] == 'd' ? !digit(name[i]) : name[i] != shape[i]) return false;
  name.remove_prefix(shape.size());
  // After the stamp, nothing at all or a number such as "-2" passes. A lone "-" fails, and so does
  // "-wal", so a log kept aside is not counted as a second database.
  return name.empty() || (name.size() > 1 && name[0] == '-' && std::all_of(name.begin() + 1, name.end(), digit));
}

// Sorted because a directory is listed in no fixed order. The folder must exist, or the iterator
// throws.
std::vector<std::string> asideFiles(const fs::path& dir) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(dir))
    if (isAsideName(e.path().filename().string())) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// The bytes of a healthy store file spread over many pages.
std::string validFileBytes() {
  ScratchDir dir;
  {
    SqliteStore store(dir.path());
    for (int i = 0; i < 1000; ++i) store.setInt("a fairly long key to fill pages " + std::to_string(i), i);
  }
  // Read after the inner block has closed the store, so the pending writes are in the file, and
  // before dir is destroyed and takes the file with it.
  return readBytes(dir.db());
}

std::string randomBytes(size_t n) {
  // The fixed seed gives the same bytes on every run. A shorter result is also the start of a
  // longer one, so two results of different sizes differ by their length.
  std::mt19937 rng(7);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

std::string otherDatabaseBytes() {
  ScratchDir dir;
  {
    sqlite3* db = nullptr;
    sqlite3_open(dir.db().c_str(), &db);
    // A sound SQLite file without a settings table: the store has to judge the tables it finds,
    // not just whether SQLite can read the file.
    sqlite3_exec(db, "CREATE TABLE scores(name TEXT, points REAL); INSERT INTO scores VALUES('x', 1.5)",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  return readBytes(dir.db());
}

TEST(SqliteStore, DamagedFileIsKeptAsideAndTheStoreStartsEmpty) {
  const std::string valid = validFileBytes();
  // The cases below cut and replace blocks of 4096 bytes up to offset 8192, so a smaller file
  // would not give the damage their names promise.
  ASSERT_GT(valid.size(), 8u * 4096u);
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"random bytes", randomBytes(8192)},
      {"random bytes, shorter than a header", randomBytes(40)},
      {"valid file truncated to half", valid.substr(0, valid.size() / 2)},
      {"valid file truncated inside its first page", valid.substr(0, 1000)},
      {"valid file missing its last page", valid.substr(0, valid.size() - 4096)},
      {"valid file with a page scribbled over", valid.substr(0, 4096) + randomBytes(4096) + valid.substr(8192)},
      {"zero length", ""},
      {"another program's database", otherDatabaseBytes()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    writeBytes(dir.db(), c.bytes);
    LogCapture log;
    {
      SqliteStore store(dir.path());
      // Counted before any read or commit, so the report must come from opening. It is an ASSERT
      // because the next line indexes the first entry.
      ASSERT_EQ(log.lines().size(), 1u);
      EXPECT_TRUE(log.contains("damaged")) << log.lines()[0];
      EXPECT_TRUE(store.all().empty());
      EXPECT_EQ(store.getInt("lv1"), 0);
      store.setInt("lv1", 1);
      store.commit();
    }
    auto aside = asideFiles(dir.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(log.contains(aside[0])) << log.lines()[0];
    // The damaged file must be moved as it stood, down to the zero-length one, with no repair or
    // write to it first.
    EXPECT_EQ(readBytes(dir.path() / aside[0]), c.bytes);

    // The fresh file works and is healthy; nothing more is reported.
    log.clear();
    {
      SqliteStore store(dir.path());
      EXPECT_EQ(store.getInt("lv1"), 1);
      EXPECT_TRUE(log.lines().empty());
    }
    RawDb raw(dir.db());
    EXPECT_EQ(raw.text("PRAGMA integrity_check"), "ok");
  }
}

TEST(SqliteStore, KeptAsideFilesAreNeverOverwritten) {
  ScratchDir dir;
  LogCapture log;
  const std::string first = randomBytes(5000), second = randomBytes(3000);
  writeBytes(dir.db(), first);
  { SqliteStore store(dir.path()); }
  writeBytes(dir.db(), second);  // damaged again within the same second
  { SqliteStore store(dir.path()); }
  auto aside = asideFiles(dir.path());
  ASSERT_EQ(aside.size(), 2u);
  // A set, because the test does not care which name got which content, only that both survived.
  // It holds too if the clock moves to the next second between the two openings.
  std::set<std::string> contents{readBytes(dir.path() / aside[0]), readBytes(dir.path() / aside[1])};
  EXPECT_EQ(contents, (std::set<std::string>{first, second}));
  EXPECT_EQ(log.lines().size(), 2u);
}

TEST(SqliteStore, JournalLeftWithoutItsFileIsNotReplayedIntoTheFreshOne) {
  ScratchDir dir;
  { SqliteStore store(dir.path()); }
  {
    RawDb raw(dir.db());  // leaves its last commit in the write-ahead log
    // Without this flag the last connection to close would copy the log into the database and
    // delete it, and there would be no log left to orphan.
    sqlite3_db_config(raw.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    raw.exec("INSERT INTO settings VALUES('ghost', 5)");
  }
  const fs::path wal = dir.path() / "settings.db-wal";
  ASSERT_TRUE(fs::exists(wal));
  const std::string walBytes = readBytes(wal);
  // Now the log stands alone beside the name the new file will take. If its contents got in, ghost
  // would read 5 below.
  fs::remove(dir.db());

  LogCapture log;
  {
    SqliteStore store(dir.path());
    EXPECT_EQ(store.getInt("ghost"), 0);
    EXPECT_TRUE(store.all().empty());
    EXPECT_EQ(log.lines().size(), 1u);
  }
  std::vector<std::string> kept;
  for (auto& e : fs::directory_iterator(dir.path())) {
    std::string name = e.path().filename().string();
    // Dropping the four characters of "-wal" must leave a valid aside name, so the log is kept
    // under the same naming scheme as a database.
    if (name.ends_with("-wal") && isAsideName(name.substr(0, name.size() - 4))) kept.push_back(name);
  }
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(readBytes(dir.path() / kept[0]), walBytes);
  RawDb raw(dir.db());
  EXPECT_EQ(raw.text("PRAGMA integrity_check"), "ok");
}

TEST(SqliteStore, UnwritableFolderKeepsWorkingInMemory) {
  ScratchDir dir;
  writeBytes(dir.path() / "file", "x");
  LogCapture log;
  // "file" is a regular file, so no folder can be made beneath it. Unlike a permission bit, this
  // stops root as well.
  SqliteStore store(dir.path() / "file" / "sub");  // a folder that cannot exist
  EXPECT_EQ(log.lines().size(), 1u);
  store.setInt("TotalScore", 1000);
  store.commit();
  store.setInt("lv1", 1);
  EXPECT_EQ(store.getInt("TotalScore"), 1000);
  EXPECT_EQ(store.all(), (std::map<std::string, int32_t>{{"TotalScore", 1000}, {"lv1", 1}}));
  store.commit();
  EXPECT_EQ(log.lines().size(), 1u);  // said once
}

TEST(SqliteStore, WhatStandsInTheFilesPlaceIsKeptAsideAndSavingGoesOn) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& db)> block;
  };
  const Case cases[] = {
      {"a folder", [](const fs::path& db) { fs::create_directories(db / "inside"); }},
      {"a broken link", [](const fs::path& db) { fs::create_symlink(db.parent_path() / "gone", db); }},
      {"a link to a folder",
       [](const fs::path& db) {
         fs::create_directories(db.parent_path() / "elsewhere");
         fs::create_directory_symlink(db.parent_path() / "elsewhere", db);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    c.block(dir.db());
    LogCapture log;
    {
      SqliteStore store(dir.path());
      // Moving the obstacle away lets saving go on as usual, so it is logged but leaves no
      // standing notice.
      EXPECT_EQ(store.notice(), "");
      store.setInt("lv1", 1);
      store.commit();
    }
    ASSERT_EQ(log.lines().size(), 1u);
    auto aside = asideFiles(dir.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(log.contains(aside[0])) << log.lines()[0];
    // is_symlink looks at the link itself. is_directory follows it and would be false for the
    // broken link, so both checks are needed.
    EXPECT_TRUE(fs::is_symlink(dir.path() / aside[0]) || fs::is_directory(dir.path() / aside[0]));
    EXPECT_EQ(SqliteStore(dir.path()).getInt("lv1"), 1);
    // symlink_status does not follow links, so a store that had written through a link at this
    // path would fail here.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.db())));
  }
}

TEST(SqliteStore, FullDiskKeepsTheWritesSaysSoAndSavesThemOnceThereIsRoom) {
  // Declared before the store because the store must open its files through this file system and
  // close them before it is unregistered.
  FullDiskVfs disk;
  ScratchDir dir;
  LogCapture log;
  {
    SqliteStore store(dir.path());
    store.setInt("TotalScore", 1000);
    store.commit();
    disk.full = true;
    store.setInt("TotalScore", 2000);
    store.setInt("lv1", 1);
    for (int frame = 0; frame < 10; ++frame) store.commit();
    EXPECT_NE(store.notice().find("the disk is full"), std::string::npos) << store.notice();
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(store.getInt("TotalScore"), 2000);
    disk.full = false;
    // No value is set again: the writes refused during the ten full frames must still be pending
    // for this commit to save them and clear the notice.
    store.commit();
    EXPECT_EQ(store.notice(), "");
    disk.full = true;  // nothing pending: closing writes nothing
  }
  disk.full = false;
  EXPECT_EQ(SqliteStore(dir.path()).all(), (std::map<std::string, int32_t>{{"TotalScore", 2000}, {"lv1", 1}}));
  EXPECT_EQ(log.lines().size(), 1u);
}

// Runs `body` in a child process that cannot write where its owner has not let it: as nobody
// when the test runs as root, who writes anywhere. Returns the child's exit status.
int asNobody(const fs::path& tree, const std::function<int()>& body) {
  const uid_t nobody = 65534;
  if (geteuid() == 0)
    for (auto& e : fs::recursive_directory_iterator(tree)) {
      // The child has to own the tree, since only an owner or root may chmod it. lchown changes a
      // link itself and not its target.
      if (lchown(e.path().c_str(), nobody, nobody) != 0) return 100;
    }
  // The recursive iterator visits what is inside tree but not tree itself.
  if (geteuid() == 0 && lchown(tree.c_str(), nobody, nobody) != 0) return 100;
  pid_t pid = fork();
  if (pid == 0) {
    // The groups go first and the user id last, because once the process has given up root it may
    // no longer change its groups.
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)) _exit(101);
    // _exit skips the exit handlers and the parent's destructors, so the child does not remove the
    // scratch folder the parent still uses.
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // 100 and 101 mean the set-up failed and 200 that the child did not exit by itself, all clear of
  // the small step numbers that body returns.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

TEST(SqliteStore, ReadOnlyFolderShowsItsProgressAndSavesOnceWritable) {
  ScratchDir dir;
  {
    SqliteStore store(dir.path());
    store.setInt("TotalScore", 4200);
    store.setInt("lv3", 1);
  }
  // Each step that goes wrong exits with its own number.
  int status = asNobody(dir.path(), [&] {
    // Mode 0555 lets the folder be read and entered, but no file can be made in it, not even the
    // log SQLite keeps beside the database.
    if (chmod(dir.path().c_str(), 0555) != 0) return 1;
    {
      LogCapture log;
      SqliteStore store(dir.path());
      if (store.getInt("TotalScore") != 4200 || store.getInt("lv3") != 1) return 2;
      if (store.notice().find("read-only") == std::string::npos) return 3;
      if (log.lines().size() != 1) return 4;
      store.setInt("lv4", 1);
      for (int frame = 0; frame < 3 * SqliteStore::kRetryFrames; ++frame) store.commit();
      if (store.getInt("lv4") != 1 || log.lines().size() != 1) return 5;
      if (chmod(dir.path().c_str(), 0755) != 0) return 6;
      // One commit more than kRetryFrames, so a retry falls due within the loop wherever the
      // store's count stood when the folder became writable.
      for (int frame = 0; frame <= SqliteStore::kRetryFrames; ++frame) store.commit();
      if (!store.notice().empty()) return 7;
    }
    SqliteStore again(dir.path());
    auto want = std::map<std::string, int32_t>{{"TotalScore", 4200}, {"lv3", 1}, {"lv4", 1}};
    return again.all() == want ? 0 : 8;
  });
  // Needed if the child stopped while the folder was still read-only: without write permission
  // ScratchDir could not empty it.
  chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(status, 0);
}

TEST(SqliteStore, ASecondCopyOnTheFolderShowsItsProgressSavesNothingAndSaysSo) {
  ScratchDir dir;
  { SqliteStore seed(dir.path()); seed.setInt("TotalScore", 5000); }
  LogCapture log;
  SqliteStore first(dir.path());
  {
    SqliteStore second(dir.path());
    EXPECT_EQ(second.getInt("TotalScore"), 5000);  // what is saved shows
    EXPECT_NE(second.notice().find("another copy of the game"), std::string::npos) << second.notice();
    // Each copy earns 1000 on the balance it read; only the first one's reaches the file.
    first.setInt("TotalScore", first.getInt("TotalScore") + 1000);
    first.commit();
    second.setInt("TotalScore", second.getInt("TotalScore") + 1000);
    second.setInt("lv1", 1);
    // Long enough for retries to come round while first is still open, and none of them may get
    // through.
    for (int frame = 0; frame <= 2 * SqliteStore::kRetryFrames; ++frame) second.commit();
    EXPECT_FALSE(second.finish());  // the run knows it lost something and can say so
    EXPECT_EQ(second.getInt("lv1"), 1);
  }
  EXPECT_TRUE(log.contains("another copy of the game")) << log.lines().size();
  EXPECT_TRUE(first.finish());
  RawDb raw(dir.db());
  EXPECT_EQ(raw.integer("SELECT value FROM settings WHERE key = 'TotalScore'"), 6000);
  // second also reaches 6000 if it adds to the 5000 it read, so the balance alone cannot show who
  // wrote it. lv1, set by second only, can.
  EXPECT_EQ(raw.integer("SELECT count(*) FROM settings WHERE key = 'lv1'"), 0);
}

TEST(SqliteStore, CopiesStartedTogetherOnAnEmptyFolderNeverDamageOrLoseSilently) {
  constexpr int kTrials = 15, kCopies = 3;
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE(trial);
    ScratchDir dir;
    const fs::path data = dir.path() / "data";  // made by whichever copy gets there first
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> kids;
    for (int k = 0; k < kCopies; ++k) {
      pid_t pid = fork();
      if (pid == 0) {
        // The read below ends only when every write end is closed, so a child that kept its own
        // copy would wait for itself.
        close(go[1]);
        char ch;
        if (read(go[0], &ch, 1) != 0) _exit(90);  // all start when the pipe closes
        LogCapture log;
        int status;
        {
          SqliteStore store(data);
          store.setInt("copy" + std::to_string(k), 1);
          store.commit();
          bool saved = store.finish();
          // Exit 0 means saved and 1 means told about another copy. 10 means both or neither, and
          // 11 that a file was reported damaged or could not be created.
          bool told = store.notice().find("another copy") != std::string::npos;
          // Saved, or told why not: never both, never neither; and nothing is set aside.
          status = saved == told ? 10 : log.contains("damaged") || log.contains("cannot create") ? 11 : saved ? 0 : 1;
        }
        _exit(status);
      }
      kids.push_back(pid);
    }
    close(go[0]);
    // Closing the last write end releases all the waiting children at once.
    close(go[1]);
    std::set<int> savedBy;
    for (int k = 0; k < kCopies; ++k) {
      int status = 0;
      waitpid(kids[size_t(k)], &status, 0);
      ASSERT_TRUE(WIFEXITED(status));
      ASSERT_LT(WEXITSTATUS(status), 2) << "copy " << k << " exited " << WEXITSTATUS(status);
      if (WEXITSTATUS(status) == 0) savedBy.insert(k);
    }
    // More than one copy may save, since one can finish and close before another opens.
    EXPECT_GE(savedBy.size(), 1u);
    EXPECT_TRUE(asideFiles(data).empty());
    SqliteStore after(data);
    // The file must bear out what the copies claimed: a key reads 1 exactly when its copy exited
    // with 0.
    for (int k = 0; k < kCopies; ++k) EXPECT_EQ(after.getInt("copy" + std::to_string(k)), savedBy.count(k) ? 1 : 0) << k;
  }
}

TEST(SqliteStore, ProgressWaitingForARetryIsSavedAtExitOnceTheFolderIsWritable) {
  ScratchDir dir;
  { SqliteStore seed(dir.path()); seed.setInt("TotalScore", 100); }
  int status = asNobody(dir.path(), [&] {
    if (chmod(dir.path().c_str(), 0555) != 0) return 1;
    {
      LogCapture log;
      SqliteStore store(dir.path());
      store.setInt("TotalScore", 1100);
      store.commit();  // in memory, the next try a retry away
      if (chmod(dir.path().c_str(), 0755) != 0) return 2;
      store.commit();
      // The folder is writable again but the next retry may be many frames off, so finish must try
      // at once and not wait for the count.
      if (!store.finish()) return 3;  // and the player quits now
    }
    return SqliteStore(dir.path()).getInt("TotalScore") == 1100 ? 0 : 4;
  });
  chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace pk::test

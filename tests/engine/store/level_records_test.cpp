// The levels' records in their own table of the store's file: kept across runs, merged
// better-of, committed with the frame's settings, and never among the settings' keys.
#include "engine/store/level_records.h"

#include <random>

#include "engine/core/log.h"
#include "kill_harness.h"
#include "store_fixture.h"

namespace pk {
inline void PrintTo(const LevelRecord& r, std::ostream* os) { *os << "{" << r.stars << " stars, " << r.bestMs << " ms}"; }
}  // namespace pk

namespace pk::test {
namespace {

using engine::LogCapture;
using engine::SqliteLevelRecords;
using engine::SqliteStore;

// The store as the game opens it: the records beside the settings.
struct Opened {
  SqliteLevelRecords records;
  SqliteStore store;
  explicit Opened(const std::filesystem::path& dir) : store(dir, {&records}) {}
};

TEST(LevelRecords, KeptAcrossRunsTheBetterOfEachFinishAndNothingAmongTheKeys) {
  ScratchDir dir;
  LogCapture log;
  {
    Opened o(dir.path());
    EXPECT_EQ(o.records.get(7), (LevelRecord{0, 0})) << "never finished";
    o.store.setInt("TotalScore", 1000);
    o.store.setInt("lv7", 1);
    o.records.finish(7, {2, 41000});
    o.store.commit();
    struct Case {
      LevelRecord run, kept;
    };
    for (Case c : {Case{{1, 38000}, {2, 38000}},   // quicker, fewer stars: the time improves alone
                   Case{{3, 52000}, {3, 38000}},   // more stars, slower: the stars improve alone
                   Case{{1, 60000}, {3, 38000}},   // no better at all
                   Case{{9, -5}, {3, 38000}}}) {    // out of range: held in range, no better
      o.records.finish(7, c.run);
      EXPECT_EQ(o.records.get(7), c.kept);
    }
    o.records.finish(63, {1, 90000});  // the last level has no key, and a record all the same
    o.records.finish(64, {3, 1000});   // no such level
    o.records.finish(0, {3, 1000});
  }  // closing commits what is pending
  Opened o(dir.path());
  EXPECT_EQ(o.records.all(), (std::map<int32_t, LevelRecord>{{7, {3, 38000}}, {63, {1, 90000}}}));
  EXPECT_EQ(o.store.all(), (std::map<std::string, int32_t>{{"TotalScore", 1000}, {"lv7", 1}}))
      << "the records add no key to the settings";
  RawDb raw(dir.db());
  EXPECT_EQ(raw.integer("SELECT count(*) FROM settings"), 2);
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

TEST(LevelRecords, AFinishNoBetterThanTheRecordDoesNoIo) {
  ScratchDir dir;
  Opened o(dir.path());
  o.records.finish(3, {2, 20000});
  EXPECT_TRUE(o.store.commit());
  o.records.finish(3, {1, 25000});
  o.records.finish(3, {2, 20000});
  EXPECT_FALSE(o.store.commit()) << "nothing better: nothing written";
  o.records.finish(3, {2, 19999});
  EXPECT_TRUE(o.store.commit());
}

TEST(LevelRecords, AFileOfTheSettingsAloneGainsTheTableAndKeepsItsKeys) {
  ScratchDir dir;
  {
    SqliteStore older(dir.path());  // as the game made it before records were kept
    older.setInt("TotalScore", 4000);
    older.setInt("lv1", 1);
  }
  {
    Opened o(dir.path());
    EXPECT_EQ(o.store.getInt("TotalScore"), 4000);
    EXPECT_TRUE(o.records.all().empty());
    o.records.finish(1, {3, 15000});
  }
  Opened o(dir.path());
  EXPECT_EQ(o.records.get(1), (LevelRecord{3, 15000}));
  EXPECT_EQ(o.store.getInt("lv1"), 1);
}

TEST(LevelRecords, TamperedRowsReadAsNoRecordAndATableOfAnotherShapeIsDamage) {
  ScratchDir dir;
  { Opened o(dir.path()); }
  {
    RawDb raw(dir.db());
    raw.exec("INSERT INTO level_records VALUES (1, 3, 9000), (2, 4, 9000), (3, -1, 9000), (4, 2, -7), "
             "(0, 1, 9000), (64, 1, 9000), (5, '2', 9000), (6, 2.5, 9000), (7, 2, 2147483648), (8, 1, 0)");
  }
  {
    Opened o(dir.path());
    // '2' is stored as the integer 2 by the column's affinity; 8 finished without a time.
    EXPECT_EQ(o.records.all(), (std::map<int32_t, LevelRecord>{{1, {3, 9000}}, {5, {2, 9000}}, {8, {1, 0}}}));
  }
  {
    RawDb raw(dir.db());
    raw.exec("DROP TABLE level_records; CREATE TABLE level_records(level INTEGER PRIMARY KEY, stars TEXT)");
  }
  LogCapture log;
  Opened o(dir.path());
  EXPECT_TRUE(log.contains("damaged")) << (log.lines().empty() ? "" : log.lines()[0]);
  EXPECT_TRUE(o.records.all().empty());
  o.records.finish(2, {1, 30000});
  EXPECT_TRUE(o.store.commit()) << "the fresh file takes records again";
}

// The child: frame after frame the coins and one level's record, committed together. Frame
// f pays f coins and finishes level f % 63 + 1 in 1000000 - f ms, so the records of the
// last 63 frames name the frames that wrote them.
[[noreturn]] void finishLoop(const std::filesystem::path& dir, int out) {
  Opened o(dir);
  int32_t frame = o.store.getInt("TotalScore");
  for (;;) {
    ++frame;
    o.store.setInt("TotalScore", frame);
    o.records.finish(frame % 63 + 1, {1 + frame % 3, 1000000 - frame});
    o.store.commit();
    reportFrame(out, frame);
  }
}

TEST(LevelRecords, AKilledGameKeepsItsStarsAndBestTimesAsItKeepsItsCoins) {
  ScratchDir dir;
  std::mt19937 rng(20261226);
  std::uniform_int_distribution<int> delayUs(0, 15000);
  int32_t reported = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    reported = runAndKill(dir.path(), finishLoop, std::chrono::microseconds(delayUs(rng)), round % 2 == 1, reported);
    if (!std::filesystem::exists(dir.db())) {
      ASSERT_EQ(reported, 0);
      continue;
    }
    LogCapture log;
    Opened o(dir.path());
    ASSERT_TRUE(log.lines().empty()) << log.lines().front();
    const int32_t frame = o.store.getInt("TotalScore");
    ASSERT_GE(frame, reported);
    ASSERT_LE(frame, reported + 1);
    // Every record written up to that frame is there, and none of a frame after it.
    std::map<int32_t, LevelRecord> want;
    for (int32_t f = 1; f <= frame; ++f) {
      LevelRecord& r = want[f % 63 + 1];
      r = LevelRecord::better(r, {1 + f % 3, 1000000 - f});
    }
    ASSERT_EQ(o.records.all(), want);
    reported = frame;
  }
  EXPECT_GT(reported, 30);
}

}  // namespace
}  // namespace pk::test

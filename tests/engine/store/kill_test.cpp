// A writer killed with SIGKILL at random moments, many times over, loses at most the frame it
// was in and never corrupts the file.
#include <random>

#include "engine/core/log.h"
#include "engine/store/sqlite_store.h"
#include "kill_harness.h"
#include "store_fixture.h"

namespace pk::test {
namespace {

using engine::SqliteStore;
constexpr int kSlots = 8;

// The child: frame after frame, a few writes and a commit, then the frame number down the pipe.
// Every key of frame f is a function of f, so a half-applied frame would show.
[[noreturn]] void writeLoop(const std::filesystem::path& dir, int out) {
  SqliteStore store(dir);
  int32_t frame = store.getInt("frame");  // carry on from what survived the last kill
  for (;;) {
    ++frame;
    store.setInt("frame", frame);
    store.setInt("twice", 2 * frame);
    store.setInt("slot" + std::to_string(frame % kSlots), frame);
    store.setInt("negative", -frame);
    store.commit();
    reportFrame(out, frame);
  }
}

TEST(SqliteStoreKill, KilledWriterKeepsEveryReportedFrameAndAHealthyFile) {
  ScratchDir dir;
  std::mt19937 rng(20261223);
  std::uniform_int_distribution<int> delayUs(0, 15000);
  int32_t reported = 0;  // the last frame the writer said it had committed
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Every other round may die while opening the store or recovering the last kill's log.
    reported = runAndKill(dir.path(), writeLoop, std::chrono::microseconds(delayUs(rng)), round % 2 == 1, reported);

    if (!std::filesystem::exists(dir.db())) {  // killed before it made the file
      ASSERT_EQ(reported, 0);
      continue;
    }
    RawDb raw(dir.db());
    // Leave the log as the kill left it, so the next writer recovers it itself.
    sqlite3_db_config(raw.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    ASSERT_EQ(raw.text("PRAGMA integrity_check"), "ok");
    auto value = [&](const std::string& key) {
      return raw.integer("SELECT value FROM settings WHERE key = '" + key + "'");
    };
    const int64_t frame = value("frame");
    ASSERT_GE(frame, reported);      // nothing reported as committed is lost
    ASSERT_LE(frame, reported + 1);  // at most a frame committed but not yet reported
    ASSERT_EQ(value("twice"), 2 * frame);
    ASSERT_EQ(value("negative"), -frame);
    for (int64_t f = frame; f > 0 && f > frame - kSlots; --f) ASSERT_EQ(value("slot" + std::to_string(f % kSlots)), f);
    reported = static_cast<int32_t>(frame);
  }
  EXPECT_GT(reported, 30);

  engine::LogCapture log;
  SqliteStore store(dir.path());
  EXPECT_EQ(store.getInt("frame"), reported);
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

}  // namespace
}  // namespace pk::test

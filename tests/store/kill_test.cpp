// A writer killed with SIGKILL at random moments, many times over, loses at most the frame it
// was in and never corrupts the file.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>

#include "engine/core/log.h"
#include "engine/store/sqlite_store.h"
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
    if (::write(out, &frame, sizeof frame) != sizeof frame) ::_exit(1);
  }
}

// Waits up to timeoutMs for reports and takes what has arrived; false at end of pipe.
bool readReports(int in, int32_t* last, int timeoutMs) {
  pollfd p{in, POLLIN, 0};
  if (::poll(&p, 1, timeoutMs) <= 0) return true;
  int32_t frames[256];
  ssize_t n = ::read(in, frames, sizeof frames);
  // Each report is one 4-byte write, below PIPE_BUF, so a read never splits one.
  if (n >= static_cast<ssize_t>(sizeof(int32_t))) *last = frames[n / sizeof(int32_t) - 1];
  return n > 0;
}

// Runs the writer and kills it: after a random delay from its start, or from its first frame.
int32_t runAndKill(const std::filesystem::path& dir, std::chrono::microseconds delay, bool afterFirstFrame,
                   int32_t last) {
  int fds[2];
  if (::pipe(fds) != 0) ADD_FAILURE() << "pipe";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    writeLoop(dir, fds[1]);
  }
  ::close(fds[1]);
  if (afterFirstFrame) {
    int32_t first = last;
    // Generous: only a broken child takes this long to open the store and commit once.
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (first == last && std::chrono::steady_clock::now() < limit && readReports(fds[0], &first, 100)) {
    }
    EXPECT_NE(first, last) << "the writer never committed a frame";
    last = first;
  }
  auto until = std::chrono::steady_clock::now() + delay;
  for (auto now = until - delay; now < until; now = std::chrono::steady_clock::now()) {
    int ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(until - now).count());
    readReports(fds[0], &last, ms);
  }
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended by itself: " << status;
  while (readReports(fds[0], &last, -1)) {  // what it reported before dying is still in the pipe
  }
  ::close(fds[0]);
  return last;
}

TEST(SqliteStoreKill, KilledWriterKeepsEveryReportedFrameAndAHealthyFile) {
  ScratchDir dir;
  std::mt19937 rng(20261223);
  std::uniform_int_distribution<int> delayUs(0, 15000);
  int32_t reported = 0;  // the last frame the writer said it had committed
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Every other round may die while opening the store or recovering the last kill's log.
    reported = runAndKill(dir.path(), std::chrono::microseconds(delayUs(rng)), round % 2 == 1, reported);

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

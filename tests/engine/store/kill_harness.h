#pragma once
// Runs a writer in a child process and kills it with SIGKILL: the writer commits frame after
// frame and reports each committed frame's number down a pipe; the harness says which frame
// it reported last before it died.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>

#include <gtest/gtest.h>

namespace pk::test {

// Waits up to timeoutMs for reports and takes what has arrived; false at end of pipe.
inline bool readReports(int in, int32_t* last, int timeoutMs) {
  pollfd p{in, POLLIN, 0};
  if (::poll(&p, 1, timeoutMs) <= 0) return true;
  int32_t frames[256];
  ssize_t n = ::read(in, frames, sizeof frames);
  // Each report is one 4-byte write, below PIPE_BUF, so a read never splits one.
  if (n >= static_cast<ssize_t>(sizeof(int32_t))) *last = frames[n / sizeof(int32_t) - 1];
  return n > 0;
}

// A frame reported as committed: the writer's one write to its pipe per frame.
inline void reportFrame(int out, int32_t frame) {
  if (::write(out, &frame, sizeof frame) != sizeof frame) ::_exit(1);
}

// Runs writer(dir, pipe) in a child and kills it: after a random delay from its start, or
// from its first frame. Returns the last frame it reported (`last` if none).
template <class Writer>
int32_t runAndKill(const std::filesystem::path& dir, Writer writer, std::chrono::microseconds delay,
                   bool afterFirstFrame, int32_t last) {
  int fds[2];
  if (::pipe(fds) != 0) ADD_FAILURE() << "pipe";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    writer(dir, fds[1]);
    ::_exit(1);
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

}  // namespace pk::test

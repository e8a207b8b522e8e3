// Opening a page with the system: the launcher's own output never reaches ours, and a launch
// that fails is said in one line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace pk::engine {
namespace {

namespace fs = std::filesystem;

TEST(Launcher, ALaunchThatFailsSaysSoOnceAndTheLaunchersChatterStaysOut) {
  struct Case {
    const char* name;
    int exitCode;  // of the stand-in launcher; -1: there is none on the PATH
    int lines;     // ours
  };
  fs::path dir = fs::temp_directory_path() / ("launcher-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  for (const Case& c : {Case{"no browser", 3, 1}, Case{"a browser", 0, 0}, Case{"no launcher", -1, 1}}) {
    SCOPED_TRACE(c.name);
    fs::remove(dir / "xdg-open");
    if (c.exitCode >= 0) {
      std::ofstream sh(dir / "xdg-open");
      sh << "#!/bin/sh\nfor i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17; do echo \"chatter $i\"; "
            "echo \"chatter $i\" >&2; done\nexit "
         << c.exitCode << "\n";
      sh.close();
      fs::permissions(dir / "xdg-open", fs::perms::owner_all);
    }
    setenv("PATH", dir.c_str(), 1);
    LogCapture log;
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    AppServices app;
    app.openUrl("https://example.org/page");
    // Wait for the stand-in to finish; the log line comes when it is reaped.
    for (int i = 0; i < 1000 && app.launching(); ++i) {
      app.reapLaunches();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::string out = ::testing::internal::GetCapturedStdout();
    std::string err = ::testing::internal::GetCapturedStderr();
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(out.find("chatter"), std::string::npos);
    EXPECT_EQ(err.find("chatter"), std::string::npos);
    EXPECT_EQ(int(log.lines().size()), c.lines);
    if (c.lines) {
      EXPECT_TRUE(log.contains("cannot open https://example.org/page"));
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace pk::engine

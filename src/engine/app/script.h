#pragma once
// The script runner: one command a line, driving the game frame by frame. End-to-end
// tests and bug reports use it, so its errors and output format stay exact.
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/input_event.h"

namespace pk::engine {

struct ScriptLine {
  int number = 0;
  std::vector<std::string> words;  // the command and its arguments
};

// A script error: `file:line: reason`.
struct ScriptError {
  std::string file;
  int line = 0;
  std::string reason;
  std::string message() const { return file + ":" + std::to_string(line) + ": " + reason; }
};

// Splits a script into commands; `#` starts a comment, blank lines are skipped, and
// "double quotes" keep spaces inside one word. Fails on an unclosed quote.
std::optional<ScriptError> parseScript(const std::string& text, const std::string& file,
                                       std::vector<ScriptLine>* out);

// What the runner needs of the running game.
struct ScriptHost {
  Engine* engine = nullptr;
  // Runs until one more game tick has passed (windowed: drawing frames meanwhile). False
  // once the game has ended (quit or window closed).
  std::function<bool()> runFrame;
  // Game seconds so far (ticks / 60); used by `wait`.
  std::function<double()> now;
  // An input event of the next tick (taps, the back key, driving, store writes, teleports).
  std::function<void(const InputEvent&)> post;
  std::function<bool(const std::string&, std::string*)> screenshot;
  std::function<std::map<std::string, int32_t>()> storeValues;
  // Saves a bug report of the run so far, as F9 does; its path, or empty when it failed.
  std::function<std::string(std::string* why)> bugReport;  // the path, or empty and why not
  std::function<std::vector<std::string>()> visibleBanners;
  std::function<int()> interstitialsShown;
  std::function<bool(std::string*)> toggleFullscreen;  // F11; false (and why) with no window
  std::function<std::string(double)> autopark;  // parks the level's car; one JSON line
};

class ScriptRunner {
 public:
  ScriptRunner(ScriptHost host, std::ostream& out) : host_(std::move(host)), out_(out) {}
  // Runs every command; returns the first error, if any. Stops early when the game ends.
  std::optional<ScriptError> run(const std::vector<ScriptLine>& lines, const std::string& file);
  bool gameEnded() const { return ended_; }
  bool quitCalled() const { return quit_; }

 private:
  std::optional<std::string> execute(const ScriptLine& line);
  bool frames(int n);
  std::string printScene();
  std::string printObject(SceneObject o);
  std::string listObjects(const std::string* below);

  ScriptHost host_;
  std::ostream& out_;
  bool ended_ = false;
  bool quit_ = false;
};

}  // namespace pk::engine

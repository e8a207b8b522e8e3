#pragma once
// The script runner: one command a line, driving the game frame by frame. End-to-end
// tests and bug reports use it, so its errors and output format stay exact.
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/app/run_parts.h"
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

// What the runner needs of the running game: the game loop (a benchmark wraps it to time
// each tick).
class ScriptHost {
 public:
  virtual ~ScriptHost() = default;
  virtual Engine& engine() = 0;
  // The run's parts beyond the engine: the store and bug reports, ads, the autopilot.
  virtual const RunParts& runParts() const = 0;
  // Runs until one more game tick has passed (windowed: drawing frames meanwhile). False
  // once the game has ended (quit or window closed).
  virtual bool tick() = 0;
  // Game ticks so far (60 a second of game time); `wait` counts by them.
  virtual int64_t ticks() const = 0;
  // An input event of the next tick (taps, keys, driving, store writes, teleports).
  virtual void post(const InputEvent& e) = 0;
  // Saves the frame as shown; false and why not.
  virtual bool screenshot(const std::string& path, std::string* why) = 0;
  // F11, as the player's key; false and why not where there is no window.
  virtual bool toggleFullscreen(std::string* why) = 0;
};

class ScriptRunner {
 public:
  ScriptRunner(ScriptHost& host, std::ostream& out) : host_(host), out_(out) {}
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

  ScriptHost& host_;
  std::ostream& out_;
  bool ended_ = false;
  bool quit_ = false;
};

}  // namespace pk::engine

#pragma once
// A run's input as (tick, event), with what it takes to start the same way (version, the
// store and the player's settings at the start, the ad mode, the screen) and, once it ends, the state it reached.
// Stored as JSON lines: a header line, one line per event, and an end line.
#include <cstdint>
#include <map>
#include <optional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/app/run_parts.h"
#include "engine/core/engine.h"
#include "engine/core/input_event.h"

namespace pk::engine {

class Recording final : public InputSource {
 public:
  struct Entry {
    int64_t tick;
    InputEvent event;
  };

  std::string version;
  std::map<std::string, int32_t> store;  // at the start
  std::optional<nlohmann::json> preferences;  // the player's settings at the start (steering, ...)
  bool headlessAds = true;               // which way full-screen ads close
  Vec2 screen{};                         // the UI layout's size at the start
  std::vector<Entry> events;             // in the order the game took them
  std::optional<int64_t> endTick;        // ticks the run lasted, when it ended cleanly
  std::optional<nlohmann::json> endState;  // what state() gave at the end

  // The state a replay must reach: tick, scene, store and the player car's pose.
  static nlohmann::json state(Engine& engine, int64_t tick, const std::map<std::string, int32_t>& store);
  // Empty when two states agree: same tick, scene and store, the car within 1e-6; else why not.
  static std::string differences(const nlohmann::json& recorded, const nlohmann::json& replayed);

  nlohmann::json headerLine() const;
  static nlohmann::json eventLine(int64_t tick, const InputEvent& e);
  static nlohmann::json endLine(int64_t tick, const nlohmann::json& state);
  // The whole recording as lines.
  void write(std::ostream& out) const;
  // Reads a file written by write() or line by line; nullopt and a reason when it cannot.
  // A file cut before its end line reads, without endTick: the caller decides.
  static std::optional<Recording> read(const std::string& path, std::string* error);
  // The same from text in hand; `name` names it in errors.
  static std::optional<Recording> parse(std::istream& in, const std::string& name, std::string* error);

  // Bounds on a recording, each checked before the work it bounds (memory, replay time).
  static constexpr uintmax_t kMaxBytes = 128u << 20;
  static constexpr size_t kMaxEvents = 2'000'000;           // a long evening of play
  static constexpr int64_t kMaxTicks = 24LL * 3600 * 60;    // a day of ticks
  static constexpr int kMaxDepth = 64;                      // arrays and objects in one line

  // The events of one tick, appended to `out` (ticks must be asked for in order).
  void eventsOf(int64_t tick, std::vector<InputEvent>& out) override;
  // The last tick a replay runs: the recorded end, or the last event's tick.
  int64_t lastTick() const;

 private:
  size_t next_ = 0;
};

}  // namespace pk::engine

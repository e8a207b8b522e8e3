#pragma once
// A settings store held in memory: tests, and runs that must leave no file behind.
#include <map>
#include <string>

#include "platform/services.h"

namespace pk::engine {

class MemoryStore final : public SettingsStore {
 public:
  int32_t getInt(std::string_view key) override {
    auto it = values.find(key);
    return it == values.end() ? 0 : it->second;
  }
  void setInt(std::string_view key, int32_t value) override {
    values[std::string(key)] = value;
    ++writes;
  }
  std::map<std::string, int32_t, std::less<>> values;
  int writes = 0;
};

class MemoryRecords final : public LevelRecords {
 public:
  LevelRecord get(int32_t level) override {
    auto it = values.find(level);
    return it == values.end() ? LevelRecord{} : it->second;
  }
  void finish(int32_t level, LevelRecord run) override { values[level] = LevelRecord::better(get(level), run); }
  std::map<int32_t, LevelRecord> values;
};

}  // namespace pk::engine

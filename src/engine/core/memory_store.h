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

}  // namespace pk::engine

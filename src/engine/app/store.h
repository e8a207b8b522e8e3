#pragma once
// The run's settings store: opened from the data folder, committed at every frame's end.
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/services.h"

namespace pk::engine {

struct StoreHandle {
  virtual ~StoreHandle() = default;
  SettingsStore* store = nullptr;
  LevelRecords* records = nullptr;  // beside the store in its file; null: the engine keeps them in memory
  virtual void commit() = 0;
  // The last commit, at exit, trying the file now; false while something is left unsaved.
  virtual bool finish() { return true; }
  virtual std::map<std::string, int32_t> all() = 0;
  // False while nothing of the run may be written to the data folder (another copy holds it,
  // a replay): what sits beside the store, such as the best runs, is left alone too.
  virtual bool savesToFolder() const { return false; }
  // A line for the player while progress is not being saved; empty while it is.
  virtual const std::string& notice() const {
    static const std::string none;
    return none;
  }
};

std::unique_ptr<StoreHandle> openStore(const std::filesystem::path& dataDir);
// A store in memory holding `values`, that writes no file (replays).
std::unique_ptr<StoreHandle> openMemoryStore(const std::map<std::string, int32_t>& values);

}  // namespace pk::engine

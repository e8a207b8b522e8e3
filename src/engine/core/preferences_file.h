#pragma once
// The player's settings in a small JSON file in the data folder ("preferences.json", beside
// settings.db). Missing keys take their defaults, values out of range are clamped, and a file
// that does not parse is set aside as preferences.json.damaged and reported.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/services.h"

namespace pk::engine {

class PreferencesFile final : public Preferences {
 public:
  // An empty path keeps the settings in memory only (tests, a run without a data folder).
  explicit PreferencesFile(std::filesystem::path file = {});

  const PlayerSettings& get() const override { return settings_; }
  // Clamps, applies (onChange) and writes the file when anything changed.
  void set(const PlayerSettings& settings) override;

  // Called with the settings whenever they change, and once when set.
  void onChange(std::function<void(const PlayerSettings&)> listener);

  // Reads a file's text: defaults for what is missing, clamped values, one problem a line.
  static PlayerSettings parse(const std::string& text, std::vector<std::string>* problems);
  static std::string format(const PlayerSettings& settings);
  static PlayerSettings clamped(PlayerSettings s);

 private:
  void load();
  void save() const;

  std::filesystem::path file_;
  PlayerSettings settings_;
  std::vector<std::function<void(const PlayerSettings&)>> listeners_;
};

}  // namespace pk::engine

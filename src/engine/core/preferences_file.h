#pragma once
// The player's settings in a small JSON file in the data folder ("preferences.json", beside
// settings.db). Missing keys take their defaults, values out of range are clamped, and a file
// that does not parse is set aside as preferences.json.damaged (-2, -3... when that is taken)
// and reported. A change that cannot be written is told in notice() and tried again.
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

  // One line for the player while a change is not reaching the file; empty while it is.
  const std::string& notice() const { return notice_; }
  // Once a frame: writes an unsaved change again every kRetryFrames calls.
  void retry();
  // At exit: writes an unsaved change now; false when it still cannot.
  bool finish();

  static constexpr size_t kMaxBytes = 64u << 10;  // a settings file is a few lines
  static constexpr int kRetryFrames = 120;
  static constexpr int kMaxKeptAside = 100;      // damaged copies kept before giving up

  // Reads a file's text: defaults for what is missing, clamped values, one problem a line.
  static PlayerSettings parse(const std::string& text, std::vector<std::string>* problems);
  static std::string format(const PlayerSettings& settings);
  static PlayerSettings clamped(PlayerSettings s);

 private:
  void load();
  void save();
  void setAside(const std::string& why);

  std::filesystem::path file_;
  PlayerSettings settings_;
  bool unsaved_ = false;
  int retryIn_ = 0;
  std::string notice_;
  std::vector<std::function<void(const PlayerSettings&)>> listeners_;
};

}  // namespace pk::engine

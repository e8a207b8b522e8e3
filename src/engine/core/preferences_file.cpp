/*
 * Keeps the player's settings in memory and mirrors them to a JSON file. Construction loads the
 * file once through parse(), which keeps defaults for bad values and collects the problems; text
 * that is no JSON object is moved aside instead. A change in set() is clamped, stored, saved and
 * then passed to the listeners, so the game follows the new settings even when the disk does not.
 * A failed save leaves unsaved_ and notice_ set, and retry() or finish() writes the current
 * settings again.
 */
#include "engine/core/preferences_file.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/core/files.h"
#include "engine/core/log.h"

namespace pk::engine {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

const char* steeringName(PlayerSettings::Steering s) {
  return s == PlayerSettings::Steering::Buttons ? "buttons" : "wheel";
}

// A number in [lo, hi]; anything else is reported and clamped or left at its default.
void readNumber(const json& j, const char* key, float lo, float hi, float* out,
                std::vector<std::string>* problems) {
  // A missing key is no problem: *out keeps the default the caller put there.
  if (!j.contains(key)) return;
  const json& v = j[key];
  if (!v.is_number() || !std::isfinite(v.get<double>())) {
    problems->push_back(std::string("\"") + key + "\" is not a number; using " + std::to_string(*out));
    return;
  }
  double d = v.get<double>();
  // A volume of 1.5 is reported and becomes 1, while the string "1.5" fails the test above and
  // leaves the default.
  if (d < lo || d > hi) {
    problems->push_back(std::string("\"") + key + "\" is out of range; kept to " + std::to_string(lo) + ".." +
                        std::to_string(hi));
    d = std::clamp(d, double(lo), double(hi));
  }
  *out = float(d);
}

void readBool(const json& j, const char* key, bool* out, std::vector<std::string>* problems) {
  if (!j.contains(key)) return;
  if (!j[key].is_boolean()) {
    problems->push_back(std::string("\"") + key + "\" is not true or false");
    return;
  }
  *out = j[key].get<bool>();
}

}  // namespace

PlayerSettings PreferencesFile::clamped(PlayerSettings s) {
  // The finite test comes first because std::clamp hands NaN back unchanged; infinities also take
  // the fallback rather than the nearer bound.
  auto fix = [](float v, float lo, float hi, float fallback) {
    return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
  };
  s.volume = fix(s.volume, 0, 1, PlayerSettings{}.volume);
  s.musicVolume = fix(s.musicVolume, 0, 1, PlayerSettings{}.musicVolume);
  s.effectsVolume = fix(s.effectsVolume, 0, 1, PlayerSettings{}.effectsVolume);
  s.sensitivity = fix(s.sensitivity, PlayerSettings::kMinSensitivity, PlayerSettings::kMaxSensitivity, 1);
  if (s.steering != PlayerSettings::Steering::Buttons) s.steering = PlayerSettings::Steering::Wheel;
  return s;
}

PlayerSettings PreferencesFile::parse(const std::string& text, std::vector<std::string>* problems) {
  PlayerSettings s;
  // With exceptions off, malformed text gives a discarded value instead of a throw.
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    // load() compares this exact text to tell a file to be set aside from one with a few bad
    // values, so the two strings must change together.
    problems->push_back("not a JSON object");
    return s;
  }
  readNumber(j, "volume", 0, 1, &s.volume, problems);
  readNumber(j, "musicVolume", 0, 1, &s.musicVolume, problems);
  readNumber(j, "effectsVolume", 0, 1, &s.effectsVolume, problems);
  readBool(j, "muted", &s.muted, problems);
  if (j.contains("steering")) {
    const json& v = j["steering"];
    if (v == "wheel") s.steering = PlayerSettings::Steering::Wheel;
    else if (v == "buttons") s.steering = PlayerSettings::Steering::Buttons;
    else problems->push_back("\"steering\" is neither \"wheel\" nor \"buttons\"");
  }
  readNumber(j, "sensitivity", PlayerSettings::kMinSensitivity, PlayerSettings::kMaxSensitivity, &s.sensitivity,
             problems);
  readBool(j, "frameOverlay", &s.frameOverlay, problems);
  readBool(j, "ghost", &s.ghost, problems);
  // Each key read above must be listed here too, or a good file gets it reported as unknown.
  static const std::set<std::string> known = {"volume",   "musicVolume", "effectsVolume", "muted",
                                              "steering", "sensitivity", "frameOverlay",  "ghost"};
  for (auto it = j.begin(); it != j.end(); ++it)
    if (!known.count(it.key())) problems->push_back("unknown key \"" + it.key() + "\" ignored");
  return s;
}

std::string PreferencesFile::format(const PlayerSettings& s) {
  json j;
  // Rounding in double keeps the text short: 0.7f widens to about 0.69999999, times 100 rounds to
  // 70, and 70 / 100 is written as 0.7.
  j["volume"] = std::round(double(s.volume) * 100) / 100;
  j["musicVolume"] = std::round(double(s.musicVolume) * 100) / 100;
  j["effectsVolume"] = std::round(double(s.effectsVolume) * 100) / 100;
  j["muted"] = s.muted;
  j["steering"] = steeringName(s.steering);
  j["sensitivity"] = std::round(double(s.sensitivity) * 100) / 100;
  j["frameOverlay"] = s.frameOverlay;
  j["ghost"] = s.ghost;
  return j.dump(1) + "\n";
}

PreferencesFile::PreferencesFile(fs::path file) : file_(std::move(file)) { load(); }

void PreferencesFile::load() {
  if (file_.empty()) return;
  std::string text, why;
  const std::string name = file_.filename().string();
  switch (readRegularFile(file_, kMaxBytes, &text, &why)) {
    case ReadResult::ok: break;
    case ReadResult::missing: return;  // a first run: defaults
    case ReadResult::tooLarge: setAside(why); return;
    case ReadResult::notRegular:
    case ReadResult::failed:
      // A pipe or a device is left where it is; the first change puts a file in its place.
      Log::write("preferences: cannot read " + name + " (" + why + "); using the defaults");
      return;
  }
  std::vector<std::string> problems;
  settings_ = parse(text, &problems);
  if (!problems.empty() && problems.front() == "not a JSON object") {
    setAside("it does not parse");
    return;
  }
  // The good values are in use already; the file itself stays as it is until the next save.
  for (const std::string& p : problems) Log::write("preferences: " + name + ": " + p);
}

void PreferencesFile::setAside(const std::string& why) {
  settings_ = {};
  // Never over a copy kept before: each damaged file stays for whoever looks into it.
  std::string err = "no free name";
  for (int n = 1; n <= kMaxKeptAside; ++n) {
    fs::path aside = file_;
    aside += n == 1 ? ".damaged" : ".damaged-" + std::to_string(n);
    if (renameNoReplace(file_, aside, &err)) {
      Log::write("preferences: " + file_.filename().string() + " is damaged (" + why + "); set aside as " +
                 aside.filename().string() + ", using the defaults");
      return;
    }
    // Only a taken name calls for the next number; any other error ends the search.
    if (errno != EEXIST) break;
  }
  Log::write("preferences: " + file_.filename().string() + " is damaged (" + why + ") and cannot be set aside (" +
             err + "); using the defaults");
}

void PreferencesFile::save() {
  if (file_.empty()) return;
  // A file of our own, renamed over the old: a crash leaves one or the other whole, and two
  // copies of the game saving at once each rename a whole file.
  std::string tmpl = file_.string() + ".tmp-XXXXXX";
  // mkstemp fills in the X's inside tmpl, so tmpl is the real name from here on. The file lies in
  // the same folder as file_, which lets rename() swap it in as one step.
  int fd = ::mkstemp(tmpl.data());
  std::string bytes = format(settings_);
  size_t done = 0;
  int err = fd < 0 ? errno : 0;
  // write() may take only part of the bytes or be interrupted by a signal, so go on from done. A
  // result of 0 becomes EIO, or the loop could spin forever.
  while (fd >= 0 && done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      break;
    }
    done += size_t(n);
  }
  // Flush before the rename, else a power cut could leave the new name on a file whose bytes never
  // reached the disk. The first error is the one kept, yet an open file is closed either way.
  if (fd >= 0 && !err && ::fsync(fd) != 0) err = errno;
  if (fd >= 0 && ::close(fd) != 0 && !err) err = errno;
  if (!err && std::rename(tmpl.c_str(), file_.c_str()) != 0) err = errno;
  if (err) {
    if (fd >= 0) ::unlink(tmpl.c_str());
    std::string reason = err == ENOSPC                                     ? "the disk is full"
                         : err == EROFS || err == EACCES || err == EPERM ? "the save folder is read-only"
                                                                           : "the settings file cannot be written";
    // unsaved_ is still false at the first failure only, so the retries that follow do not fill
    // the log.
    if (!unsaved_) Log::write("preferences: cannot save " + file_.string() + ": " + std::strerror(err) + "; will retry");
    unsaved_ = true;
    notice_ = "Settings are not being saved: " + reason + ". Retrying.";
    retryIn_ = kRetryFrames;
    return;
  }
  if (unsaved_) Log::write("preferences: saved to " + file_.string() + " again");
  unsaved_ = false;
  notice_.clear();
}

void PreferencesFile::retry() {
  if (!unsaved_) return;
  // save() sets the count to 120 on failure; each call takes one off, and the call that finds 0
  // writes.
  if (retryIn_ > 0) {
    --retryIn_;
    return;
  }
  save();
}

bool PreferencesFile::finish() {
  if (unsaved_) save();
  return !unsaved_;
}

void PreferencesFile::set(const PlayerSettings& settings) {
  PlayerSettings next = clamped(settings);
  // Compared after clamping: asking for volume 1.4 when it is 1 already neither writes nor calls
  // the listeners.
  if (next == settings_) return;
  settings_ = next;
  save();
  for (auto& l : listeners_) l(settings_);
}

void PreferencesFile::onChange(std::function<void(const PlayerSettings&)> listener) {
  listener(settings_);
  listeners_.push_back(std::move(listener));
}

}  // namespace pk::engine

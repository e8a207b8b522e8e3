#include "engine/core/preferences_file.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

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
  if (!j.contains(key)) return;
  const json& v = j[key];
  if (!v.is_number() || !std::isfinite(v.get<double>())) {
    problems->push_back(std::string("\"") + key + "\" is not a number; using " + std::to_string(*out));
    return;
  }
  double d = v.get<double>();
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
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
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
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "volume" && it.key() != "musicVolume" && it.key() != "effectsVolume" && it.key() != "muted" && it.key() != "steering" && it.key() != "sensitivity" &&
        it.key() != "frameOverlay")
      problems->push_back("unknown key \"" + it.key() + "\" ignored");
  return s;
}

std::string PreferencesFile::format(const PlayerSettings& s) {
  json j;
  j["volume"] = std::round(double(s.volume) * 100) / 100;
  j["musicVolume"] = std::round(double(s.musicVolume) * 100) / 100;
  j["effectsVolume"] = std::round(double(s.effectsVolume) * 100) / 100;
  j["muted"] = s.muted;
  j["steering"] = steeringName(s.steering);
  j["sensitivity"] = std::round(double(s.sensitivity) * 100) / 100;
  j["frameOverlay"] = s.frameOverlay;
  return j.dump(1) + "\n";
}

PreferencesFile::PreferencesFile(fs::path file) : file_(std::move(file)) { load(); }

void PreferencesFile::load() {
  if (file_.empty()) return;
  std::ifstream in(file_);
  if (!in) return;  // a first run: defaults
  std::stringstream ss;
  ss << in.rdbuf();
  std::vector<std::string> problems;
  settings_ = parse(ss.str(), &problems);
  bool damaged = !problems.empty() && problems.front() == "not a JSON object";
  if (damaged) {
    fs::path aside = file_;
    aside += ".damaged";
    std::error_code ec;
    fs::rename(file_, aside, ec);
    Log::write("preferences: " + file_.filename().string() + " is damaged; set aside as " +
               aside.filename().string() + ", using the defaults");
    return;
  }
  for (const std::string& p : problems) Log::write("preferences: " + file_.filename().string() + ": " + p);
}

void PreferencesFile::save() const {
  if (file_.empty()) return;
  // A new file renamed over the old: a crash leaves one or the other whole.
  fs::path tmp = file_;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << format(settings_);
    if (!out) {
      Log::write("preferences: cannot write " + tmp.string());
      return;
    }
  }
  std::error_code ec;
  fs::rename(tmp, file_, ec);
  if (ec) Log::write("preferences: cannot replace " + file_.string() + ": " + ec.message());
}

void PreferencesFile::set(const PlayerSettings& settings) {
  PlayerSettings next = clamped(settings);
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

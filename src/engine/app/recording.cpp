/*
 * Converts a run between memory and JSON lines, and hands its events back tick by tick for a
 * replay. Writing goes through headerLine(), eventLine() and endLine(), which write() chains and a
 * caller may also use singly. Reading goes through parse(), which takes the same three kinds of
 * line in that order and stops at the first that breaks a rule. eventsOf() then walks the events
 * with a cursor, relying on the tick order parse() enforces. state() takes the snapshot stored at
 * the end, and differences() compares two such snapshots.
 */
#include "engine/app/recording.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace pk::engine {

using json = nlohmann::json;

namespace {

// A name's position is the numeric value of its InputEvent::Kind: readEvent() casts the index to
// the enum and eventLine() indexes with it. The order must follow the enum, and renaming an entry
// makes recordings that hold the old name unreadable.
constexpr const char* kKinds[] = {"screen", "down", "move", "up", "key", "keyup", "axis",
                                  "button", "buttonup", "padgone", "drive", "store", "teleport", "away"};
constexpr size_t kKindCount = sizeof(kKinds) / sizeof(kKinds[0]);

json vec3(Vec3 v) { return json::array({v.x, v.y, v.z}); }

bool readFloat(const json& j, float* out) {
  if (!j.is_number()) return false;
  double v = j.get<double>();
  if (!std::isfinite(v) || std::fabs(v) > double(std::numeric_limits<float>::max())) return false;  // inf as a float
  *out = float(v);
  return true;
}

// Checks types only. The tick's range and order are left to parse(), which knows the tick before
// it.
bool readEvent(const json& j, Recording::Entry* out, std::string* why) {
  if (!j.is_object() || !j.contains("t") || !j["t"].is_number_integer() || !j.contains("k") || !j["k"].is_string()) {
    *why = "an event needs \"t\" (a tick) and \"k\" (a kind)";
    return false;
  }
  out->tick = j["t"].get<int64_t>();
  std::string k = j["k"].get<std::string>();
  size_t kind = 0;
  while (kind < kKindCount && k != kKinds[kind]) ++kind;
  if (kind == kKindCount) {
    *why = "unknown event kind \"" + k + "\"";
    return false;
  }
  InputEvent& e = out->event;
  // Cleared first because eventLine() leaves out zero fields: an absent key has to read back as
  // the default.
  e = {};
  e.kind = InputEvent::Kind(kind);
  // An absent key counts as success and leaves the target alone; a fraction or a text fails.
  auto num = [&](const char* key, auto* into) {
    if (!j.contains(key)) return true;
    if (!j[key].is_number_integer()) return false;
    *into = j[key].get<std::remove_pointer_t<decltype(into)>>();
    return true;
  };
  // From here ok can only turn false. Once it has, the && chains skip their reads, and the event
  // is refused as a whole at the end.
  bool ok = num("id", &e.id) && num("code", &e.code) && num("device", &e.device);
  if (j.contains("value")) ok = ok && readFloat(j["value"], &e.value);
  if (j.contains("at")) {
    const json& a = j["at"];
    ok = ok && a.is_array() && a.size() == 2 && readFloat(a[0], &e.at.x) && readFloat(a[1], &e.at.y);
  }
  if (j.contains("at3")) {
    const json& a = j["at3"];
    ok = ok && a.is_array() && a.size() == 3 && readFloat(a[0], &e.at3.x) && readFloat(a[1], &e.at3.y) &&
         readFloat(a[2], &e.at3.z);
  }
  if (j.contains("drive")) {
    const json& d = j["drive"];
    ok = ok && d.is_array() && d.size() == 3 && readFloat(d[0], &e.drive.throttle) &&
         readFloat(d[1], &e.drive.steer) && d[2].is_boolean();
    // get<bool>() throws on another type, so it runs only after is_boolean() has held.
    if (ok) e.drive.brake = d[2].get<bool>();
  }
  if (j.contains("text")) {
    ok = ok && j["text"].is_string();
    if (ok) e.text = j["text"].get<std::string>();
  }
  if (!ok) *why = "an event field has the wrong type";
  return ok;
}

// Entries go into out as they pass, so a failure leaves the earlier ones there; both callers then
// drop the result.
bool readStore(const json& j, std::map<std::string, int32_t>* out, std::string* why) {
  if (!j.is_object()) {
    *why = "\"store\" needs an object of integers";
    return false;
  }
  for (auto& [k, v] : j.items()) {
    // Compared as 64 bits, so that 2147483648 is refused instead of wrapping to a negative number
    // in the cast.
    if (!v.is_number_integer() || v.get<int64_t>() < INT32_MIN || v.get<int64_t>() > INT32_MAX) {
      *why = "store value \"" + k + "\" is not a 32-bit integer";
      return false;
    }
    (*out)[k] = int32_t(v.get<int64_t>());
  }
  return true;
}

bool numbers(const json& j, size_t count) {
  if (!j.is_array() || j.size() != count) return false;
  return std::all_of(j.begin(), j.end(), [](const json& v) { return v.is_number(); });
}

// What state() writes: a tick, a scene, a store and, when there was one, the car's pose.
bool validState(const json& j, std::string* why) {
  std::map<std::string, int32_t> store;
  // One chain, so the first fault found is the one told. why must come in empty, since the result
  // is read from it at the end. readStore() writes its own reason while its condition is tested.
  if (!j.is_object()) *why = "expected an object";
  else if (!j.contains("tick") || !j["tick"].is_number_integer()) *why = "\"tick\" needs an integer";
  else if (!j.contains("scene") || !j["scene"].is_string()) *why = "\"scene\" needs a text";
  else if (!j.contains("store") || !readStore(j["store"], &store, why)) {
    // Still empty only when the key is absent, because readStore() was then not called.
    if (why->empty()) *why = "needs a \"store\"";
  } else if (j.contains("car") &&
             (!j["car"].is_object() || !j["car"].contains("position") || !numbers(j["car"]["position"], 3) ||
              !j["car"].contains("rotation") || !numbers(j["car"]["rotation"], 4)))
    *why = "\"car\" needs a \"position\" of three numbers and a \"rotation\" of four";
  return why->empty();
}

}  // namespace

json Recording::state(Engine& engine, int64_t tick, const std::map<std::string, int32_t>& store) {
  json j;
  j["tick"] = tick;
  j["scene"] = engine.activeName();
  j["store"] = store;
  SceneObject car = engine.findWithTag("Player");
  // Without an object tagged Player the key is left out, which differences() takes as no car.
  if (car) {
    j["car"] = {{"position", vec3(car.position())},
                {"rotation", json::array({car.rotation().x, car.rotation().y, car.rotation().z, car.rotation().w})}};
  }
  return j;
}

std::string Recording::differences(const json& a, const json& b) {
  std::string why;
  // Checked first because the get<double>() calls below throw on anything but a number.
  if (!validState(a, &why) || !validState(b, &why)) return "a state is malformed: " + why;
  // Reasons are joined, so a run off in two parts reads "tick differs; store differs".
  for (const char* key : {"tick", "scene", "store"})
    if (a.value(key, json()) != b.value(key, json())) why += std::string(why.empty() ? "" : "; ") + key + " differs";
  json ca = a.value("car", json()), cb = b.value("car", json());
  if (ca.is_null() != cb.is_null()) {
    why += std::string(why.empty() ? "" : "; ") + "the car is in only one of them";
  } else if (!ca.is_null()) {
    // The largest gap over the position and rotation components, not a distance: gaps of 0.002 in
    // x and 0.0001 in one rotation component give 0.002000.
    double most = 0;
    for (const char* key : {"position", "rotation"}) {
      const json &x = ca[key], &y = cb[key];
      if (!x.is_array() || !y.is_array() || x.size() != y.size()) return "the car's pose is malformed";
      for (size_t i = 0; i < x.size(); ++i) most = std::max(most, std::abs(x[i].get<double>() - y[i].get<double>()));
    }
    if (most > 1e-6) why += std::string(why.empty() ? "" : "; ") + "the car is off by " + std::to_string(most);
  }
  return why;
}

json Recording::headerLine() const {
  json j = {{"recording", "parking"},
            {"version", version},
            {"ads", headlessAds ? "headless" : "window"},
            {"screen", {screen.x, screen.y}},
            {"store", store}};
  // Left out when unset, so that it reads back as unset and not as an empty object.
  if (preferences) j["preferences"] = *preferences;
  return j;
}

json Recording::eventLine(int64_t tick, const InputEvent& e) {
  json j = {{"t", tick}, {"k", kKinds[size_t(e.kind)]}};
  // Zero fields can be dropped because readEvent() starts from a cleared event. Kind index 4 with
  // code 3 at tick 12, all else zero, becomes {"code":3,"k":"key","t":12}.
  if (e.id) j["id"] = e.id;
  if (e.code) j["code"] = e.code;
  if (e.device) j["device"] = e.device;
  if (e.value != 0) j["value"] = e.value;
  using K = InputEvent::Kind;
  // Just the kinds listed write a position, controls or text; what another kind holds in those
  // fields is lost.
  switch (e.kind) {
    case K::Screen:
    case K::PointerDown:
    case K::PointerMove:
    case K::PointerUp: j["at"] = {e.at.x, e.at.y}; break;
    case K::Drive: j["drive"] = {e.drive.throttle, e.drive.steer, e.drive.brake}; break;
    case K::Teleport: j["at3"] = vec3(e.at3); j["text"] = e.text; break;
    case K::Store: j["text"] = e.text; break;
    default: break;
  }
  return j;
}

json Recording::endLine(int64_t tick, const json& state) { return {{"end", tick}, {"state", state}}; }

void Recording::write(std::ostream& out) const {
  out << headerLine().dump() << "\n";
  for (const Entry& e : events) out << eventLine(e.tick, e.event).dump() << "\n";
  // endTick and endState must be set together: a missing state is written as null, which parse()
  // refuses.
  if (endTick) out << endLine(*endTick, endState.value_or(json())).dump() << "\n";
}

std::optional<Recording> Recording::read(const std::string& path, std::string* error) {
  // A recording is a file of bounded size: /dev/zero would take the memory.
  std::error_code ec;
  // The size is asked only of a regular file. When it cannot be had, file_size() sets ec and
  // returns the largest uintmax_t, so that failure ends here too.
  if (!std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) > kMaxBytes || ec) {
    *error = "\"" + path + "\" is not a recording file of at most " + std::to_string(kMaxBytes >> 20) + " MiB";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read \"" + path + "\"";
    return std::nullopt;
  }
  return parse(in, path, error);
}

std::optional<Recording> Recording::parse(std::istream& in, const std::string& name, std::string* error) {
  Recording r;
  std::string line;
  int number = 0;
  // number is captured by reference, so a message names the line being read, with blank lines
  // counted.
  auto fail = [&](const std::string& why) {
    *error = name + ":" + std::to_string(number) + ": " + why;
    return std::nullopt;
  };
  bool header = false;
  int64_t lastTick = 0;
  uintmax_t bytes = 0;
  while (std::getline(in, line)) {
    ++number;
    bytes += line.size() + 1;
    // The extra byte is for a last line without a newline: a file of exactly kMaxBytes then counts
    // as kMaxBytes + 1.
    if (bytes > kMaxBytes + 1) return fail("longer than " + std::to_string(kMaxBytes) + " bytes");
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    json j;
    try {
      // Lines stay shallow: a nest of a million brackets would take the stack.
      j = json::parse(line, [&](int depth, json::parse_event_t, json&) {
        // Throwing ends the parse at once, where returning false would only drop the value and
        // read on. The catch below reports it like malformed JSON.
        if (depth > kMaxDepth) throw std::length_error("nested too deep");
        return true;
      });
    } catch (const std::exception&) {
      return fail("not a JSON object");
    }
    if (!j.is_object()) return fail("not a JSON object");
    // The first line that is not blank must be the header. Optional keys that are absent leave the
    // members' defaults, such as headlessAds true.
    if (!header) {
      header = true;
      if (!j.contains("recording") || j["recording"] != "parking") return fail("not a recording of this game");
      if (j.contains("version")) {
        if (!j["version"].is_string()) return fail("\"version\" needs a text");
        r.version = j["version"].get<std::string>();
      }
      if (j.contains("ads")) {
        if (j["ads"] != "headless" && j["ads"] != "window") return fail("\"ads\" is \"headless\" or \"window\"");
        r.headlessAds = j["ads"] == "headless";
      }
      if (j.contains("screen")) {
        const json& sc = j["screen"];
        if (!sc.is_array() || sc.size() != 2 || !readFloat(sc[0], &r.screen.x) || !readFloat(sc[1], &r.screen.y))
          return fail("\"screen\" needs two numbers");
      }
      if (j.contains("preferences")) {
        if (!j["preferences"].is_object()) return fail("\"preferences\" needs an object");
        r.preferences = j["preferences"];
      }
      if (j.contains("store")) {
        std::string why;
        if (!readStore(j["store"], &r.store, &why)) return fail(why);
      }
      continue;
    }
    // endTick doubles as the mark that the end line was seen; only blank lines pass after it.
    if (r.endTick) return fail("nothing may follow the end line");
    if (j.contains("end")) {
      const json& end = j["end"];
      // Events posted after the last tick ran belong to a tick past the end, which never plays.
      if (!end.is_number_integer() || end.get<int64_t>() < 0 || end.get<int64_t>() > kMaxTicks)
        return fail("\"end\" needs a tick from 0 to " + std::to_string(kMaxTicks));
      // The state is what a replay is checked against: without it nothing could fail.
      std::string why;
      if (!j.contains("state")) return fail("the end line needs the \"state\" reached");
      if (!validState(j["state"], &why)) return fail("\"state\": " + why);
      r.endState = j["state"];
      r.endTick = end.get<int64_t>();
      continue;
    }
    if (r.events.size() >= kMaxEvents) return fail("more than " + std::to_string(kMaxEvents) + " events");
    Entry e;
    std::string why;
    if (!readEvent(j, &e, &why)) return fail(why);
    // Equal ticks are allowed and keep their order in the file: 5, 5, 7 passes, 5, 4 does not.
    // eventsOf() needs this, as its cursor does not go back.
    if (e.tick < lastTick || e.tick < 1 || e.tick > kMaxTicks)
      return fail("events must come in tick order, from tick 1 to " + std::to_string(kMaxTicks));
    lastTick = e.tick;
    r.events.push_back(std::move(e));
  }
  // getline() stops alike at the end of the text and on a failed read. bad() tells them apart, so
  // a read error is not taken for a recording that was cut short.
  if (in.bad()) return fail("read error");
  if (!header) return fail("empty");
  return r;
}

// next_ only moves forward. With events at ticks 3, 3 and 5, asking for 3 gives two, 4 gives none
// and 5 gives one; asking for 5 first passes over both at 3 for good. Events are copied, so the
// list stays whole for write().
void Recording::eventsOf(int64_t tick, std::vector<InputEvent>& out) {
  while (next_ < events.size() && events[next_].tick < tick) ++next_;
  while (next_ < events.size() && events[next_].tick == tick) out.push_back(events[next_++].event);
}

// With an end at 900 and an event at 901 this gives 900. With neither an end nor events it gives
// 0.
int64_t Recording::lastTick() const {
  if (endTick) return *endTick;
  return events.empty() ? 0 : events.back().tick;
}

}  // namespace pk::engine

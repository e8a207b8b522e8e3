/*
 * Reads a small command language and plays it against a running game. parseScript() splits text
 * into lines of words, run() hands them one by one to execute(), and execute() checks a command's
 * arguments before acting on them. Input commands post InputEvents to the host and let time pass
 * through frames(), while queries print JSON to out_. A failed command ends the run with its line
 * number; the end of the game or a quit stops it without an error, through the flags ended_ and
 * quit_.
 */
#include "engine/app/script.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/ads/house_ad_service.h"
#include "engine/autopilot/autopilot.h"
#include "engine/core/tick_clock.h"

namespace pk::engine {

using json = nlohmann::ordered_json;

// Splits on white space, with quotes joining what they touch: tap "Main Menu"/Play # go gives the
// words tap and Main Menu/Play. Lines without words are not stored, and execute() relies on that
// when it reads the first word. On an error, the lines parsed before it stay in out.
std::optional<ScriptError> parseScript(const std::string& text, const std::string& file,
                                       std::vector<ScriptLine>* out) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    ScriptLine sl{number, {}};
    std::string word;
    bool inWord = false, quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
      char c = line[i];
      if (quoted) {
        // There is no escape, so a word cannot hold a quote mark. Spaces and # inside quotes are
        // plain text.
        if (c == '"') quoted = false;
        else word += c;
        continue;
      }
      if (c == '#') break;
      if (c == '"') {
        // inWord is set here so that an empty pair of quotes still counts as a word, an empty one.
        quoted = inWord = true;
        continue;
      }
      // isspace() is undefined for negative values, which bytes of UTF-8 text can be where char is
      // signed; hence the cast.
      if (std::isspace(static_cast<unsigned char>(c))) {
        if (inWord) sl.words.push_back(word);
        word.clear();
        inWord = false;
        continue;
      }
      word += c;
      inWord = true;
    }
    // Tested per line, so a quoted word cannot run on into the next line.
    if (quoted) return ScriptError{file, number, "unclosed quote"};
    // The last word has no space after it to push it in the loop.
    if (inWord) sl.words.push_back(word);
    if (!sl.words.empty()) out->push_back(std::move(sl));
  }
  return std::nullopt;
}

namespace {

// Text that came from outside (a store key) may not be UTF-8: print it replaced, never abort.
std::string line(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// dump() in its default mode throws on bytes that are not UTF-8. Recording::write() dumps events
// in that same mode, so a text that fails here could not be recorded.
bool isUtf8(const std::string& s) {
  try {
    (void)json(s).dump();
    return true;
  } catch (const json::type_error&) {
    return false;
  }
}

// Levels lie within a few kilometres; much further a float position turns infinite.
constexpr double kMaxTeleport = 1e6;

// Rounded as a double, so the JSON shows 0.1 and not the longer digits of the nearest float.
// 1.23456 becomes 1.2346.
double round4(float v) { return std::round(double(v) * 10000.0) / 10000.0; }
json vec(Vec3 v) { return json::array({round4(v.x), round4(v.y), round4(v.z)}); }

std::optional<long long> toInt(const std::string& s) {
  long long v;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole word must be the number: "12x", an empty word and a value too large for long long
  // all fail.
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<double> toNum(const std::string& s) {
  // strtod() reads nothing from an empty text and returns 0 with end at its start, which the test
  // below would accept as the number 0.
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  // The finite test refuses "inf" and "nan", which strtod() accepts, and "1e999", which overflows
  // to infinity.
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

// Stops at the first tick the host refuses and records that in ended_. Commands may therefore
// ignore the result, since run() looks at the flag before the next line.
bool ScriptRunner::frames(int n) {
  for (int i = 0; i < n; ++i) {
    if (!host_.tick()) {
      ended_ = true;
      return false;
    }
  }
  return true;
}

std::optional<ScriptError> ScriptRunner::run(const std::vector<ScriptLine>& lines,
                                             const std::string& file) {
  for (const ScriptLine& l : lines) {
    if (ended_ || quit_) break;
    if (auto err = execute(l)) return ScriptError{file, l.number, *err};
    // Flushed per line, so a program reading the output sees each answer before the next command
    // starts.
    out_.flush();
  }
  return std::nullopt;
}

// Returns nothing on success, else the message to show; run() adds the file and line.
std::optional<std::string> ScriptRunner::execute(const ScriptLine& line) {
  const auto& w = line.words;
  const std::string& cmd = w[0];
  size_t args = w.size() - 1;
  auto usage = [&](const char* form) { return std::string("usage: ") + form; };
  Engine& eng = host_.engine();
  // Gives an empty object when there is no scene or no match. A found object thus implies a scene,
  // which the commands rely on when they dereference eng.scene().
  auto object = [&](const std::string& name) -> SceneObject {
    return eng.scene() ? eng.scene()->findPath(name, false) : SceneObject();
  };

  if (cmd == "frames") {
    if (args != 1) return usage("frames N");
    auto n = toInt(w[1]);
    // The upper bound keeps the count within an int for the cast below.
    if (!n || *n < 0 || *n > 100000000) return "frames needs a whole number of frames, 0 or more";
    frames(int(*n));
    return std::nullopt;
  }
  if (cmd == "wait") {
    if (args != 1) return usage("wait SECONDS");
    auto s = toNum(w[1]);
    if (!s || *s < 0 || *s > 1e6) return "wait needs a number of seconds, 0 or more";
    auto now = [&] { return double(host_.ticks()) * kTickSeconds; };
    double start = now();
    // Time is counted in ticks, not by the wall clock. The small slack keeps rounding from adding
    // a tick: at 60 ticks a second, wait 0.5 runs 30 ticks and wait 0.51 runs 31.
    while (now() - start < *s - 1e-9)
      if (!frames(1)) break;
    return std::nullopt;
  }
  if (cmd == "tap") {
    if (args != 1) return usage("tap NAME");
    SceneObject o = object(w[1]);
    std::optional<ScreenRect> r;
    if (o && o.activeInHierarchy()) r = eng.ui().rectOf(*eng.scene(), o.index());
    if (!r) return "\"" + w[1] + "\" is not an active UI element";
    // A finger of its own that goes down and lifts at the element's centre.
    InputEvent e;
    e.id = kScriptPointer;
    e.at = r->center();
    e.kind = InputEvent::Kind::PointerDown;
    host_.post(e);
    // The same event is reused, so the lift has the id and place of the press. No frames pass in
    // between or after; the script asks for them itself.
    e.kind = InputEvent::Kind::PointerUp;
    host_.post(e);
    return std::nullopt;
  }
  if (cmd == "back") {
    if (args != 1) return usage("back N");
    auto n = toInt(w[1]);
    if (!n || *n < 0 || *n > 100000000) return "back needs a whole number of frames, 0 or more";
    // With 0 nothing is posted, not even the press.
    if (*n == 0) return std::nullopt;
    InputEvent e;
    e.kind = InputEvent::Kind::KeyDown;
    e.code = int32_t(Key::Back);
    host_.post(e);
    frames(int(*n));
    // Posted even when the game ended during the frames, so a press is always paired with its
    // release.
    e.kind = InputEvent::Kind::KeyUp;
    host_.post(e);
    return std::nullopt;
  }
  if (cmd == "key") {
    if (args < 1 || args > 2) return usage("key NAME [FRAMES]");
    static const std::map<std::string, Key> keys = {
        {"up", Key::Up},       {"down", Key::Down},   {"left", Key::Left}, {"right", Key::Right},
        {"enter", Key::Enter}, {"escape", Key::Back}, {"p", Key::Pause},   {"start", Key::Pause}};
    // Handled apart because it calls the host directly and posts no event, so it has no time to be
    // held.
    if (w[1] == "f11") {
      if (args == 2) return usage("key f11");
      std::string err;
      if (!host_.toggleFullscreen(&err))
        return "key f11: " + (err.empty() ? std::string("not available") : err);
      frames(1);
      return std::nullopt;
    }
    auto k = keys.find(w[1]);
    if (k == keys.end()) return "key: no key \"" + w[1] + "\" (up, down, left, right, enter, escape, p, start, f11)";
    long long n = 1;
    if (args == 2) {
      auto v = toInt(w[2]);
      if (!v || *v < 1 || *v > 100000000) return "key needs a whole number of frames, 1 or more";
      n = *v;
    }
    // Down, held for the frames, then up, as the keyboard would.
    InputEvent e;
    e.kind = InputEvent::Kind::KeyDown;
    e.code = int32_t(k->second);
    host_.post(e);
    frames(int(n));
    e.kind = InputEvent::Kind::KeyUp;
    host_.post(e);
    return std::nullopt;
  }
  if (cmd == "store") {
    if (args != 2) return usage("store KEY VALUE");
    auto v = toInt(w[2]);
    if (!v || *v < INT32_MIN || *v > INT32_MAX) return "store needs a 32-bit integer value";
    if (!isUtf8(w[1])) return "store needs a key of UTF-8 text";
    InputEvent e;
    e.kind = InputEvent::Kind::Store;
    e.text = w[1];
    // A Store event carries its value in code. eventLine() omits a 0, which reads back as 0.
    e.code = int32_t(*v);
    host_.post(e);
    return std::nullopt;
  }
  if (cmd == "teleport") {
    if (args != 5 && args != 2) return usage("teleport NAME X Y Z HEADING, or teleport NAME ONTO");
    SceneObject o = object(w[1]);
    if (!o) return "no object named \"" + w[1] + "\"";
    double v[4];
    if (args == 2) {
      // Onto another object: its place and heading now, posted as numbers so a recording holds them.
      SceneObject at = object(w[2]);
      if (!at) return "no object named \"" + w[2] + "\"";
      Vec3 p = at.position(), f = at.forward();
      v[0] = p.x, v[1] = p.y, v[2] = p.z;
      // Heading 0 faces +z and 90 faces +x: a forward of (1, 0, 0) gives atan2(1, 0), a quarter
      // turn.
      v[3] = std::atan2(f.x, f.z) / kDegToRad;
    }
    // Runs only for the long form; the short one has filled v already. The numbers start at word
    // 2, after the command and the name.
    for (int i = 0; i < 4 && args == 5; ++i) {
      auto n = toNum(w[size_t(i) + 2]);
      if (!n) return "teleport needs numbers for X Y Z HEADING";
      if (std::fabs(*n) > kMaxTeleport) return "teleport needs X Y Z HEADING within 1000000 of 0";
      v[i] = *n;
    }
    InputEvent e;
    e.kind = InputEvent::Kind::Teleport;
    e.text = w[1];
    e.at3 = {float(v[0]), float(v[1]), float(v[2])};
    e.value = float(v[3]);
    host_.post(e);
    return std::nullopt;
  }
  if (cmd == "drive") {
    if (args != 3) return usage("drive THROTTLE STEER FRAMES");
    auto t = toNum(w[1]), s = toNum(w[2]);
    auto n = toInt(w[3]);
    if (!t || !s || *t < -1 || *t > 1 || *s < -1 || *s > 1)
      return "drive needs THROTTLE and STEER between -1 and 1";
    if (!n || *n < 0 || *n > 100000000) return "drive needs a whole number of frames, 0 or more";
    InputEvent e;
    e.kind = InputEvent::Kind::Drive;
    e.drive = {float(*t), float(*s), false};
    host_.post(e);
    frames(int(*n));
    // Cleared controls release the car. The kind is still Drive from the first post.
    e.drive = {};
    host_.post(e);
    return std::nullopt;
  }
  if (cmd == "autopark") {
    if (args > 1) return usage("autopark [SECONDS]");
    // 120 seconds when none are given; a word that is not a number leaves s empty and fails below.
    auto s = args == 1 ? toNum(w[1]) : std::optional<double>(120);
    if (!s || *s <= 0 || *s > 1e5) return "autopark needs a number of seconds above 0";
    autopilot::Autopilot* pilot = host_.runParts().autopilot;
    if (!pilot) return std::string("autopark is not available");
    // Its controls go in as a script's drive does: routed, recorded, replayable.
    out_ << pilot->drive(host_.engine(), [&] { return host_.tick(); }, [&](const DriveInput& d) {
      InputEvent e;
      e.kind = InputEvent::Kind::Drive;
      e.drive = d;
      host_.post(e);
    }, *s) << "\n";
    return std::nullopt;
  }
  if (cmd == "screenshot") {
    if (args != 1) return usage("screenshot FILE");
    std::string err;
    if (!host_.screenshot(w[1], &err))
      return "screenshot: " + (err.empty() ? std::string("not available") : err);
    return std::nullopt;
  }
  if (cmd == "list") {
    if (args > 1) return usage("list [NAME]");
    // Checked here because listObjects() uses the object it finds without a test.
    if (args == 1 && !object(w[1])) return "no object named \"" + w[1] + "\"";
    out_ << listObjects(args == 1 ? &w[1] : nullptr) << "\n";
    return std::nullopt;
  }
  if (cmd == "print") {
    if (args > 1) return usage("print [NAME]");
    if (args == 0) {
      out_ << printScene() << "\n";
      return std::nullopt;
    }
    SceneObject o = object(w[1]);
    if (!o) return "no object named \"" + w[1] + "\"";
    out_ << printObject(o) << "\n";
    return std::nullopt;
  }
  if (cmd == "bugreport") {
    if (args != 0) return usage("bugreport");
    std::string why;
    RunHost* run = host_.runParts().host;
    std::string path = run ? run->saveBugReport(&why) : std::string();
    // An empty path is the sign of failure, and also what a run without a host gives.
    if (path.empty()) return "bugreport: the report could not be saved" + (why.empty() ? "" : ": " + why);
    out_ << json{{"bugReport", path}}.dump() << "\n";
    return std::nullopt;
  }
  if (cmd == "quit") {
    if (args != 0) return usage("quit");
    // Only raises the flag; run() stops before the next line.
    quit_ = true;
    return std::nullopt;
  }
  return "unknown command \"" + cmd + "\"";
}

std::string ScriptRunner::printScene() {
  Engine& eng = host_.engine();
  // This json type keeps keys in the order they are added, so the order of the assignments is the
  // order printed.
  json j;
  j["frame"] = eng.clock().frameCount();
  j["scene"] = eng.activeName();
  j["buildIndex"] = eng.activeBuildIndex();
  j["timeScale"] = round4(eng.clock().timeScale());
  json store = json::object();
  const RunParts& parts = host_.runParts();
  // A run without this part prints an empty store, and one without ads prints no banners and 0
  // interstitials, so those keys are there either way.
  if (parts.host)
    for (auto& [k, v] : parts.host->storeValues()) store[k] = v;
  j["store"] = store;
  json banners = json::array();
  if (parts.ads)
    for (BannerSlot b : parts.ads->visibleBanners()) banners.push_back(std::string(bannerSlotName(b)));
  j["ads"] = {{"banners", banners}, {"interstitials", parts.ads ? parts.ads->interstitialsShown() : 0}};
  if (!eng.app().notice.empty()) j["notice"] = eng.app().notice;
  return line(j);
}

// The caller must pass an object that exists in the current scene, as resolve() is dereferenced
// untested.
std::string ScriptRunner::printObject(SceneObject o) {
  Engine& eng = host_.engine();
  const ObjectData& d = *eng.scene()->resolve(o);
  json j;
  j["name"] = d.name;
  j["path"] = o.path();
  j["active"] = o.activeInHierarchy();
  j["activeSelf"] = d.activeSelf;
  j["tag"] = d.tag;
  j["layer"] = d.layer;
  j["position"] = vec(o.position());
  j["euler"] = vec(o.eulerAngles());
  // Keys for an image, a label or a rigid body appear only on objects that have one, so a reader
  // must allow for their absence.
  if (d.image) {
    j["fill"] = round4(d.image->fill);
    j["enabled"] = d.image->enabled;
  }
  if (d.label) j["text"] = d.label->text;
  if (d.rigidBody) j["kinematic"] = d.rigidBody->kinematic;
  return line(j);
}

std::string ScriptRunner::listObjects(const std::string* below) {
  Engine& eng = host_.engine();
  Scene& sc = *eng.scene();
  json arr = json::array();
  std::vector<uint32_t> ids;
  if (below) {
    SceneObject base = sc.findPath(*below, false);
    // Children go on the stack in reverse so that the first is taken first. With children A and B,
    // and A1 under A, the order is A, A1, B. The base itself is not listed.
    std::vector<uint32_t> stack(sc.data(base.index()).children.rbegin(),
                                sc.data(base.index()).children.rend());
    while (!stack.empty()) {
      uint32_t i = stack.back();
      stack.pop_back();
      // Skipping a dead object here also skips everything below it.
      if (!sc.data(i).alive) continue;
      ids.push_back(i);
      auto& ch = sc.data(i).children;
      for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(*it);
    }
  } else {
    ids = sc.hierarchyOrder();
  }
  for (uint32_t i : ids) {
    // Inactive objects are dropped only now, after the walk, so each object is judged by its own
    // state in the hierarchy.
    if (!sc.activeInHierarchy(i)) continue;
    const ObjectData& d = sc.data(i);
    arr.push_back({{"name", d.name},
                   {"path", sc.pathOf(i)},
                   {"tag", d.tag},
                   {"layer", d.layer},
                   {"position", vec(sc.worldPosition(i))}});
  }
  return line(arr);
}

}  // namespace pk::engine

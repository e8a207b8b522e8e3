#include "engine/core/loader.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <algorithm>
#include <initializer_list>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include "engine/core/bounded_read.h"
#include "engine/level/level_builder.h"

namespace pk::engine {

using nlohmann::json;
namespace fs = std::filesystem;

ContentError::ContentError(std::string f, std::string p, std::string r)
    : std::runtime_error(f + ": " + (p.empty() ? "/" : p) + ": " + r),
      file(std::move(f)),
      pointer(std::move(p)),
      reason(std::move(r)) {}

namespace {

// What a module component's keys may hold; checked at load so a typo stops the game with
// file, pointer and reason instead of silently taking a default.
enum class KeyKind { Number, Bool, String, StringOrNull, Vec3, Numbers, Strings };
struct KeyRule {
  const char* key;
  KeyKind kind;
  std::vector<std::string> oneOf = {};  // allowed texts of a String key; empty: any
};

std::map<std::string, std::vector<KeyRule>>& moduleKinds() {
  using K = KeyKind;
  static std::map<std::string, std::vector<KeyRule>> kinds = {
      {"vehicle",
       {{"motorTorque", K::Number}, {"reverseTorque", K::Number}, {"brakeTorque", K::Number},
        {"holdTorque", K::Number}, {"handbrakeTorque", K::Number}, {"coastTorque", K::Number},
        {"maxSpeed", K::Number}, {"maxReverseSpeed", K::Number}, {"maxSteer", K::Number},
        {"highSpeedSteer", K::Number}, {"steerFadeSpeed", K::Number}, {"steerRate", K::Number}}},
      {"vehicleCamera",
       {{"mode", K::String, {"chase", "top", "driver", "side"}}, {"distance", K::Number},
        {"height", K::Number}, {"lookHeight", K::Number}, {"lookAhead", K::Number},
        {"offset", K::Vec3}, {"smooth", K::Number}, {"fade", K::Strings}}},
      {"traffic",
       {{"route", K::StringOrNull}, {"speed", K::Number}, {"motorTorque", K::Number},
        {"brakeTorque", K::Number}, {"maxSteer", K::Number}, {"steerRate", K::Number},
        {"reach", K::Number}, {"turnSpeed", K::Number}}},
      {"driveControls", {}},
      {"pedal", {{"role", K::String, {"gas", "brake", "handbrake"}}}},
      {"steeringWheel", {{"maxAngle", K::Number}, {"returnSpeed", K::Number}}},
      {"sound",
       {{"onEnable", K::String}, {"onCollision", K::String}, {"layers", K::Numbers},
        {"tags", K::Strings}, {"volume", K::Number}, {"ducksMusic", K::Bool}, {"meter", K::Bool}}},
      {"music",
       {{"track", K::String, {"menu", "yard", "carpark", "street"}},
        {"ambience", K::String, {"none", "yard", "carpark", "street"}}}},
      {"carInfo",
       {{"title", K::String}, {"topSpeed", K::Number}, {"acceleration", K::Number},
        {"handling", K::Number}}},
      {"carStat", {{"car", K::String}, {"stat", K::String, {"title", "topSpeed", "acceleration", "handling"}}}},
      {"shakeOnTap", {{"clip", K::String}, {"volume", K::Number}}},
      {"engineSound",
       {{"idlePitch", K::Number}, {"maxPitch", K::Number}, {"topSpeed", K::Number},
        {"volume", K::Number}, {"enabled", K::Bool}}},
  };
  return kinds;
}

// Reading typed values with errors that name the place.
struct Ctx {
  const std::string& file;
  std::string ptr;

  [[noreturn]] void fail(const std::string& reason) const { throw ContentError(file, ptr, reason); }
  Ctx at(const std::string& key) const { return {file, ptr + "/" + key}; }
  Ctx at(size_t i) const { return {file, ptr + "/" + std::to_string(i)}; }
};

void checkKeys(const json& j, const Ctx& c, std::initializer_list<const char*> allowed) {
  if (!j.is_object()) c.fail("expected an object");
  for (auto& [k, _] : j.items()) {
    bool ok = false;
    for (const char* a : allowed) ok = ok || k == a;
    if (!ok) c.at(k).fail("unknown key \"" + k + "\"");
  }
}

float num(const json& j, const Ctx& c) {
  if (!j.is_number()) c.fail("expected a number");
  double v = j.get<double>();
  // Beyond a float's range the value would turn infinite in the scene.
  if (!std::isfinite(v) || std::fabs(v) > double(std::numeric_limits<float>::max()))
    c.fail("number out of range");
  return float(v);
}
int32_t integer(const json& j, const Ctx& c) {
  if (!j.is_number_integer()) c.fail("expected an integer");
  auto v = j.get<int64_t>();
  if (v < INT32_MIN || v > INT32_MAX) c.fail("integer out of the 32-bit range");
  return int32_t(v);
}
bool boolean(const json& j, const Ctx& c) {
  if (!j.is_boolean()) c.fail("expected true or false");
  return j.get<bool>();
}
std::string str(const json& j, const Ctx& c) {
  if (!j.is_string()) c.fail("expected a string");
  return j.get<std::string>();
}
Vec3 vec3(const json& j, const Ctx& c) {
  if (!j.is_array() || j.size() != 3) c.fail("expected [x, y, z]");
  return {num(j[0], c.at(0)), num(j[1], c.at(1)), num(j[2], c.at(2))};
}
Vec2 vec2(const json& j, const Ctx& c) {
  if (!j.is_array() || j.size() != 2) c.fail("expected [x, y]");
  return {num(j[0], c.at(0)), num(j[1], c.at(1))};
}
Color color(const json& j, const Ctx& c) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      auto hex = [&](size_t at) { return float(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.0f; };
      try {
        return {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
      } catch (...) {
      }
    }
    c.fail("expected a colour as \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a]");
  }
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) c.fail("expected a colour [r, g, b, a]");
  return {num(j[0], c.at(0)), num(j[1], c.at(1)), num(j[2], c.at(2)),
          j.size() == 4 ? num(j[3], c.at(3)) : 1.0f};
}

MaterialData material(const std::string& name, const json& j, const Ctx& c) {
  checkKeys(j, c, {"shader", "color", "texture", "colors", "floats"});
  MaterialData m;
  m.name = name;
  if (j.contains("shader")) m.shader = str(j["shader"], c.at("shader"));
  if (j.contains("color")) m.color = color(j["color"], c.at("color"));
  if (j.contains("texture")) m.texture = str(j["texture"], c.at("texture"));
  if (j.contains("colors")) {
    if (!j["colors"].is_object()) c.at("colors").fail("expected an object of colours");
    for (auto& [k, v] : j["colors"].items()) m.colors[k] = color(v, c.at("colors").at(k));
  }
  if (j.contains("floats")) {
    if (!j["floats"].is_object()) c.at("floats").fail("expected an object of numbers");
    for (auto& [k, v] : j["floats"].items()) m.floats[k] = num(v, c.at("floats").at(k));
  }
  return m;
}

ColliderData collider(const json& j, const Ctx& c) {
  checkKeys(j, c, {"shape", "center", "size", "radius", "height", "mesh", "trigger"});
  ColliderData d;
  std::string shape = j.contains("shape") ? str(j["shape"], c.at("shape")) : "box";
  if (shape == "box") d.shape = ColliderShape::Box;
  else if (shape == "sphere") d.shape = ColliderShape::Sphere;
  else if (shape == "capsule") d.shape = ColliderShape::Capsule;
  else if (shape == "mesh") d.shape = ColliderShape::Mesh;
  else c.at("shape").fail("unknown collider shape \"" + shape + "\"");
  if (j.contains("center")) d.center = vec3(j["center"], c.at("center"));
  if (j.contains("size")) d.size = vec3(j["size"], c.at("size"));
  if (j.contains("radius")) d.radius = num(j["radius"], c.at("radius"));
  if (j.contains("height")) d.height = num(j["height"], c.at("height"));
  if (j.contains("mesh")) d.mesh = str(j["mesh"], c.at("mesh"));
  if (j.contains("trigger")) d.trigger = boolean(j["trigger"], c.at("trigger"));
  return d;
}

void checkModuleComponent(const json& j, const Ctx& c, const std::vector<KeyRule>& rules) {
  if (!j.is_object()) c.fail("expected an object");
  for (auto& [key, v] : j.items()) {
    const KeyRule* rule = nullptr;
    for (auto& r : rules)
      if (key == r.key) rule = &r;
    Ctx kc = c.at(key);
    if (!rule) kc.fail("unknown key \"" + key + "\"");
    switch (rule->kind) {
      case KeyKind::Number: num(v, kc); break;
      case KeyKind::Bool: boolean(v, kc); break;
      case KeyKind::StringOrNull:
        if (v.is_null()) break;
        [[fallthrough]];
      case KeyKind::String: {
        std::string text = str(v, kc);
        if (!rule->oneOf.empty() &&
            std::find(rule->oneOf.begin(), rule->oneOf.end(), text) == rule->oneOf.end()) {
          std::string all;
          for (auto& o : rule->oneOf) all += (all.empty() ? "" : ", ") + o;
          kc.fail("expected one of " + all);
        }
        break;
      }
      case KeyKind::Vec3: vec3(v, kc); break;
      case KeyKind::Numbers:
        if (!v.is_array()) kc.fail("expected an array of numbers");
        for (size_t n = 0; n < v.size(); ++n) num(v[n], kc.at(n));
        break;
      case KeyKind::Strings:
        if (!v.is_array()) kc.fail("expected an array of strings");
        for (size_t n = 0; n < v.size(); ++n) str(v[n], kc.at(n));
        break;
    }
  }
}

// Where the parser is, as a JSON pointer, so what it finds wrong names its place; and how
// deep it is, so a deep file stops before it is built.
class ParsePlace {
 public:
  // False when a container would open deeper than the limit.
  bool event(json::parse_event_t e, const json& parsed) {
    using E = json::parse_event_t;
    switch (e) {
      case E::object_start:
      case E::array_start:
        if (frames_.size() >= size_t(SceneLoader::kMaxJsonDepth)) return false;
        frames_.push_back({e == E::array_start, 0, {}});
        break;
      case E::key:
        if (!frames_.empty() && parsed.is_string()) frames_.back().key = parsed.get<std::string>();
        break;
      case E::object_end:
      case E::array_end:
        if (!frames_.empty()) frames_.pop_back();
        advance();
        break;
      case E::value:
        advance();
        break;
    }
    return true;
  }
  std::string pointer() const {
    std::string p;
    for (const Frame& f : frames_) {
      p += '/';
      if (f.array) {
        p += std::to_string(f.index);
        continue;
      }
      for (char ch : f.key) p += ch == '~' ? "~0" : ch == '/' ? "~1" : std::string(1, ch);
    }
    return p;
  }

 private:
  struct Frame {
    bool array;
    size_t index;
    std::string key;
  };
  void advance() {
    if (!frames_.empty() && frames_.back().array) ++frames_.back().index;
  }
  std::vector<Frame> frames_;
};

// The deepest nesting of arrays and objects, walked without recursion.
int nestingDepth(const json& doc) {
  int deepest = 0;
  std::vector<std::pair<const json*, int>> stack{{&doc, 1}};
  while (!stack.empty()) {
    auto [j, depth] = stack.back();
    stack.pop_back();
    if (!j->is_structured()) continue;
    deepest = std::max(deepest, depth);
    if (depth > SceneLoader::kMaxJsonDepth) break;
    for (const json& v : *j) stack.push_back({&v, depth + 1});
  }
  return deepest;
}

// A prefab or level name is a relative path of plain parts inside its folder.
bool isAssetName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.back() == '/') return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = std::min(name.find('/', start), name.size());
    std::string part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char ch : part)
      if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-' || ch == '.' || ch == ' '))
        return false;
    start = end + 1;
  }
  return true;
}

// A prefab's "{key}" texts filled in from the object's "with" (one UI for three controllers).
void fillIn(json& j, const json& with, const Ctx& c) {
  if (!with.is_object()) c.fail("expected an object of texts");
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    for (auto& [k, v] : with.items()) {
      std::string mark = "{" + k + "}";
      std::string text = str(v, c.at(k));
      for (size_t at = s.find(mark); at != std::string::npos; at = s.find(mark, at + text.size()))
        s.replace(at, mark.size(), text);
    }
    j = s;
  } else if (j.is_structured()) {
    for (auto& v : j) fillIn(v, with, c);
  }
}

}  // namespace

struct SceneLoader::Pending {
  struct FieldRef {
    uint32_t object;
    size_t slot;
    const FieldInfo* field;
    json value;
    std::string ptr;
  };
  struct ButtonRef {
    uint32_t object;
    std::string ptr;
  };
  std::vector<FieldRef> fields;
  std::vector<ButtonRef> buttons;
  std::map<std::string, json> prefabs;  // each prefab file parsed once per scene
  std::map<std::string, json> looks;    // and each look file (assets/looks/)
  size_t prefabUses = 0;
  std::vector<ButtonRef> carStats;  // labels that show a car's figure
  std::set<std::string> sceneOwn;                 // the scene file's own materials
  std::map<std::string, json> materialSource;  // what prefabs and levels brought, to catch a clash
};

SceneLoader::SceneLoader(fs::path assetsDir, const Registry& registry)
    : assets_(std::move(assetsDir)), registry_(registry) {}

json SceneLoader::parseFile(const fs::path& path) {
  const std::string file = path.string();
  std::error_code ec;
  fs::file_status st = fs::status(path, ec);
  if (ec || !fs::exists(st)) throw ContentError(file, "", "cannot open the file");
  // A device, pipe or folder could be read without end.
  if (!fs::is_regular_file(st)) throw ContentError(file, "", "not a regular file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ContentError(file, "", "cannot open the file");
  std::string text;
  readAtMost(in, kMaxFileBytes, &text);  // one byte too many says it is too large
  return parseText(text, file);
}

json SceneLoader::parseText(const std::string& text, const std::string& file) {
  if (text.size() > kMaxFileBytes)
    throw ContentError(file, "", "larger than " + std::to_string(kMaxFileBytes) + " bytes");
  ParsePlace place;
  try {
    return json::parse(text, [&](int, json::parse_event_t e, json& parsed) {
      if (!place.event(e, parsed))
        throw ContentError(file, place.pointer(),
                           "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
      return true;
    });
  } catch (const json::out_of_range& e) {
    throw ContentError(file, place.pointer(), "number out of range (" + std::string(e.what()) + ")");
  } catch (const json::exception& e) {
    std::string what = e.what();
    throw ContentError(file, "", "malformed JSON (" + what + ")");
  }
}

std::unique_ptr<Scene> SceneLoader::load(const std::string& name, int buildIndex,
                                         const Services* services) const {
  fs::path path = assets_ / "scenes" / (name + ".json");
  json doc = parseFile(path);
  return build(doc, path.string(), name, buildIndex, services);
}

json SceneLoader::expandPrefab(const json& obj, const std::string& file, const std::string& ptr,
                               int depth, Pending& pending) const {
  Ctx c{file, ptr};
  if (!obj.is_object()) c.fail("expected an object");
  if (!obj.contains("prefab")) return obj;
  if (depth >= kMaxPrefabDepth) c.fail("prefabs nest too deep");
  if (++pending.prefabUses > kMaxPrefabUses)
    c.at("prefab").fail("more than " + std::to_string(kMaxPrefabUses) + " prefab uses in one scene");
  std::string prefab = str(obj["prefab"], c.at("prefab"));
  if (!isAssetName(prefab)) c.at("prefab").fail("bad prefab name");
  const fs::path path = assets_ / "prefabs" / (prefab + ".json");
  json base;
  try {
    auto cached = pending.prefabs.find(prefab);
    if (cached == pending.prefabs.end()) {
      // A link may lead elsewhere; what it reaches must still lie in the prefab folder.
      std::error_code ec;
      fs::path real = fs::canonical(path, ec), realFolder = fs::canonical(assets_ / "prefabs", ec);
      if (!real.empty() && !realFolder.empty()) {
        auto rel = real.lexically_relative(realFolder);
        if (rel.empty() || *rel.begin() == "..")
          throw ContentError(path.string(), "", "the file lies outside the prefab folder");
      }
      cached = pending.prefabs.emplace(prefab, parseFile(path)).first;
    }
    if (obj.contains("with")) {
      json filled = cached->second;
      fillIn(filled, obj["with"], c.at("with"));
      base = expandPrefab(filled, path.string(), "", depth + 1, pending);
    } else {
      base = expandPrefab(cached->second, path.string(), "", depth + 1, pending);
    }
  } catch (const ContentError& e) {
    c.at("prefab").fail("in prefab \"" + prefab + "\": " + e.what());
  }
  if (obj.contains("materials")) c.at("materials").fail("materials belong in the scene or the prefab file");
  json patch = json::object();
  for (auto& [key, v] : obj.items())
    if (key != "prefab" && key != "children" && key != "with") patch[key] = v;
  base.merge_patch(patch);
  if (!base.contains("children")) base["children"] = json::array();
  static const json kNoChildren = json::array();
  const json& extraChildren = obj.contains("children") ? obj["children"] : kNoChildren;
  for (auto& ch : extraChildren) {
    // A child named like one of the prefab's is laid over it (a car's own paint).
    json* same = nullptr;
    if (ch.is_object() && ch.contains("name") && !ch.contains("prefab"))
      for (auto& bc : base["children"])
        if (!same && bc.is_object() && bc.value("name", json()) == ch["name"]) same = &bc;
    if (same) same->merge_patch(ch);
    else base["children"].push_back(ch);
  }
  return base;
}

json SceneLoader::expandLevel(const json& obj, const std::string& file, const std::string& ptr,
                              Pending& pending, level::Level& def) const {
  Ctx c{file, ptr};
  std::string name = str(obj["level"], c.at("level"));
  if (!isAssetName(name)) c.at("level").fail("bad level name");
  const LevelPlace* place = registry_.level(name);
  if (!place) c.at("level").fail("the game places no level \"" + name + "\"");
  if (!isAssetName(place->look)) c.at("level").fail("bad look name \"" + place->look + "\"");
  fs::path path = assets_ / "levels" / (name + ".json");
  auto look = [&](const std::string& n) -> const json& {
    auto it = pending.looks.find(n);
    if (it == pending.looks.end()) it = pending.looks.emplace(n, parseFile(assets_ / "looks" / (n + ".json"))).first;
    return it->second;
  };
  json built;
  try {
    std::string lookPath = (assets_ / "looks" / (place->look + ".json")).string();
    level::LevelBuilder::Built b = level::LevelBuilder::build(
        parseFile(path), path.string(),
        {place->position.x, place->position.y, place->position.z, place->heading, place->number},
        {look("materials"), place->look, look(place->look), lookPath});
    built = std::move(b.object);
    def = std::move(b.level);
  } catch (const level::LevelError& e) {
    throw ContentError(e.file, e.pointer, e.reason);
  }
  for (auto& [k, v] : obj.items()) {
    if (k == "level") continue;
    if (k == "position" || k == "euler" || k == "prefab")
      c.at(k).fail("a level object takes its place from its level file");
    if (k == "children") {
      if (!v.is_array()) c.at(k).fail("expected an array of objects");
      for (auto& ch : v) built["children"].push_back(ch);
    } else {
      built[k] = v;
    }
  }
  return built;
}

uint32_t SceneLoader::buildObject(Scene& scene, const json& raw, const std::string& file,
                                  const std::string& ptr, uint32_t parent, Pending& pending,
                                  int depth) const {
  Ctx c{file, ptr};
  if (depth > kMaxObjectDepth) c.fail("objects nest too deep");
  if (scene.size() >= kMaxSceneObjects)
    c.fail("more than " + std::to_string(kMaxSceneObjects) + " objects in one scene");
  // Copied only when a level or prefab is laid under it: a deep tree is not copied at every level.
  json expanded;
  std::optional<level::Level> levelDef;
  if (raw.is_object() && raw.contains("level")) expanded = expandLevel(raw, file, ptr, pending, levelDef.emplace());
  else if (raw.is_object() && raw.contains("prefab")) expanded = expandPrefab(raw, file, ptr, 0, pending);
  const json& obj = expanded.is_null() ? raw : expanded;
  if (obj.contains("materials")) {
    // Prefabs and levels bring the materials they name; the scene's own come first. Two of
    // them defining one name differently would make a car look different by load order.
    const json& ms = obj["materials"];
    Ctx mc = c.at("materials");
    if (!ms.is_object()) mc.fail("expected an object of materials");
    for (auto& [mname, mj] : ms.items()) {
      if (pending.sceneOwn.count(mname)) continue;
      auto [it, fresh] = pending.materialSource.emplace(mname, mj);
      if (!fresh && it->second != mj)
        mc.at(mname).fail("material \"" + mname + "\" is already defined differently in this scene");
      if (fresh) scene.materials[mname] = material(mname, mj, mc.at(mname));
    }
  }
  checkKeys(obj, c,
            {"name", "tag", "layer", "active", "position", "euler", "scale", "components",
             "behaviours", "children", "materials"});
  if (!obj.contains("name")) c.fail("an object needs a \"name\"");

  uint32_t i = scene.create(str(obj["name"], c.at("name")), parent);
  if (levelDef) scene.addLevel(i, std::move(*levelDef));
  ObjectData& d = scene.data(i);
  if (obj.contains("tag")) d.tag = str(obj["tag"], c.at("tag"));
  if (obj.contains("layer")) {
    d.layer = integer(obj["layer"], c.at("layer"));
    if (d.layer < 0 || d.layer > 31) c.at("layer").fail("a layer is 0..31");
  }
  if (obj.contains("active")) d.activeSelf = boolean(obj["active"], c.at("active"));
  if (obj.contains("position")) d.localPosition = vec3(obj["position"], c.at("position"));
  if (obj.contains("euler")) d.localRotation = Quat::fromEuler(vec3(obj["euler"], c.at("euler")));
  if (obj.contains("scale")) d.localScale = vec3(obj["scale"], c.at("scale"));

  if (obj.contains("components")) {
    Ctx cc = c.at("components");
    const json& comps = obj["components"];
    if (!comps.is_object()) cc.fail("expected an object of components");
    for (auto& [kind, j] : comps.items()) {
      Ctx k = cc.at(kind);
      if (kind == "audioSource") {
        checkKeys(j, k, {"volume", "spatial"});
        AudioSourceData a;
        if (j.contains("volume")) a.volume = num(j["volume"], k.at("volume"));
        if (j.contains("spatial")) a.spatial = boolean(j["spatial"], k.at("spatial"));
        d.audioSource = a;
      } else if (kind == "rigidBody") {
        checkKeys(j, k, {"mass", "static", "kinematic", "drag", "angularDrag", "centerOfMass"});
        RigidBodyData b;
        if (j.contains("mass")) b.mass = num(j["mass"], k.at("mass"));
        if (j.contains("static")) b.isStatic = boolean(j["static"], k.at("static"));
        if (j.contains("kinematic")) b.kinematic = boolean(j["kinematic"], k.at("kinematic"));
        if (j.contains("drag")) b.drag = num(j["drag"], k.at("drag"));
        if (j.contains("angularDrag")) b.angularDrag = num(j["angularDrag"], k.at("angularDrag"));
        if (j.contains("centerOfMass")) b.centerOfMass = vec3(j["centerOfMass"], k.at("centerOfMass"));
        d.rigidBody = b;
      } else if (kind == "collider") {
        d.colliders.push_back(collider(j, k));
      } else if (kind == "colliders") {
        if (!j.is_array()) k.fail("expected an array of colliders");
        for (size_t n = 0; n < j.size(); ++n) d.colliders.push_back(collider(j[n], k.at(n)));
      } else if (kind == "wheelCollider") {
        checkKeys(j, k, {"radius", "suspensionDistance", "spring", "damper", "grip", "center", "steers", "drives"});
        WheelColliderData w;
        if (j.contains("radius")) w.radius = num(j["radius"], k.at("radius"));
        if (j.contains("suspensionDistance"))
          w.suspensionDistance = num(j["suspensionDistance"], k.at("suspensionDistance"));
        if (j.contains("spring")) w.spring = num(j["spring"], k.at("spring"));
        if (j.contains("damper")) w.damper = num(j["damper"], k.at("damper"));
        if (j.contains("grip")) {
          w.grip = num(j["grip"], k.at("grip"));
          if (!(w.grip >= 0.2f && w.grip <= 2.0f)) k.at("grip").fail("a tyre's grip lies between 0.2 and 2");
        }
        if (j.contains("center")) w.center = vec3(j["center"], k.at("center"));
        if (j.contains("steers")) w.steers = boolean(j["steers"], k.at("steers"));
        if (j.contains("drives")) w.drives = boolean(j["drives"], k.at("drives"));
        d.wheelCollider = w;
      } else if (kind == "renderer") {
        checkKeys(j, k, {"mesh", "params", "materials", "castShadows", "enabled"});
        RendererData r;
        if (j.contains("mesh")) r.mesh = str(j["mesh"], k.at("mesh"));
        if (j.contains("params")) {
          if (!j["params"].is_object()) k.at("params").fail("expected an object of numbers");
          for (auto& [pk_, pv] : j["params"].items()) r.params[pk_] = num(pv, k.at("params").at(pk_));
        }
        if (j.contains("materials")) {
          const json& ms = j["materials"];
          if (!ms.is_array()) k.at("materials").fail("expected an array of material names");
          for (size_t n = 0; n < ms.size(); ++n) {
            std::string m = str(ms[n], k.at("materials").at(n));
            auto it = scene.materials.find(m);
            if (it == scene.materials.end())
              k.at("materials").at(n).fail("no material named \"" + m + "\" in this scene");
            r.materials.push_back(it->second);  // the renderer's own copy
          }
        }
        if (j.contains("castShadows")) r.castShadows = boolean(j["castShadows"], k.at("castShadows"));
        if (j.contains("enabled")) r.enabled = boolean(j["enabled"], k.at("enabled"));
        d.renderer = r;
      } else if (kind == "camera") {
        checkKeys(j, k, {"fov", "near", "far"});
        CameraData cam;
        if (j.contains("fov")) cam.fov = num(j["fov"], k.at("fov"));
        if (j.contains("near")) cam.nearPlane = num(j["near"], k.at("near"));
        if (j.contains("far")) cam.farPlane = num(j["far"], k.at("far"));
        d.camera = cam;
      } else if (kind == "light") {
        checkKeys(j, k, {"color", "intensity", "ambient"});
        LightData l;
        if (j.contains("color")) l.color = color(j["color"], k.at("color"));
        if (j.contains("intensity")) l.intensity = num(j["intensity"], k.at("intensity"));
        if (j.contains("ambient")) l.ambient = num(j["ambient"], k.at("ambient"));
        d.light = l;
      } else if (kind == "rect") {
        checkKeys(j, k, {"anchorMin", "anchorMax", "anchor", "pivot", "pos", "size"});
        RectData r;
        if (j.contains("anchor")) r.anchorMin = r.anchorMax = vec2(j["anchor"], k.at("anchor"));
        if (j.contains("anchorMin")) r.anchorMin = vec2(j["anchorMin"], k.at("anchorMin"));
        if (j.contains("anchorMax")) r.anchorMax = vec2(j["anchorMax"], k.at("anchorMax"));
        if (j.contains("pivot")) r.pivot = vec2(j["pivot"], k.at("pivot"));
        if (j.contains("pos")) r.pos = vec2(j["pos"], k.at("pos"));
        if (j.contains("size")) r.size = vec2(j["size"], k.at("size"));
        d.rect = r;
      } else if (kind == "image") {
        checkKeys(j, k, {"color", "texture", "fill", "fillMethod", "enabled", "raycastTarget",
                         "cornerRadius", "shape"});
        ImageData im;
        if (j.contains("color")) im.color = color(j["color"], k.at("color"));
        if (j.contains("texture")) im.texture = str(j["texture"], k.at("texture"));
        if (j.contains("fill")) im.fill = std::clamp(num(j["fill"], k.at("fill")), 0.0f, 1.0f);
        if (j.contains("fillMethod")) {
          std::string fm = str(j["fillMethod"], k.at("fillMethod"));
          if (fm == "none") im.fillMethod = FillMethod::None;
          else if (fm == "horizontal") im.fillMethod = FillMethod::Horizontal;
          else if (fm == "vertical") im.fillMethod = FillMethod::Vertical;
          else if (fm == "radial") im.fillMethod = FillMethod::Radial;
          else k.at("fillMethod").fail("fillMethod is none, horizontal, vertical or radial");
        }
        if (j.contains("enabled")) im.enabled = boolean(j["enabled"], k.at("enabled"));
        if (j.contains("raycastTarget")) im.raycastTarget = boolean(j["raycastTarget"], k.at("raycastTarget"));
        if (j.contains("cornerRadius")) im.cornerRadius = num(j["cornerRadius"], k.at("cornerRadius"));
        if (j.contains("shape")) im.shape = str(j["shape"], k.at("shape"));
        d.image = im;
      } else if (kind == "label") {
        checkKeys(j, k, {"text", "size", "color", "align", "enabled", "raycastTarget"});
        LabelData l;
        if (j.contains("text")) l.text = str(j["text"], k.at("text"));
        if (j.contains("size")) l.size = num(j["size"], k.at("size"));
        if (j.contains("color")) l.color = color(j["color"], k.at("color"));
        if (j.contains("align")) l.align = str(j["align"], k.at("align"));
        if (j.contains("enabled")) l.enabled = boolean(j["enabled"], k.at("enabled"));
        if (j.contains("raycastTarget")) l.raycastTarget = boolean(j["raycastTarget"], k.at("raycastTarget"));
        d.label = l;
      } else if (kind == "button") {
        checkKeys(j, k, {"onClick", "interactable", "defaultFocus"});
        ButtonData b;
        if (j.contains("onClick")) b.binding = str(j["onClick"], k.at("onClick"));
        if (j.contains("interactable")) b.interactable = boolean(j["interactable"], k.at("interactable"));
        if (j.contains("defaultFocus")) b.defaultFocus = boolean(j["defaultFocus"], k.at("defaultFocus"));
        d.button = b;
        if (!b.binding.empty()) pending.buttons.push_back({i, k.at("onClick").ptr});
      } else if (kind == "canvas") {
        checkKeys(j, k, {"sortOrder"});
        CanvasData cv;
        if (j.contains("sortOrder")) cv.sortOrder = integer(j["sortOrder"], k.at("sortOrder"));
        d.canvas = cv;
      } else if (auto rules = moduleKinds().find(kind); rules != moduleKinds().end()) {
        checkModuleComponent(j, k, rules->second);
        d.extra[kind] = j;
        if (kind == "carStat") pending.carStats.push_back({i, k.ptr});
      } else {
        k.fail("unknown component \"" + kind + "\"");
      }
    }
  }

  if (obj.contains("behaviours")) {
    Ctx bc = c.at("behaviours");
    const json& bs = obj["behaviours"];
    if (!bs.is_array()) bc.fail("expected an array of behaviours");
    for (size_t n = 0; n < bs.size(); ++n) {
      Ctx b = bc.at(n);
      checkKeys(bs[n], b, {"class", "fields"});
      if (!bs[n].contains("class")) b.fail("a behaviour needs a \"class\"");
      std::string cls = str(bs[n]["class"], b.at("class"));
      const ClassInfo* info = registry_.find(cls);
      if (!info) b.at("class").fail("unknown class \"" + cls + "\"");
      scene.addBehaviour(i, *info);
      size_t slot = scene.data(i).behaviours.size() - 1;
      if (bs[n].contains("fields")) {
        const json& fs_ = bs[n]["fields"];
        if (!fs_.is_object()) b.at("fields").fail("expected an object of fields");
        for (auto& [fname, fval] : fs_.items()) {
          const FieldInfo* f = info->field(fname);
          if (!f) b.at("fields").at(fname).fail("class \"" + cls + "\" has no field \"" + fname + "\"");
          pending.fields.push_back({i, slot, f, fval, b.at("fields").at(fname).ptr});
        }
      }
    }
  }

  if (obj.contains("children")) {
    const json& ch = obj["children"];
    if (!ch.is_array()) c.at("children").fail("expected an array of objects");
    for (size_t n = 0; n < ch.size(); ++n)
      buildObject(scene, ch[n], file, c.at("children").at(n).ptr, i, pending, depth + 1);
  }
  return i;
}

std::unique_ptr<Scene> SceneLoader::build(const json& doc, const std::string& file,
                                          const std::string& name, int buildIndex,
                                          const Services* services) const {
  Ctx c{file, ""};
  if (nestingDepth(doc) > kMaxJsonDepth)
    c.fail("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
  checkKeys(doc, c, {"name", "skybox", "materials", "objects"});
  auto scene = std::make_unique<Scene>(name, buildIndex, services);
  Pending pending;
  if (doc.contains("name") && str(doc["name"], c.at("name")) != name)
    c.at("name").fail("the file is named for scene \"" + name + "\" but says \"" +
                      doc["name"].get<std::string>() + "\"");
  if (doc.contains("materials")) {
    const json& ms = doc["materials"];
    if (!ms.is_object()) c.at("materials").fail("expected an object of materials");
    for (auto& [mname, mj] : ms.items()) {
      scene->materials[mname] = material(mname, mj, c.at("materials").at(mname));
      pending.sceneOwn.insert(mname);
    }
  }
  if (doc.contains("objects")) {
    const json& objs = doc["objects"];
    if (!objs.is_array()) c.at("objects").fail("expected an array of objects");
    for (size_t n = 0; n < objs.size(); ++n)
      buildObject(*scene, objs[n], file, c.at("objects").at(n).ptr, kNoObject, pending, 0);
  }
  // After the objects: a sky may come with a level or a prefab.
  if (doc.contains("skybox")) {
    scene->skybox = str(doc["skybox"], c.at("skybox"));
    if (!scene->materials.count(scene->skybox))
      c.at("skybox").fail("no material named \"" + scene->skybox + "\" in this scene");
  }

  // Second pass: references between objects, once every object exists.
  uint32_t owner = 0;
  auto object = [&](const json& v, const Ctx& fc) -> SceneObject {
    if (v.is_null()) return {};
    std::string path = str(v, fc);
    bool relative = path == "." || path.starts_with("./") || path.starts_with("../");
    SceneObject o = relative ? scene->findRelative(owner, path) : scene->findPath(path, false);
    if (!o) fc.fail("no object at path \"" + path + "\"");
    return o;
  };
  for (auto& f : pending.fields) {
    Ctx fc{file, f.ptr};
    owner = f.object;
    Behaviour& b = *scene->data(f.object).behaviours[f.slot].behaviour;
    void* addr = f.field->address(b);
    const json& v = f.value;
    switch (f.field->kind) {
      case FieldKind::Object: *static_cast<SceneObject*>(addr) = object(v, fc); break;
      case FieldKind::ObjectList: {
        if (!v.is_array()) fc.fail("expected an array of object paths");
        auto& list = *static_cast<std::vector<SceneObject>*>(addr);
        list.clear();
        for (size_t n = 0; n < v.size(); ++n) list.push_back(object(v[n], fc.at(n)));
        break;
      }
      case FieldKind::Image: {
        SceneObject o = object(v, fc);
        if (o && !scene->data(o.index()).image) fc.fail("the object has no image");
        *static_cast<Image*>(addr) = Image(o);
        break;
      }
      case FieldKind::Label: {
        SceneObject o = object(v, fc);
        if (o && !scene->data(o.index()).label) fc.fail("the object has no label");
        *static_cast<Label*>(addr) = Label(o);
        break;
      }
      case FieldKind::Wheel: {
        SceneObject o = object(v, fc);
        if (o && !scene->data(o.index()).wheelCollider) fc.fail("the object has no wheel collider");
        *static_cast<WheelCollider*>(addr) = WheelCollider(o);
        break;
      }
      case FieldKind::Clip: static_cast<AudioClip*>(addr)->name = str(v, fc); break;
      case FieldKind::MaterialRef: {
        std::string m = str(v, fc);
        if (!scene->materials.count(m)) fc.fail("no material named \"" + m + "\" in this scene");
        static_cast<Material*>(addr)->name = m;
        break;
      }
      case FieldKind::TextureRef: static_cast<Texture*>(addr)->name = str(v, fc); break;
      case FieldKind::TextureList: {
        if (!v.is_array()) fc.fail("expected an array of texture names");
        auto& list = *static_cast<std::vector<Texture>*>(addr);
        list.clear();
        for (size_t n = 0; n < v.size(); ++n) list.push_back({str(v[n], fc.at(n))});
        break;
      }
      case FieldKind::Int: *static_cast<int32_t*>(addr) = integer(v, fc); break;
      case FieldKind::Float: *static_cast<float*>(addr) = num(v, fc); break;
      case FieldKind::Bool: *static_cast<bool*>(addr) = boolean(v, fc); break;
      case FieldKind::ColorValue: *static_cast<Color*>(addr) = color(v, fc); break;
      case FieldKind::String: *static_cast<std::string*>(addr) = str(v, fc); break;
    }
  }
  // A label that shows a car's figure takes it from that car's own definition.
  for (auto& ref : pending.carStats) {
    ObjectData& d = scene->data(ref.object);
    const json& stat = d.extra["carStat"];
    Ctx sc{file, ref.ptr};
    if (!d.label) sc.fail("a carStat needs a label on its object");
    std::string path = stat.value("car", ""), key = stat.value("stat", "title");
    SceneObject car = scene->findPath(path, false);
    if (!car) sc.at("car").fail("no object at path \"" + path + "\"");
    const auto& extra = scene->data(car.index()).extra;
    auto info = extra.find("carInfo");
    if (info == extra.end() || !info->second.contains(key))
      sc.at("stat").fail("\"" + path + "\" has no carInfo " + key);
    const json& v = info->second[key];
    std::string text;
    if (v.is_string()) {
      text = v.get<std::string>();
    } else {
      char buf[32];
      double x = v.get<double>();
      std::snprintf(buf, sizeof buf, x == std::floor(x) ? "%.0f" : "%.1f", x);
      text = buf;
    }
    std::string& shown = d.label->text;
    size_t at = shown.find("{}");
    shown = at == std::string::npos ? text : shown.substr(0, at) + text + shown.substr(at + 2);
  }
  for (auto& bref : pending.buttons) {
    Ctx bc{file, bref.ptr};
    ButtonData& btn = *scene->data(bref.object).button;
    size_t dot = btn.binding.find('.');
    if (dot == std::string::npos) bc.fail("a binding is \"Class.operation\"");
    std::string cls = btn.binding.substr(0, dot), op = btn.binding.substr(dot + 1);
    const ClassInfo* info = registry_.find(cls);
    if (!info) bc.fail("unknown class \"" + cls + "\"");
    if (!info->operations.count(op)) bc.fail("class \"" + cls + "\" has no operation \"" + op + "\"");
    bool bound = false;
    for (uint32_t o : scene->hierarchyOrder()) {
      auto& slots = scene->data(o).behaviours;
      for (size_t s = 0; s < slots.size() && !bound; ++s)
        if (slots[s].info == info) {
          btn.targetObject = o;
          btn.targetBehaviour = int(s);
          bound = true;
        }
      if (bound) break;
    }
    if (!bound) bc.fail("no behaviour of class \"" + cls + "\" in this scene");
  }
  return scene;
}

fs::path findAssetsDir() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) {
    buf[n] = 0;
    fs::path exe(buf);
    fs::path installed = exe.parent_path() / PARKING_INSTALLED_ASSETS;
    if (fs::exists(installed / "scenes")) return installed.lexically_normal();
    for (fs::path dir = exe.parent_path(); !dir.empty() && dir != dir.root_path();
         dir = dir.parent_path()) {
      if (fs::exists(dir / "assets" / "scenes")) return dir / "assets";
    }
  }
#ifdef PARKING_SOURCE_ASSETS
  return PARKING_SOURCE_ASSETS;
#else
  return "assets";
#endif
}

}  // namespace pk::engine

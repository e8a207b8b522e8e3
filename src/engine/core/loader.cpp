/*
 * Turns scene JSON into a Scene in two passes. load reads and parses the file, then build takes in
 * the scene's materials and walks the object tree, laying each object over the prefab or level it
 * names before creating it. Components are filled during that walk, while behaviour fields and
 * component resolves queue in one Pending, because they may refer to objects or materials that
 * come later. Once the whole tree exists, build writes the queued fields and then runs the
 * resolves. Bad content ends the load with a ContentError. The limits on file size, nesting,
 * prefab uses and object count bound what a file can make the loader do.
 */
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

namespace {

using Ctx = JsonPlace;

// Starts from a default MaterialData, so a key the JSON leaves out keeps its default. Texture and
// shader names are stored as written, without looking them up.
MaterialData material(const std::string& name, const json& j, const Ctx& c) {
  onlyKeys(j, c, {"shader", "color", "texture", "colors", "floats"});
  MaterialData m;
  m.name = name;
  if (j.contains("shader")) m.shader = text(j["shader"], c.at("shader"));
  if (j.contains("color")) m.color = color(j["color"], c.at("color"));
  if (j.contains("texture")) m.texture = text(j["texture"], c.at("texture"));
  if (j.contains("colors")) {
    // Checked by hand because items() also walks an array, handing out "0", "1" and so on as keys;
    // a list would then turn into properties with those names.
    if (!j["colors"].is_object()) c.at("colors").fail("expected an object of colours");
    for (auto& [k, v] : j["colors"].items()) m.colors[k] = color(v, c.at("colors").at(k));
  }
  if (j.contains("floats")) {
    if (!j["floats"].is_object()) c.at("floats").fail("expected an object of numbers");
    for (auto& [k, v] : j["floats"].items()) m.floats[k] = number(v, c.at("floats").at(k));
  }
  return m;
}

// Joins the names for error messages: "low" and "high" give "low, high", and an empty list gives
// an empty string.
std::string listOf(const std::vector<std::string>& names) {
  std::string all;
  for (auto& n : names) all += (all.empty() ? "" : ", ") + n;
  return all;
}

// Both bounds are allowed values. A NaN would pass the two comparisons, but the callers read v
// through number or integer, which do not let one through.
double inRange(const FieldInfo& f, double v, const Ctx& c) {
  if (v < f.min || v > f.max) {
    // A stream prints a bound briefly, 0.5 as "0.5", where std::to_string would give "0.500000".
    auto bound = [](double b) {
      std::ostringstream o;
      o << b;
      return o.str();
    };
    c.fail("out of range: " + f.name + " lies from " + bound(f.min) + " to " + bound(f.max));
  }
  return v;
}

// A value kind of a field from its JSON; false for the kinds that name other objects, which
// only behaviours have and which wait until every object exists.
bool readValue(const FieldInfo& f, void* addr, const json& v, const Ctx& c, const Scene& scene) {
  // The kind alone picks the cast, and nothing can check a void pointer, so a field's kind must
  // match the C++ type of the member at addr. A new kind needs a case here and in writeValue.
  switch (f.kind) {
    case FieldKind::Object:
    case FieldKind::ObjectList:
    case FieldKind::Image:
    case FieldKind::Label:
    case FieldKind::Wheel:
      return false;
    // The range is tested before the value is written, so a rejected number leaves the field as it
    // was. Every 32-bit integer fits a double exactly, so passing through inRange loses nothing.
    case FieldKind::Int: *static_cast<int32_t*>(addr) = int32_t(inRange(f, integer(v, c), c)); break;
    case FieldKind::Float: *static_cast<float*>(addr) = float(inRange(f, number(v, c), c)); break;
    case FieldKind::Bool: *static_cast<bool*>(addr) = boolean(v, c); break;
    case FieldKind::ColorValue: *static_cast<Color*>(addr) = color(v, c); break;
    case FieldKind::Vec2Value: *static_cast<Vec2*>(addr) = vec2(v, c); break;
    case FieldKind::Vec3Value: *static_cast<Vec3*>(addr) = vec3(v, c); break;
    case FieldKind::String: {
      std::string s = text(v, c);
      // An empty choices list means that any text is accepted; otherwise the text must equal one
      // of the entries, case included.
      if (!f.choices.empty() && std::find(f.choices.begin(), f.choices.end(), s) == f.choices.end())
        c.fail("expected one of " + listOf(f.choices));
      *static_cast<std::string*>(addr) = s;
      break;
    }
    case FieldKind::Choice: {
      std::string s = text(v, c);
      auto at = std::find(f.choices.begin(), f.choices.end(), s);
      // The field stores the position in choices, not the text: with choices "a", "b", "c" the
      // JSON "b" is stored as 1. Reordering choices therefore changes what a stored number means,
      // and code that compares these numbers must follow.
      if (at == f.choices.end()) c.fail("expected one of " + listOf(f.choices));
      *static_cast<int*>(addr) = int(at - f.choices.begin());
      break;
    }
    // Clip and texture names are kept without a lookup; a wrong one does not fail here, unlike a
    // material name.
    case FieldKind::Clip: static_cast<AudioClip*>(addr)->name = text(v, c); break;
    case FieldKind::TextureRef: static_cast<Texture*>(addr)->name = text(v, c); break;
    case FieldKind::MaterialRef: {
      std::string m = text(v, c);
      // Sees the materials registered so far. For a component those are the scene's own and the
      // ones brought by this object or earlier ones; for a behaviour field, read in the second
      // pass, they are the materials of the whole scene.
      if (!scene.materials.count(m)) c.fail("no material named \"" + m + "\" in this scene");
      static_cast<Material*>(addr)->name = m;
      break;
    }
    case FieldKind::TextureList: {
      if (!v.is_array()) c.fail("expected an array of texture names");
      auto& list = *static_cast<std::vector<Texture>*>(addr);
      // A list in the file replaces the defaults instead of adding to them, so an empty array
      // empties the field. The other list kinds do the same.
      list.clear();
      for (size_t n = 0; n < v.size(); ++n) list.push_back({text(v[n], c.at(n))});
      break;
    }
    case FieldKind::IntList: {
      if (!v.is_array()) c.fail("expected an array of integers");
      auto& list = *static_cast<std::vector<int>*>(addr);
      list.clear();
      // The field's range applies to each number, not to the length of the list, and a failure
      // names the element's own index.
      for (size_t n = 0; n < v.size(); ++n) list.push_back(int(inRange(f, integer(v[n], c.at(n)), c.at(n))));
      break;
    }
    case FieldKind::StringList: {
      if (!v.is_array()) c.fail("expected an array of strings");
      auto& list = *static_cast<std::vector<std::string>*>(addr);
      list.clear();
      for (size_t n = 0; n < v.size(); ++n) list.push_back(text(v[n], c.at(n)));
      break;
    }
    case FieldKind::FloatMap: {
      if (!v.is_object()) c.fail("expected an object of numbers");
      auto& map = *static_cast<std::map<std::string, float>*>(addr);
      // The map is not cleared first: entries it already holds stay unless the file names the same
      // key.
      for (auto& [k, x] : v.items()) map[k] = number(x, c.at(k));
      break;
    }
    case FieldKind::MaterialList: {
      if (!v.is_array()) c.fail("expected an array of material names");
      auto& list = *static_cast<std::vector<MaterialData>*>(addr);
      list.clear();
      for (size_t n = 0; n < v.size(); ++n) {
        std::string m = text(v[n], c.at(n));
        auto it = scene.materials.find(m);
        if (it == scene.materials.end()) c.at(n).fail("no material named \"" + m + "\" in this scene");
        list.push_back(it->second);  // the renderer's own copy
      }
      break;
    }
  }
  return true;
}

// A field's value as a scene file would write it; null for references to objects.
json writeValue(const FieldInfo& f, const void* addr) {
  auto vec = [](std::initializer_list<float> xs) { return json(std::vector<float>(xs)); };
  switch (f.kind) {
    case FieldKind::Int: return *static_cast<const int32_t*>(addr);
    case FieldKind::Float: return *static_cast<const float*>(addr);
    case FieldKind::Bool: return *static_cast<const bool*>(addr);
    case FieldKind::String: return *static_cast<const std::string*>(addr);
    case FieldKind::ColorValue: {
      const Color& k = *static_cast<const Color*>(addr);
      return vec({k.r, k.g, k.b, k.a});
    }
    case FieldKind::Vec2Value: {
      const Vec2& v = *static_cast<const Vec2*>(addr);
      return vec({v.x, v.y});
    }
    case FieldKind::Vec3Value: {
      const Vec3& v = *static_cast<const Vec3*>(addr);
      return vec({v.x, v.y, v.z});
    }
    case FieldKind::Choice: {
      size_t at = size_t(*static_cast<const int*>(addr));
      // Turns the stored position back into its text. A negative number becomes a huge size_t, so
      // one comparison catches both ends and gives null.
      return at < f.choices.size() ? json(f.choices[at]) : json();
    }
    case FieldKind::IntList: return *static_cast<const std::vector<int>*>(addr);
    case FieldKind::StringList: return *static_cast<const std::vector<std::string>*>(addr);
    case FieldKind::FloatMap: return *static_cast<const std::map<std::string, float>*>(addr);
    case FieldKind::MaterialList: {
      // Only the names are written, which is the form readValue takes; changes made to a
      // renderer's own copy do not show here.
      json names = json::array();
      for (const MaterialData& m : *static_cast<const std::vector<MaterialData>*>(addr)) names.push_back(m.name);
      return names;
    }
    case FieldKind::Clip: return static_cast<const AudioClip*>(addr)->name;
    case FieldKind::TextureRef: return static_cast<const Texture*>(addr)->name;
    case FieldKind::TextureList: {
      json names = json::array();
      for (const Texture& t : *static_cast<const std::vector<Texture>*>(addr)) names.push_back(t.name);
      return names;
    }
    // Kinds without a case above, MaterialRef among them, come out as null.
    default: return json();
  }
}

// Checks a component against its schema and fills the instance; shorthands first, so the
// keys they stand for can still override them.
void fillComponent(const ComponentInfo& info, void* instance, const json& j, const Ctx& c, const Scene& scene) {
  // The whole object is checked for unknown keys before anything is written, so a misspelt field
  // stops the load instead of leaving a default in place unnoticed.
  if (!j.is_object()) c.fail("expected an object");
  for (auto& [key, v] : j.items())
    if (!info.field(key)) c.at(key).fail("component \"" + info.name + "\" has no field \"" + key + "\"");
  for (const FieldInfo& f : info.fields) {
    // A field with a non-empty sets list is a shorthand. This pass handles just those, and the
    // loop after it just the others.
    if (f.sets.empty() || !j.contains(f.name)) continue;
    for (const std::string& target : f.sets) {
      // Each name in sets must be a field of the same component. The value is read by the target's
      // kind and range, not the shorthand's, while an error still points at the key that was
      // written.
      const FieldInfo* t = info.field(target);
      readValue(*t, t->address(instance), j[f.name], c.at(f.name), scene);
    }
  }
  for (const FieldInfo& f : info.fields)
    if (f.sets.empty() && j.contains(f.name) && !readValue(f, f.address(instance), j[f.name], c.at(f.name), scene))
      c.at(f.name).fail("a component cannot name an object");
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
        // Refused before the push, so pointer() still names the place where the container would
        // have opened, and the limit itself is an allowed depth.
        if (frames_.size() >= size_t(SceneLoader::kMaxJsonDepth)) return false;
        frames_.push_back({e == E::array_start, 0, {}});
        break;
      case E::key:
        // The parser reports a key before its value, so the innermost frame holds the key of the
        // member being read.
        if (!frames_.empty() && parsed.is_string()) frames_.back().key = parsed.get<std::string>();
        break;
      case E::object_end:
      case E::array_end:
        // A closed container is itself one value of its parent, so its frame goes first and
        // advance() then moves the parent on. In [[1,2],3] the inner end moves the outer index
        // from 0 to 1, where the 3 stands.
        if (!frames_.empty()) frames_.pop_back();
        advance();
        break;
      case E::value:
        advance();
        break;
    }
    return true;
  }
  // Joins the open frames from the outermost in. While the parser reads the 5 in {"a":[4,5]} the
  // frames are key "a" and index 1, which gives "/a/1". Outside any container the result is empty.
  std::string pointer() const {
    std::string p;
    for (const Frame& f : frames_) {
      p += '/';
      if (f.array) {
        p += std::to_string(f.index);
        continue;
      }
      // JSON Pointer reserves both characters, so the key "a/b" is written "a~1b" and cannot be
      // taken for two steps.
      for (char ch : f.key) p += ch == '~' ? "~0" : ch == '/' ? "~1" : std::string(1, ch);
    }
    return p;
  }

 private:
  // One open container: index counts the finished elements of an array, key is the latest member
  // name of an object, and array tells which of the two is in use.
  struct Frame {
    bool array;
    size_t index;
    std::string key;
  };
  // Objects need no step here, since their next key event replaces the name.
  void advance() {
    if (!frames_.empty() && frames_.back().array) ++frames_.back().index;
  }
  std::vector<Frame> frames_;
};

// The deepest nesting of arrays and objects, walked without recursion.
int nestingDepth(const json& doc) {
  int deepest = 0;
  // Each entry pairs a value with the depth it would have as a container; scalars are skipped and
  // add nothing. So {"a":[1]} gives 2, and a bare number gives 0.
  std::vector<std::pair<const json*, int>> stack{{&doc, 1}};
  while (!stack.empty()) {
    auto [j, depth] = stack.back();
    stack.pop_back();
    if (!j->is_structured()) continue;
    deepest = std::max(deepest, depth);
    // One level past the limit is enough for the caller's test, so the rest of the document is not
    // walked.
    if (depth > SceneLoader::kMaxJsonDepth) break;
    for (const json& v : *j) stack.push_back({&v, depth + 1});
  }
  return deepest;
}

// A prefab or level name is a relative path of plain parts inside its folder.
bool isAssetName(const std::string& name) {
  // Names become file paths under the assets folder, so a leading slash, which would make the path
  // absolute, and ".." parts are both refused. "cars/red" passes; "cars//red" and "../red" do not.
  if (name.empty() || name.front() == '/' || name.back() == '/') return false;
  size_t start = 0;
  while (start <= name.size()) {
    // Without a further slash, find gives npos and min turns it into the end of the name. The
    // start then moves one past the size, which ends the loop.
    size_t end = std::min(name.find('/', start), name.size());
    std::string part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    // The cast to unsigned char is needed because isalnum is undefined for negative values, which
    // a plain char can hold for bytes above 127.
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
      std::string value = text(v, c.at(k));
      // The search goes on behind the inserted text, so a value that contains its own mark, such
      // as "{k}" given for k, is not replaced again without end.
      for (size_t at = s.find(mark); at != std::string::npos; at = s.find(mark, at + value.size()))
        s.replace(at, mark.size(), value);
    }
    j = s;
  } else if (j.is_structured()) {
    // Walks the values of objects and arrays; object keys are left as they are.
    for (auto& v : j) fillIn(v, with, c);
  }
}

}  // namespace

// Gives the values a component has when a scene sets nothing, by creating a fresh instance and
// writing out its fields. Shorthands are left out, as the fields they stand for are listed
// themselves.
json componentDefaults(const ComponentInfo& info) {
  std::shared_ptr<void> fresh = info.create();
  json out = json::object();
  for (const FieldInfo& f : info.fields)
    if (f.sets.empty()) out[f.name] = writeValue(f, f.address(fresh.get()));
  return out;
}

// State of one build call, passed down through the recursion: the work put off to the second pass,
// the files already parsed and the materials already brought. Its maps are std::map, whose entries
// stay in place when others are added, and the expand methods hold references into them.
struct SceneLoader::Pending {
  // One behaviour field waiting for the second pass. The object and the behaviour are kept as
  // indices and looked up again later, and the value is a copy, because the expanded JSON it came
  // from ends with its buildObject call.
  struct FieldRef {
    uint32_t object;
    size_t slot;
    const FieldInfo* field;
    json value;
    std::string ptr;
  };
  std::vector<FieldRef> fields;
  struct ResolveRef {
    uint32_t object;
    const ComponentInfo* info;
    std::string ptr;
  };
  std::vector<ResolveRef> resolves;
  std::map<std::string, json> prefabs;  // each prefab file parsed once per scene
  std::map<std::string, json> looks;    // and each look file (assets/looks/)
  // Counts every expansion, cached or not. The nesting limit alone would not bound this: ten
  // children that each use a prefab of ten more make a hundred uses only two levels down.
  size_t prefabUses = 0;
  std::set<std::string> sceneOwn;                 // the scene file's own materials
  std::map<std::string, json> materialSource;  // what prefabs and levels brought, to catch a clash
};

SceneLoader::SceneLoader(fs::path assetsDir, const Registry& registry, const ComponentRegistry& components)
    : assets_(std::move(assetsDir)), registry_(registry), components_(components) {}

json SceneLoader::parseFile(const fs::path& path) {
  const std::string file = path.string();
  std::error_code ec;
  // The error_code form is used so that a failed lookup leaves as a ContentError naming the file,
  // not as a filesystem_error.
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
  // Tested here as well as bounded on reading, so text that did not come through parseFile meets
  // the same limit. Exactly kMaxFileBytes is still accepted.
  if (text.size() > kMaxFileBytes)
    throw ContentError(file, "", "larger than " + std::to_string(kMaxFileBytes) + " bytes");
  // Lives outside the try block because the handler for out-of-range numbers reads the place where
  // the parser stopped.
  ParsePlace place;
  try {
    // The callback throws at the depth limit, since returning false would only drop the value and
    // parse on. ContentError is no json::exception, so it passes both handlers below unchanged.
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
    // No pointer is given here; the parser's own message tells where the syntax broke.
    throw ContentError(file, "", "malformed JSON (" + what + ")");
  }
}

std::unique_ptr<Scene> SceneLoader::load(const std::string& name, int buildIndex,
                                         const Services* services) const {
  fs::path path = assets_ / "scenes" / (name + ".json");
  json doc = parseFile(path);
  return build(doc, path.string(), name, buildIndex, services);
}

// Returns obj with its prefab laid underneath, or obj itself when it names none, which ends the
// recursion. It follows the chain of prefabs whose root object is again a prefab; children that
// use prefabs stay unexpanded until buildObject reaches them.
json SceneLoader::expandPrefab(const json& obj, const std::string& file, const std::string& ptr,
                               int depth, Pending& pending) const {
  Ctx c{file, ptr};
  if (!obj.is_object()) c.fail("expected an object");
  if (!obj.contains("prefab")) return obj;
  // This also ends a chain that leads back to itself, where prefab A starts from B and B from A.
  if (depth >= kMaxPrefabDepth) c.fail("prefabs nest too deep");
  if (++pending.prefabUses > kMaxPrefabUses)
    c.at("prefab").fail("more than " + std::to_string(kMaxPrefabUses) + " prefab uses in one scene");
  std::string prefab = text(obj["prefab"], c.at("prefab"));
  if (!isAssetName(prefab)) c.at("prefab").fail("bad prefab name");
  const fs::path path = assets_ / "prefabs" / (prefab + ".json");
  json base;
  try {
    auto cached = pending.prefabs.find(prefab);
    if (cached == pending.prefabs.end()) {
      // A link may lead elsewhere; what it reaches must still lie in the prefab folder.
      std::error_code ec;
      fs::path real = fs::canonical(path, ec), realFolder = fs::canonical(assets_ / "prefabs", ec);
      // canonical gives an empty path when it fails, for instance for a missing file. The check is
      // then skipped and parseFile reports the file instead.
      if (!real.empty() && !realFolder.empty()) {
        auto rel = real.lexically_relative(realFolder);
        // A file at other/x.json beside the folder becomes "../other/x.json" relative to it, and
        // the first part gives it away.
        if (rel.empty() || *rel.begin() == "..")
          throw ContentError(path.string(), "", "the file lies outside the prefab folder");
      }
      cached = pending.prefabs.emplace(prefab, parseFile(path)).first;
    }
    if (obj.contains("with")) {
      // Filled in on a copy, so the cached prefab keeps its "{key}" marks for the next object that
      // uses it with other texts.
      json filled = cached->second;
      fillIn(filled, obj["with"], c.at("with"));
      base = expandPrefab(filled, path.string(), "", depth + 1, pending);
    } else {
      // The recursion may add entries to the same cache while it reads this one, which a std::map
      // allows.
      base = expandPrefab(cached->second, path.string(), "", depth + 1, pending);
    }
  } catch (const ContentError& e) {
    // Wraps the inner failure with this object's place. In nested prefabs each level adds its own,
    // so the message reads from the scene down to the file at fault.
    c.at("prefab").fail("in prefab \"" + prefab + "\": " + e.what());
  }
  if (obj.contains("materials")) c.at("materials").fail("materials belong in the scene or the prefab file");
  json patch = json::object();
  for (auto& [key, v] : obj.items())
    if (key != "prefab" && key != "children" && key != "with") patch[key] = v;
  // Objects merge key by key, so naming one component field keeps the prefab's others. A null
  // removes the key: "tag": null drops the prefab's tag.
  base.merge_patch(patch);
  if (!base.contains("children")) base["children"] = json::array();
  static const json kNoChildren = json::array();
  const json& extraChildren = obj.contains("children") ? obj["children"] : kNoChildren;
  for (auto& ch : extraChildren) {
    // A child named like one of the prefab's is laid over it (a car's own paint).
    json* same = nullptr;
    // The first child of that name is taken. A child that uses a prefab itself, or has no name, is
    // added as a new one even if a similar one exists.
    if (ch.is_object() && ch.contains("name") && !ch.contains("prefab"))
      for (auto& bc : base["children"])
        if (!same && bc.is_object() && bc.value("name", json()) == ch["name"]) same = &bc;
    // This is a merge patch as well, so a "children" array inside ch replaces the matched child's
    // own children.
    if (same) same->merge_patch(ch);
    else base["children"].push_back(ch);
  }
  return base;
}

// Builds the object of a level from its level file, its place in the registry and two look files,
// then lays the scene's own keys over it. The level data goes out through def, for the caller to
// attach once the object has been created.
json SceneLoader::expandLevel(const json& obj, const std::string& file, const std::string& ptr,
                              Pending& pending, level::Level& def) const {
  Ctx c{file, ptr};
  std::string name = text(obj["level"], c.at("level"));
  if (!isAssetName(name)) c.at("level").fail("bad level name");
  const LevelPlace* place = registry_.level(name);
  if (!place) c.at("level").fail("the game places no level \"" + name + "\"");
  if (!isAssetName(place->look)) c.at("level").fail("bad look name \"" + place->look + "\"");
  fs::path path = assets_ / "levels" / (name + ".json");
  // Parses a look file on first use and hands out a reference into the cache, which stays valid
  // when the second look is added.
  auto look = [&](const std::string& n) -> const json& {
    auto it = pending.looks.find(n);
    if (it == pending.looks.end()) it = pending.looks.emplace(n, parseFile(assets_ / "looks" / (n + ".json"))).first;
    return it->second;
  };
  std::string lookPath = (assets_ / "looks" / (place->look + ".json")).string();
  // Read one by one: as call arguments their order (and so which missing file is named) is the compiler's.
  json levelDoc = parseFile(path);
  const json& materials = look("materials");
  const json& sky = look(place->look);
  level::LevelBuilder::Built b = level::LevelBuilder::build(
      levelDoc, path.string(),
      {place->position.x, place->position.y, place->position.z, place->heading, place->number},
      {materials, place->look, sky, lookPath});
  json built = std::move(b.object);
  def = std::move(b.level);
  for (auto& [k, v] : obj.items()) {
    if (k == "level") continue;
    // Naming "prefab" here fails too: buildObject tests for "level" first, so an object with both
    // keys ends up in this check.
    if (k == "position" || k == "euler" || k == "prefab")
      c.at(k).fail("a level object takes its place from its level file");
    if (k == "children") {
      if (!v.is_array()) c.at(k).fail("expected an array of objects");
      for (auto& ch : v) built["children"].push_back(ch);
    } else {
      // Unlike a prefab's keys, these replace the built value whole: "components" on the object
      // drops all the components the builder gave it.
      built[k] = v;
    }
  }
  return built;
}

// Creates one object and then its children, parent first, and returns its index. Materials come
// before components, and behaviours are added at once with their field values queued.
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
  // Null stands for "nothing was laid underneath". Places named from here on are those within the
  // expanded object.
  const json& obj = expanded.is_null() ? raw : expanded;
  if (obj.contains("materials")) {
    // Prefabs and levels bring the materials they name; the scene's own come first. Two of
    // them defining one name differently would make a car look different by load order.
    const json& ms = obj["materials"];
    Ctx mc = c.at("materials");
    if (!ms.is_object()) mc.fail("expected an object of materials");
    for (auto& [mname, mj] : ms.items()) {
      // The scene's definition wins without a comparison, so a scene can repaint what a prefab
      // brings.
      if (pending.sceneOwn.count(mname)) continue;
      auto [it, fresh] = pending.materialSource.emplace(mname, mj);
      // The JSON is compared, not the resulting material, so "#ffffff" and [1, 1, 1] count as
      // different although both read as the same colour. An equal repeat is simply skipped.
      if (!fresh && it->second != mj)
        mc.at(mname).fail("material \"" + mname + "\" is already defined differently in this scene");
      if (fresh) scene.materials[mname] = material(mname, mj, mc.at(mname));
    }
  }
  // Runs after the expansion, which has used up "prefab", "with" and "level"; a "with" on an
  // object without a prefab is therefore an unknown key. A value that is no object is also stopped
  // here, as the contains tests before it just gave false.
  onlyKeys(obj, c,
            {"name", "tag", "layer", "active", "position", "euler", "scale", "components",
             "behaviours", "children", "materials"});
  if (!obj.contains("name")) c.fail("an object needs a \"name\"");

  uint32_t i = scene.create(text(obj["name"], c.at("name")), parent);
  if (levelDef) scene.addLevel(i, std::move(*levelDef));
  // Used up to the components, before any child is created.
  ObjectData& d = scene.data(i);
  if (obj.contains("tag")) d.tag = text(obj["tag"], c.at("tag"));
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
      const ComponentInfo* info = components_.find(kind);
      if (!info) k.fail("unknown component \"" + kind + "\"");
      // A component may be given under its single name with one object, or under its list name
      // with an array, where each element attaches an instance of its own.
      if (kind == info->listName) {
        if (!j.is_array()) k.fail("expected an array of " + info->name + "s");
        for (size_t n = 0; n < j.size(); ++n) fillComponent(*info, info->attach(d), j[n], k.at(n), scene);
      } else {
        fillComponent(*info, info->attach(d), j, k, scene);
      }
      if (info->resolve) pending.resolves.push_back({i, info, k.ptr});
    }
  }

  if (obj.contains("behaviours")) {
    Ctx bc = c.at("behaviours");
    const json& bs = obj["behaviours"];
    if (!bs.is_array()) bc.fail("expected an array of behaviours");
    for (size_t n = 0; n < bs.size(); ++n) {
      Ctx b = bc.at(n);
      onlyKeys(bs[n], b, {"class", "fields"});
      if (!bs[n].contains("class")) b.fail("a behaviour needs a \"class\"");
      std::string cls = text(bs[n]["class"], b.at("class"));
      const ClassInfo* info = registry_.find(cls);
      if (!info) b.at("class").fail("unknown class \"" + cls + "\"");
      scene.addBehaviour(i, *info);
      // Taken right after the behaviour is added, when it is the last one. The index keeps two
      // behaviours of the same class on one object apart.
      size_t slot = scene.data(i).behaviours.size() - 1;
      if (bs[n].contains("fields")) {
        const json& fs_ = bs[n]["fields"];
        if (!fs_.is_object()) b.at("fields").fail("expected an object of fields");
        for (auto& [fname, fval] : fs_.items()) {
          // Field names are checked at once, while the values wait, since a path may lead to an
          // object further down the file.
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

// The order matters: the scene's materials are in place before the objects that name them, the
// skybox is looked up after the objects, and references come last.
std::unique_ptr<Scene> SceneLoader::build(const json& doc, const std::string& file,
                                          const std::string& name, int buildIndex,
                                          const Services* services) const {
  Ctx c{file, ""};
  // Comes before the recursive steps, so their depth is bounded however the document was made.
  if (nestingDepth(doc) > kMaxJsonDepth)
    c.fail("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
  onlyKeys(doc, c, {"name", "skybox", "materials", "objects"});
  auto scene = std::make_unique<Scene>(name, buildIndex, services);
  Pending pending;
  if (doc.contains("name") && text(doc["name"], c.at("name")) != name)
    c.at("name").fail("the file is named for scene \"" + name + "\" but says \"" +
                      doc["name"].get<std::string>() + "\"");
  if (doc.contains("materials")) {
    const json& ms = doc["materials"];
    if (!ms.is_object()) c.at("materials").fail("expected an object of materials");
    for (auto& [mname, mj] : ms.items()) {
      scene->materials[mname] = material(mname, mj, c.at("materials").at(mname));
      // Noted so that a prefab or level defining the same name later leaves this material alone.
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
    scene->skybox = text(doc["skybox"], c.at("skybox"));
    if (!scene->materials.count(scene->skybox))
      c.at("skybox").fail("no material named \"" + scene->skybox + "\" in this scene");
  }

  // Second pass: references between objects, once every object exists.
  uint32_t owner = 0;
  // Reads owner by reference, so it must be set before each call. "./Door" and "../Door" start
  // from the owner, "Door" from the scene. A null gives an empty reference, while a path that
  // finds nothing is an error.
  auto object = [&](const json& v, const Ctx& fc) -> SceneObject {
    if (v.is_null()) return {};
    std::string path = text(v, fc);
    bool relative = path == "." || path.starts_with("./") || path.starts_with("../");
    SceneObject o = relative ? scene->findRelative(owner, path) : scene->findPath(path, false);
    if (!o) fc.fail("no object at path \"" + path + "\"");
    return o;
  };
  for (auto& f : pending.fields) {
    Ctx fc{file, f.ptr};
    owner = f.object;
    Behaviour& b = *scene->data(f.object).behaviours[f.slot].behaviour;
    void* addr = f.field->address(&b);
    const json& v = f.value;
    // Plain values are finished here; the switch below sees just the kinds for which readValue
    // returns false.
    if (readValue(*f.field, addr, v, fc, *scene)) continue;
    switch (f.field->kind) {
      case FieldKind::ObjectList: {
        if (!v.is_array()) fc.fail("expected an array of object paths");
        auto& list = *static_cast<std::vector<SceneObject>*>(addr);
        list.clear();
        for (size_t n = 0; n < v.size(); ++n) list.push_back(object(v[n], fc.at(n)));
        break;
      }
      case FieldKind::Image: {
        SceneObject o = object(v, fc);
        // An empty reference is allowed; one that points at an object must find the matching
        // component there. Labels and wheels follow the same rule.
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
      // Of the kinds that readValue leaves over, Object is the one without a case above.
      default: *static_cast<SceneObject*>(addr) = object(v, fc); break;
    }
  }
  // Checks and links of components that need the whole scene (buttons, car figures).
  for (auto& r : pending.resolves)
    r.info->resolve(r.info->locate(scene->data(r.object)),
                    ResolveContext{*scene, r.object, registry_, Ctx{file, r.ptr}});
  // Reached only when no check has thrown. After a failure the unique_ptr frees the half-built
  // scene, so a caller does not get a partial one.
  return scene;
}

// Tries the installed place beside the program first, then each folder above it, and last a fixed
// path. The first two must hold a "scenes" folder; the fixed path is returned without a look.
fs::path findAssetsDir() {
  char buf[4096];
  // readlink does not end the text with a zero, so one byte is kept back for it. If the link
  // cannot be read, the search goes straight to the fixed path.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) {
    buf[n] = 0;
    fs::path exe(buf);
    fs::path installed = exe.parent_path() / PARKING_INSTALLED_ASSETS;
    if (fs::exists(installed / "scenes")) return installed.lexically_normal();
    // Lets a program run from its build folder: /work/build/game tries /work/build/assets and then
    // /work/assets. The root folder itself is not tried.
    for (fs::path dir = exe.parent_path(); !dir.empty() && dir != dir.root_path();
         dir = dir.parent_path()) {
      if (fs::exists(dir / "assets" / "scenes")) return dir / "assets";
    }
  }
#ifdef PARKING_SOURCE_ASSETS
  return PARKING_SOURCE_ASSETS;
#else
  // Relative to the working directory, so it depends on where the program was started.
  return "assets";
#endif
}

}  // namespace pk::engine

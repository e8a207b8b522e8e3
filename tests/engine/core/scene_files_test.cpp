// The scene and prefab files as they are committed: each component holds only what differs
// from its schema's defaults, so a default changed in code reaches every scene.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/loader.h"
#include "support/world.h"

namespace pk::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Whether a value in a file says what the field's default already is.
bool sameAsDefault(const FieldInfo& f, const json& given, const json& def, const engine::JsonPlace& at) {
  // A file may write a colour in another form than the default's, such as "#ff0000", so it is
  // first turned into four floats: [1, 0, 0, 1].
  if (f.kind == FieldKind::ColorValue) {
    Color c = engine::color(given, at);
    return json(std::vector<float>{c.r, c.g, c.b, c.a}) == def;
  }
  // Compared as floats, since 0.1 read as a double differs from a float 0.1 widened to double,
  // though the field would hold the same value.
  if (given.is_number() && def.is_number()) return given.get<float>() == def.get<float>();
  if (given.is_array() && def.is_array() && given.size() == def.size()) {
    // Arrays of numbers need the same care, element by element. Arrays of different lengths never
    // get here and fall through to the plain comparison.
    for (size_t i = 0; i < given.size(); ++i)
      if (!(given[i].is_number() ? given[i].get<float>() == def[i].get<float>() : given[i] == def[i])) return false;
    return true;
  }
  return given == def;
}

// Walks an object and its children and adds the file and pointer of each redundant value to
// defaults. A failed ASSERT leaves only the current call, so the caller goes on with the next
// object.
void checkObject(const engine::ComponentRegistry& schemas, const json& obj, const engine::JsonPlace& at,
                 std::vector<std::string>& defaults) {
  // An instance of a prefab or a level is a patch: a default there may undo the prefab's value.
  if (!obj.is_object() || obj.contains("prefab") || obj.contains("level")) return;
  if (obj.contains("components"))
    for (auto& [kind, j] : obj["components"].items()) {
      const engine::ComponentInfo* info = schemas.find(kind);
      ASSERT_TRUE(info) << at.ptr << " " << kind;
      json def = engine::componentDefaults(*info);
      std::vector<std::pair<const json*, engine::JsonPlace>> each;
      engine::JsonPlace kp = at.at("components").at(kind);
      // Under the list name the value is an array of components, each checked against the same
      // schema with its index in the pointer; otherwise the value is one component.
      if (kind == info->listName)
        for (size_t n = 0; n < j.size(); ++n) each.push_back({&j[n], kp.at(n)});
      else
        each.push_back({&j, kp});
      for (auto& [c, cp] : each)
        for (auto& [key, v] : c->items()) {
          const FieldInfo* f = info->field(key);
          ASSERT_TRUE(f) << cp.ptr << "/" << key;
          // A field with a sets list stands for other fields, so its value is compared with the
          // default of the first one it sets.
          const FieldInfo* target = f->sets.empty() ? f : info->field(f->sets.front());
          if (sameAsDefault(*target, v, def[target->name], cp.at(key))) defaults.push_back(at.file + " " + cp.ptr + "/" + key);
        }
    }
  if (obj.contains("children"))
    for (size_t n = 0; n < obj["children"].size(); ++n)
      checkObject(schemas, obj["children"][n], at.at("children").at(n), defaults);
}

TEST(SceneFiles, StoreOnlyWhatDiffersFromTheDefaults) {
  TestWorld world;
  const fs::path assets = engine::findAssetsDir();
  std::vector<std::string> defaults;
  int files = 0;
  for (const char* folder : {"scenes", "prefabs"})
    for (const auto& entry : fs::directory_iterator(assets / folder)) {
      if (entry.path().extension() != ".json") continue;
      ++files;
      std::string name = std::string(folder) + "/" + entry.path().filename().string();
      json doc = engine::SceneLoader::parseFile(entry.path());
      // A scene lists its objects under "objects"; a prefab file is itself one object, so its
      // pointers start from the empty root.
      if (doc.contains("objects"))
        for (size_t n = 0; n < doc["objects"].size(); ++n)
          checkObject(world.engine().components(), doc["objects"][n], engine::JsonPlace{name, "/objects/" + std::to_string(n)},
                      defaults);
      else
        checkObject(world.engine().components(), doc, engine::JsonPlace{name, ""}, defaults);
    }
  // Keeps the test from passing because the folders were empty or wrongly found.
  EXPECT_GT(files, 20);
  std::string all;
  for (auto& d : defaults) all += d + "\n";
  EXPECT_TRUE(defaults.empty()) << defaults.size() << " values that are their field's default:\n" << all;
}

}  // namespace
}  // namespace pk::test

// Scene files: fields by kind, prefabs, and one clear error for each kind of bad content.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

#include "support/world.h"

namespace pk {
namespace {

using nlohmann::json;

// Loads scene documents and files through the engine and checks either the objects that come out
// or the file, pointer and reason carried by the ContentError. Holder has a field for each kind of
// value a scene can fill; goodScene() is a valid document that uses it, and the error tests break
// a fresh copy of that document in one place. HostileAssets writes real files into a scratch
// folder and calls SceneLoader directly, because size, depth and path limits concern what is on
// disk. The last tests drive the scene catalogue, URL opening and UI taps.
class Holder : public Behaviour {
 public:
  SceneObject target;
  std::vector<SceneObject> list;
  Image image;
  Label label;
  AudioClip clip;
  Material material;
  std::vector<Texture> textures;
  int32_t count = 0;
  float speed = 0;
  bool flag = false;
  Color tint;
  void go() {}
  static void describe(ClassBuilder<Holder>& c) {
    c.field("target", &Holder::target)
        .field("list", &Holder::list)
        .field("image", &Holder::image)
        .field("label", &Holder::label)
        .field("clip", &Holder::clip)
        .field("material", &Holder::material)
        .field("textures", &Holder::textures)
        .field("count", &Holder::count)
        .field("speed", &Holder::speed)
        .field("flag", &Holder::flag)
        .field("tint", &Holder::tint)
        .op("go", &Holder::go);
  }
};

// Parses a new document on every call, so a test can edit its copy freely. The order of entries
// matters: Canvas is /objects/0 with meter, score and btn as children 0, 1 and 2, and H is
// /objects/1 with Holder as behaviour 0. The pointers expected by the error tests count on these
// positions, so add new entries at the end of a list.
json goodScene() {
  return json::parse(R"({
    "materials": {"red": {"color": "#ff0000"}},
    "objects": [
      {"name": "Canvas", "components": {"canvas": {}}, "children": [
        {"name": "meter", "components": {"image": {"fill": 0}}},
        {"name": "score", "components": {"label": {"text": "0"}}},
        {"name": "btn", "components": {"image": {}, "button": {"onClick": "Holder.go"}}}
      ]},
      {"name": "H", "behaviours": [{"class": "Holder", "fields": {
        "target": "Canvas/score", "list": ["meter", "./kid"], "image": "meter", "label": "score",
        "clip": "click", "material": "red", "textures": ["crash"], "count": 7, "speed": 2.5,
        "flag": true, "tint": [0, 1, 0, 1]}}],
       "children": [{"name": "kid"}]}
    ]})");
}

class Loader : public testing::Test {
 protected:
  // Holder has to be registered before a load, because the document refers to it only by text:
  // "Holder" as a class and "Holder.go" as a button's operation.
  Loader() : world(false) { world.registry().add<Holder>("Holder"); }
  // Looks H up in the scene that is current now, so call it after the load. The cast is unchecked:
  // behaviour 0 of H must really be a Holder.
  Holder& holder() {
    return static_cast<Holder&>(
        *world.scene().data(world.obj("H").index()).behaviours[0].behaviour);
  }
  test::TestWorld world;
};

TEST_F(Loader, FillsFieldsOfEveryKind) {
  world.loadJson(goodScene());
  Holder& h = holder();
  // The three ways to refer to an object each appear once: a full path ("Canvas/score"), a bare
  // name found elsewhere in the scene ("meter"), and "./kid", which starts from the object that
  // owns the behaviour and so becomes "H/kid".
  EXPECT_EQ(h.target.path(), "Canvas/score");
  ASSERT_EQ(h.list.size(), 2u);
  EXPECT_EQ(h.list[1].path(), "H/kid");
  // The component fields were given object names. Reading back the fill of 0 written on meter and
  // the text "0" written on score shows that they reach those objects' components.
  EXPECT_FLOAT_EQ(h.image.fillAmount(), 0);
  EXPECT_EQ(h.label.text(), "0");
  EXPECT_EQ(h.clip.name, "click");
  EXPECT_EQ(h.material.name, "red");
  EXPECT_EQ(h.textures[0].name, "crash");
  EXPECT_EQ(h.count, 7);
  EXPECT_FLOAT_EQ(h.speed, 2.5f);
  EXPECT_TRUE(h.flag);
  EXPECT_EQ(h.tint, (Color{0, 1, 0, 1}));
}

TEST_F(Loader, BadContentNamesThePointerAndTheReason) {
  // One way to spoil the good scene. The pointer must match exactly, while the reason is only a
  // part of the message, so wording around it may change.
  struct Case {
    const char* what;
    std::function<void(json&)> breakIt;
    const char* pointer;
    const char* reason;
  };
  // Some values sit just past a type's limit: 1e39 fits a double but not a float, whose largest
  // value is about 3.4e38, and 4294967296 is 2^32, which no 32-bit integer holds. In the list case
  // the first collider is valid and the second has a two-number size, so the pointer has to carry
  // index 1.
  const Case cases[] = {
      {"unknown class", [](json& d) { d["objects"][1]["behaviours"][0]["class"] = "Nope"; },
       "/objects/1/behaviours/0/class", "unknown class \"Nope\""},
      {"unknown field", [](json& d) { d["objects"][1]["behaviours"][0]["fields"]["nope"] = 1; },
       "/objects/1/behaviours/0/fields/nope", "has no field \"nope\""},
      {"missing object", [](json& d) { d["objects"][1]["behaviours"][0]["fields"]["target"] = "Gone"; },
       "/objects/1/behaviours/0/fields/target", "no object at path \"Gone\""},
      {"wrong type", [](json& d) { d["objects"][1]["behaviours"][0]["fields"]["count"] = "seven"; },
       "/objects/1/behaviours/0/fields/count", "expected an integer"},
      {"object without image", [](json& d) { d["objects"][1]["behaviours"][0]["fields"]["image"] = "score"; },
       "/objects/1/behaviours/0/fields/image", "has no image"},
      {"float out of range", [](json& d) { d["objects"][1]["behaviours"][0]["fields"]["speed"] = 1e39; },
       "/objects/1/behaviours/0/fields/speed", "number out of range"},
      {"int out of range", [](json& d) { d["objects"][1]["behaviours"][0]["fields"]["count"] = 4294967296LL; },
       "/objects/1/behaviours/0/fields/count", "32-bit"},
      {"unknown material", [](json& d) { d["objects"][1]["behaviours"][0]["fields"]["material"] = "blue"; },
       "/objects/1/behaviours/0/fields/material", "no material named \"blue\""},
      {"unknown component", [](json& d) { d["objects"][0]["components"]["warp"] = json::object(); },
       "/objects/0/components/warp", "unknown component"},
      {"bad binding", [](json& d) { d["objects"][0]["children"][2]["components"]["button"]["onClick"] = "Holder.nope"; },
       "/objects/0/children/2/components/button/onClick", "no operation \"nope\""},
      {"layer out of range", [](json& d) { d["objects"][1]["layer"] = 40; }, "/objects/1/layer", "0..31"},
      {"nameless object", [](json& d) { d["objects"][1].erase("name"); }, "/objects/1", "needs a \"name\""},
      {"module key", [](json& d) { d["objects"][1]["components"]["vehicle"] = {{"torque", 900}}; },
       "/objects/1/components/vehicle/torque", "component \"vehicle\" has no field \"torque\""},
      {"misspelled core field", [](json& d) { d["objects"][1]["components"]["rigidBody"] = {{"mas", 2}}; },
       "/objects/1/components/rigidBody/mas", "component \"rigidBody\" has no field \"mas\""},
      {"module value out of range", [](json& d) { d["objects"][1]["components"]["vehicle"] = {{"maxSteer", 90}}; },
       "/objects/1/components/vehicle/maxSteer", "out of range: maxSteer lies from 0 to 80"},
      {"enum of no such name", [](json& d) { d["objects"][1]["components"]["collider"] = {{"shape", "cone"}}; },
       "/objects/1/components/collider/shape", "expected one of box, sphere, capsule, mesh"},
      {"one of a list", [](json& d) { d["objects"][1]["components"]["colliders"] = {json::object(), {{"size", {1, 2}}}}; },
       "/objects/1/components/colliders/1/size", "expected [x, y, z]"},
      {"a shorthand's value", [](json& d) { d["objects"][0]["children"][1]["components"]["rect"]["anchor"] = 0.5; },
       "/objects/0/children/1/components/rect/anchor", "expected [x, y]"},
      {"module value", [](json& d) { d["objects"][1]["components"]["traffic"] = {{"speed", "fast"}}; },
       "/objects/1/components/traffic/speed", "expected a number"},
      {"module choice", [](json& d) { d["objects"][1]["components"]["pedal"] = {{"role", "horn"}}; },
       "/objects/1/components/pedal/role", "expected one of gas, brake, handbrake"},
      {"missing prefab", [](json& d) { d["objects"][1]["prefab"] = "no_such_prefab"; },
       "/objects/1/prefab", "cannot open"},
      {"material brought twice", [](json& d) {
         // H and its child both bring a "blue", and the two differ only in the last digit, ff
         // against fe. That is enough for a clash, and it is reported at the child, the second to
         // define the name.
         d["objects"][1]["materials"] = {{"blue", {{"color", "#0000ff"}}}};
         d["objects"][1]["children"][0]["materials"] = {{"blue", {{"color", "#0000fe"}}}}; },
       "/objects/1/children/0/materials/blue", "already defined differently"},
      {"tyre grip out of range", [](json& d) { d["objects"][1]["components"]["wheelCollider"] = {{"grip", 5}}; },
       "/objects/1/components/wheelCollider/grip", "out of range: grip lies from 0.2 to 2"},
      {"figure of no car", [](json& d) { d["objects"][0]["children"][1]["components"]["carStat"] = {{"car", "H"}, {"stat", "topSpeed"}}; },
       "/objects/0/children/1/components/carStat/car", "\"H\" has no carInfo"},
  };
  // All cases load into the same world, so a load that failed must also leave the world able to
  // take the next document.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json doc = goodScene();
    c.breakIt(doc);
    try {
      world.loadJson(doc, "Broken");
      // Reached only if nothing was thrown. It records a failure without leaving the loop, so the
      // remaining cases still run.
      ADD_FAILURE() << "loaded";
    } catch (const engine::ContentError& e) {
      // A document loaded from memory has no path; the name passed to loadJson stands in angle
      // brackets instead.
      EXPECT_EQ(e.file, "<Broken>");
      EXPECT_EQ(e.pointer, c.pointer);
      EXPECT_NE(e.reason.find(c.reason), std::string::npos) << e.reason;
    }
  }
}

// Every field of every registered component is checked by its schema: a misspelled key
// and, where the field has a range, a value past its end stop the load at that field.
TEST_F(Loader, EveryComponentFieldIsCheckedByItsSchema) {
  // Counts the fields that got a range case, so that the check at the end fails if the loops find
  // few or no ranges to try.
  int ranged = 0;
  for (const engine::ComponentInfo* info : world.engine().components().all()) {
    for (const FieldInfo& f : info->fields) {
      std::string at = "/objects/1/components/" + info->name + "/";
      // Each field gets a misspelled key made by adding an "x": "speed" becomes "speedx". This
      // relies on no component having a real field of that longer name.
      std::vector<std::pair<json, std::string>> bad = {{json::object({{f.name + "x", 1}}), f.name + "x"}};
      bool number = f.kind == FieldKind::Float || f.kind == FieldKind::Int;
      // An infinite maximum means there is no upper end to pass, so such a field gets only the
      // misspelling case. Lower ends are not tried here.
      if (std::isfinite(f.max) && (number || f.kind == FieldKind::IntList)) {
        // For a float maximum of 80 this gives 121, and the added 1 still gets past a maximum of
        // 0, where scaling alone would not. An integer goes one past its end, 31 to 32, computed
        // in 64 bits so that a maximum near the 32-bit limit does not wrap.
        json past = f.kind == FieldKind::Float ? json(f.max * 1.5 + 1) : json(int64_t(f.max) + 1);
        // A list of integers is ranged per element, so the bad number is wrapped in an array and
        // the error is expected at its index 0, not at the field itself.
        bad.push_back({json::object({{f.name, f.kind == FieldKind::IntList ? json::array({past}) : past}}),
                       f.kind == FieldKind::IntList ? f.name + "/0" : f.name});
        ++ranged;
      }
      for (auto& [component, pointer] : bad) {
        SCOPED_TRACE(info->name + " " + component.dump());
        json doc = goodScene();
        // H has no "components" in the good scene, so this creates the object with the tested
        // component as its sole entry.
        doc["objects"][1]["components"][info->name] = component;
        try {
          world.loadJson(doc, "Broken");
          ADD_FAILURE() << "loaded";
        } catch (const engine::ContentError& e) {
          EXPECT_EQ(e.file, "<Broken>");
          EXPECT_EQ(e.pointer, at + pointer);
          // The pointer tells the two kinds of case apart: one ending in the misspelled key must
          // be an unknown field, any other a range error.
          EXPECT_NE(e.reason.find(pointer == f.name + "x" ? "has no field" : "out of range"), std::string::npos)
              << e.reason;
        }
      }
    }
  }
  EXPECT_GT(ranged, 40);  // the modules' tunings and the core's bodies, wheels, UI
}

TEST_F(Loader, ObjectsBringTheirMaterialsAndLabelsShowACarsFigures) {
  json doc = goodScene();
  // The same definition twice (two instances of one prefab) is one material; the scene's
  // own definition comes before what an object brings.
  json blue = {{"blue", {{"color", "#0000ff"}}}};
  // H and its child define blue identically, which is accepted, unlike the ff and fe pair in the
  // bad content cases.
  doc["objects"][1]["materials"] = blue;
  doc["objects"][1]["children"][0]["materials"] = blue;
  // Canvas brings a green material under the name red. The scene's own #ff0000 is expected to win,
  // and the disagreement is no error.
  doc["objects"][0]["materials"] = {{"red", {{"color", "#00ff00"}}}};
  // In a json initialiser list {"blue"} is an array holding one string, so this gives the renderer
  // a single material in slot 0.
  doc["objects"][1]["children"][0]["components"]["renderer"] = {{"mesh", "box"}, {"materials", {"blue"}}};
  doc["objects"][1]["components"]["carInfo"] = {{"title", "Hatch"}, {"topSpeed", 160}, {"acceleration", 10.5}};
  auto& score = doc["objects"][0]["children"][1]["components"];
  // The "{}" marks where the figure goes: with an acceleration of 10.5 the label reads "0-100 km/h
  // 10.5 s".
  score["label"]["text"] = "0-100 km/h  {} s";
  score["carStat"] = {{"car", "H"}, {"stat", "acceleration"}};
  auto& meter = doc["objects"][0]["children"][0]["components"];
  // Without a "{}" the whole text gives way to the figure, so "ignored" ends up as "Hatch".
  meter["label"] = {{"text", "ignored"}};
  meter["carStat"] = {{"car", "H"}, {"stat", "title"}};
  world.loadJson(doc);
  EXPECT_EQ(world.scene().materials.at("blue").color, (Color{0, 0, 1, 1}));
  EXPECT_EQ(world.scene().materials.at("red").color, (Color{1, 0, 0, 1}));
  // The renderer holds the resolved material, so the colour can be read from its slot without a
  // lookup by name.
  EXPECT_EQ(world.scene().data(world.obj("H/kid").index()).renderer->materials.at(0).color, (Color{0, 0, 1, 1}));
  EXPECT_EQ(world.scene().data(world.obj("score").index()).label->text, "0-100 km/h  10.5 s");
  EXPECT_EQ(world.scene().data(world.obj("meter").index()).label->text, "Hatch");
}

TEST_F(Loader, MalformedJsonNamesTheFile) {
  auto dir = std::filesystem::temp_directory_path() / "pk_loader_test";
  std::filesystem::create_directories(dir);
  auto file = dir / "bad.json";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before parseFile opens it. The text stops inside an open array.
  std::ofstream(file) << "{\"objects\": [";
  try {
    engine::SceneLoader::parseFile(file);
    ADD_FAILURE() << "parsed";
  } catch (const engine::ContentError& e) {
    // For a file on disk the error carries the whole path, not just the file name.
    EXPECT_EQ(e.file, file.string());
    EXPECT_NE(e.reason.find("malformed JSON"), std::string::npos);
  }
}

TEST_F(Loader, APrefabInstanceOverridesItsKeys) {
  // The car prefab of the game, laid under overrides.
  json doc = {{"materials", {{"carPaint", json::object()}, {"carGlass", json::object()},
                             {"trafficPaint", json::object()}, {"tyre", json::object()}}},
              {"objects",
               {{{"prefab", "player_car"}, {"name", "car3"}, {"active", false},
                 {"position", {1, 2, 3}}, {"children", {{{"name", "extra"}}}}}}}};
  world.loadJson(doc);
  SceneObject car = world.obj("car3");
  EXPECT_FALSE(car.activeSelf());
  // The document gives no tag, so this value can come only from the prefab, while the active flag
  // and the position come from the instance.
  EXPECT_EQ(car.tag(), "Player");
  EXPECT_EQ(car.position(), (Vec3{1, 2, 3}));
  // Children are added, not replaced: the prefab's body stays beside the instance's extra.
  EXPECT_TRUE(world.obj("car3/body"));
  EXPECT_TRUE(world.obj("car3/extra"));
}

// A scratch assets folder: scenes/ and prefabs/ written by the test.
class HostileAssets : public testing::Test {
 protected:
  HostileAssets() {
    // mkdtemp writes the unique letters over the X's in place, so it needs a writable string that
    // ends in them. Each test thus gets a folder of its own.
    std::string tmpl = (std::filesystem::temp_directory_path() / "pk_hostile_XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    root = tmpl;
    std::filesystem::create_directories(root / "assets" / "scenes");
    std::filesystem::create_directories(root / "assets" / "prefabs");
  }
  // remove_all deletes a symbolic link itself and does not follow it, so the links to /dev/zero
  // and to the outside folder are merely unlinked.
  ~HostileAssets() override { std::filesystem::remove_all(root); }
  std::filesystem::path assets() const { return root / "assets"; }
  // Replaces the file's former text and closes it before returning. The folder has to exist
  // already: a stream does not create it and would fail without a word.
  void write(const std::string& rel, const std::string& text) { std::ofstream(assets() / rel) << text; }
  // Deep nesting as text: `open` repeated n times, then `middle`, then `close` n times.
  static std::string nest(const std::string& open, const std::string& middle, const std::string& close, int n) {
    // For example, nest("[", "1", "]", 3) gives "[[[1]]]". Working on text lets the depth reach
    // the parser without building a nested json value first.
    std::string s;
    for (int i = 0; i < n; ++i) s += open;
    s += middle;
    for (int i = 0; i < n; ++i) s += close;
    return s;
  }
  // Holds assets/ and, in the test below, a folder beside it that prefabs must not reach.
  std::filesystem::path root;
  Registry registry;
};

TEST_F(HostileAssets, EachStopsWithFilePointerAndReasonBeforeTheWorkItBounds) {
  using L = engine::SceneLoader;
  // Prefab fan-out: p0 holds eight p1, each of which holds eight p2, ... down to p7.
  for (int i = 0; i < 8; ++i) {
    std::string kids;
    // The test on i leaves p7 without children, which ends the chain. Expanded in full, p0 would
    // stand for 1 + 8 + 64 + ... + 8^7 = 2396745 prefab uses, far beyond the 4096 allowed.
    for (int k = 0; i < 7 && k < 8; ++k) kids += std::string(k ? "," : "") + "{\"prefab\": \"p" + std::to_string(i + 1) + "\"}";
    write("prefabs/p" + std::to_string(i) + ".json", "{\"name\": \"n\", \"children\": [" + kids + "]}");
  }
  write("prefabs/plain.json", R"({"name": "plain"})");
  // This file really exists, and "../../outside/evil" taken from assets/prefabs leads to it. The
  // refusals below are therefore about where it lies, not about a file that is absent.
  std::filesystem::create_directories(root / "outside");
  std::ofstream(root / "outside" / "evil.json") << R"({"name": "evil"})";
  // Reading /dev/zero never comes to an end, so the link must be refused before its content is
  // read.
  std::filesystem::create_symlink("/dev/zero", assets() / "prefabs" / "zero.json");
  std::filesystem::create_symlink(root / "outside" / "evil.json", assets() / "prefabs" / "away.json");
  // A folder whose name ends in .json is found where a scene file would be, yet it cannot be read
  // as one.
  std::filesystem::create_directories(assets() / "scenes" / "Folder.json");

  struct Case {
    const char* what;
    std::string scene;  // the text of scenes/Bad.json; empty: the case's scene is already there
    const char* file;   // the file the error names, relative to assets/
    // Null means the pointer is not compared, for cases where it would be very long or depends on
    // the order of expansion; an empty string is compared and means the document as a whole.
    const char* pointer;
    const char* reason;
  };
  // Joining an absolute path to a folder with std::filesystem drops the folder, so such a name has
  // to be refused before the join. The .json ending is left off, as in any prefab name.
  const std::string evil = (root / "outside" / "evil").string();
  std::string deepInVehicle = "/objects/0/components/vehicle/maxSpeed";  // 5 levels, then 251 arrays
  // With a limit of 256, the five outer levels leave room for 251 arrays. The first array sits at
  // maxSpeed itself and the 252nd lies 251 steps further in, so the pointer ends in 251 times
  // "/0".
  for (int i = 0; i < L::kMaxJsonDepth - 5; ++i) deepInVehicle += "/0";
  // The cases keep the limits apart. 65 wrapped objects and a leaf make only 2 + 2 * 65 + 1 = 133
  // levels of JSON, under 256, so the limit on objects must catch them. The oversized file is
  // valid JSON followed by spaces, so nothing but its size can stop it.
  const Case cases[] = {
      {"a number beyond a double", R"({"objects": [{"name": "x", "position": [1, 1e400, 0]}]})",
       "scenes/Bad.json", "/objects/0/position/1", "number out of range"},
      {"a number beyond a float", R"({"objects": [{"name": "x", "position": [1, 0, -1e39]}]})",
       "scenes/Bad.json", "/objects/0/position/2", "number out of range"},
      {"objects nested 80000 deep", "{\"objects\": [" + nest(R"({"name": "x", "children": [)", "", "]}", 80000) + "]}",
       "scenes/Bad.json", nullptr, "nested deeper than 256"},
      {"arrays nested 60000 deep in a component",
       R"({"objects": [{"name": "x", "components": {"vehicle": {"maxSpeed": )" + nest("[", "1", "]", 60000) + "}}}]}",
       "scenes/Bad.json", deepInVehicle.c_str(), "nested deeper than 256"},
      {"objects 65 deep", "{\"objects\": [" + nest(R"({"name": "x", "children": [)", R"({"name": "y"})", "]}", 65) + "]}",
       "scenes/Bad.json", nullptr, "objects nest too deep"},
      {"an absolute prefab path", "{\"objects\": [{\"prefab\": \"" + evil + "\"}]}",
       "scenes/Bad.json", "/objects/0/prefab", "bad prefab name"},
      {"a prefab up and out", R"({"objects": [{"prefab": "../../outside/evil"}]})",
       "scenes/Bad.json", "/objects/0/prefab", "bad prefab name"},
      {"a prefab linked out of its folder", R"({"objects": [{"prefab": "away"}]})",
       "scenes/Bad.json", "/objects/0/prefab", "outside the prefab folder"},
      {"a prefab linked to a device", R"({"objects": [{"prefab": "zero"}]})",
       "scenes/Bad.json", "/objects/0/prefab", "outside the prefab folder"},
      {"prefabs fanning out to 8^7 objects", R"({"objects": [{"prefab": "p0"}]})",
       "scenes/Bad.json", nullptr, "more than 4096 prefab uses"},
      {"more objects than a scene holds",
       [] {
         std::string objs;
         // The loop includes the limit itself, so it writes 20001 objects, and the one reported is
         // the last, at index 20000.
         for (size_t i = 0; i <= L::kMaxSceneObjects; ++i) objs += std::string(i ? "," : "") + R"({"name": "o"})";
         return "{\"objects\": [" + objs + "]}";
       }(),
       "scenes/Bad.json", "/objects/20000", "more than 20000 objects"},
      {"a file larger than the limit", "{\"objects\": []}" + std::string(L::kMaxFileBytes, ' '),
       "scenes/Bad.json", "", "larger than"},
      {"a folder named like a scene", "", "scenes/Folder.json", "", "not a regular file"},
  };
  engine::ComponentRegistry components;
  // One loader serves every case and the good scene after them, so what a failed load had counted,
  // such as prefab uses, must not weigh on the next one.
  L loader(assets(), registry, components);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string name = c.scene.empty() ? "Folder" : "Bad";
    // The same file is rewritten for each case, so the loader has to read it anew each time.
    if (!c.scene.empty()) write("scenes/Bad.json", c.scene);
    try {
      loader.load(name, 1, nullptr);
      ADD_FAILURE() << "loaded";
    } catch (const engine::ContentError& e) {
      EXPECT_EQ(e.file, (assets() / c.file).string());
      if (c.pointer) {
        EXPECT_EQ(e.pointer, c.pointer);
      }
      EXPECT_NE(e.reason.find(c.reason), std::string::npos) << e.reason;
    }
  }
  // A prefab inside its folder still loads, by name and through a subfolder.
  std::filesystem::create_directories(assets() / "prefabs" / "sub");
  write("prefabs/sub/inner.json", R"({"name": "inner"})");
  write("scenes/Good.json", R"({"objects": [{"prefab": "plain"}, {"prefab": "sub/inner"}, {"prefab": "p6"}]})");
  // plain and sub/inner are one object each as roots, and p6 brings itself and its eight p7
  // children.
  EXPECT_EQ(loader.load("Good", 1, nullptr)->size(), 2u + 1u + 8u);
}

TEST(Catalogue, EverySceneLoadsByNameAndIndexAndUnknownNamesAreLogged) {
  test::TestWorld world;
  for (size_t i = 0; i < engine::kSceneCatalogue.size(); ++i) {
    std::string name(engine::kSceneCatalogue[i]);
    SCOPED_TRACE(name);
    world.engine().load(name);
    // load() only asks for the scene; the switch happens when a frame is run.
    world.frames(1);
    EXPECT_EQ(world.engine().activeName(), name);
    EXPECT_EQ(world.engine().activeBuildIndex(), int(i));
  }
  world.engine().load(0);
  // The loop above ended on the last scene, still active here, so this also ties the test to a
  // catalogue of ten scenes.
  EXPECT_EQ(world.engine().activeBuildIndex(), 9) << "a load waits for the end of the frame";
  world.frames(1);
  EXPECT_EQ(world.engine().activeName(), "Boot");

  // Drops what the earlier loads may have logged, so the single line counted below comes from the
  // unknown name.
  world.log().clear();
  world.engine().load("Nowhere");
  world.frames(1);
  EXPECT_EQ(world.engine().activeName(), "Boot");
  ASSERT_EQ(world.log().lines().size(), 1u);
  EXPECT_NE(world.log().lines()[0].find("\"Nowhere\""), std::string::npos);
}

TEST(OpenUrl, OnlyHttpAndHttpsAddressesOpen) {
  struct Case {
    const char* url;
    bool opens;
  };
  // The scheme may be in capitals, but it has to be http or https, start at the very first
  // character and be followed by something. The space and the line break make otherwise good
  // addresses fail.
  for (Case c : {Case{"https://example.org/store/apps/details?id=a.b", true},
                 Case{"http://example.org/", true}, Case{"HTTPS://example.org/", true},
                 Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
                 Case{"https://", false}, Case{"https://a.org/ --help", false},
                 Case{"-https://a.org", false}, Case{"https://a.org/\n", false}}) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(engine::isOpenableUrl(c.url), c.opens);
  }
  engine::AppServices app;
  // With the browser off, the test looks at the list of opened addresses instead of at a started
  // program. The refused ftp address adds nothing to that list and accounts for the one log line.
  app.launchBrowser = false;
  engine::LogCapture log;
  app.openUrl("ftp://x");
  app.openUrl("https://x.org");
  EXPECT_EQ(app.opened, (std::vector<std::string>{"https://x.org"}));
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST(OpenUrl, CollectsOnlyTheLaunchersItStarted) {
  pid_t other = fork();
  ASSERT_GE(other, 0);
  // _exit leaves at once, without the exit handlers and buffered output copied from the test
  // process. The 7 identifies this child later.
  if (other == 0) _exit(7);
  siginfo_t info{};
  // WNOWAIT waits for the exit but leaves the child collectable. From here on, any wait for
  // "whichever child has ended" inside openUrl would take this one.
  ASSERT_EQ(waitid(P_PID, id_t(other), &info, WEXITED | WNOWAIT), 0);  // exited, left to collect
  engine::AppServices app;
  // The true command ends at once with success, so each call leaves a finished launcher behind to
  // be collected.
  app.launcher = "true";
  engine::LogCapture log;
  for (int i = 0; i < 3; ++i) app.openUrl("https://example.org/");
  int status = 0;
  // If the child had already been collected, waitpid would return -1 here and its exit code would
  // be lost.
  EXPECT_EQ(waitpid(other, &status, 0), other) << "someone else collected our child";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);
  EXPECT_TRUE(log.lines().empty());
}

class Counter : public Behaviour {
 public:
  // Static, so the test can read the counts without finding the behaviour. They last as long as
  // the process, and the expected values are running totals.
  static inline int a = 0, b = 0;
  void pa() { ++a; }
  void pb() { ++b; }
  static void describe(ClassBuilder<Counter>& c) { c.op("pa", &Counter::pa).op("pb", &Counter::pb); }
};

TEST(Taps, TopmostElementTakesTheTapAndOverlaysSwallowIt) {
  test::TestWorld world(false);
  world.registry().add<Counter>("Counter");
  // The lock comes after b among the children and is larger, 220 against 200, so it covers b
  // entirely. The icon lies inside a and has an image but no button.
  world.loadJson(json::parse(R"({"objects": [
    {"name": "C", "behaviours": [{"class": "Counter"}]},
    {"name": "Canvas", "components": {"canvas": {}}, "children": [
      {"name": "a", "components": {"rect": {"pos": [-300, 0], "size": [200, 200]}, "image": {},
        "button": {"onClick": "Counter.pa"}},
       "children": [{"name": "icon", "components": {"rect": {"size": [50, 50]}, "image": {}}}]},
      {"name": "b", "components": {"rect": {"pos": [300, 0], "size": [200, 200]}, "image": {},
        "button": {"onClick": "Counter.pb"}}},
      {"name": "lock", "components": {"rect": {"pos": [300, 0], "size": [220, 220]}, "image": {}}}
    ]}]})"));
  EXPECT_TRUE(world.tap("icon"));  // a child without a button passes the tap up
  EXPECT_EQ(Counter::a, 1);
  EXPECT_FALSE(world.tap("b"));  // the lock over b takes it
  EXPECT_EQ(Counter::b, 0);
  // An inactive element no longer takes taps, so b under it can be reached.
  world.obj("lock").setActive(false);
  EXPECT_TRUE(world.tap("b"));
  EXPECT_EQ(Counter::b, 1);

  // Laid out for 1920x1080 and scaled to any screen: the same tap lands at 1280x720.
  world.engine().ui().setScreen(1280, 720);
  // 1280 is two thirds of 1920, so the 300 units that a lies left of the centre become 200 pixels:
  // 640 - 200 = 440 across and 360 down. The icon is hit again and passes the tap up to a.
  EXPECT_TRUE(world.engine().tap({640 - 200, 360}));
  EXPECT_EQ(Counter::a, 2);
}

}  // namespace
}  // namespace pk

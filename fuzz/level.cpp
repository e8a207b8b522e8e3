// Any bytes as a level file: parsed within the scene loader's limits and built. What the builder
// accepts must then load as a scene; a level the builder lets through and the scene turns away
// would be reported against the wrong file, so that aborts as a crash does.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/loader.h"
#include "engine/level/level_builder.h"
#include "support/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pk;
  using engine::level::LevelBuilder;
  // The game's own look files, with a sun, placed where a level of the game starts.
  static const std::string lookName = "skybox2";
  static const std::string lookPath = (engine::findAssetsDir() / "looks" / (lookName + ".json")).string();
  static const nlohmann::json materials = engine::SceneLoader::parseFile(engine::findAssetsDir() / "looks" / "materials.json");
  static const nlohmann::json look = engine::SceneLoader::parseFile(lookPath);
  nlohmann::json built;
  try {
    nlohmann::json doc = engine::SceneLoader::parseText(std::string(reinterpret_cast<const char*>(data), size), "fuzz.json");
    built = LevelBuilder::build(doc, "fuzz.json", {-1715.15f, 258.96f, -780.0f, 0, 11},
                                {materials, lookName, look, lookPath}).object;
  } catch (const engine::ContentError&) {  // a level's errors are content errors too
    return 0;
  }
  built["name"] = "lv1";
  test::TestWorld world;
  try {
    world.engine().loadDocument({{"objects", {built}}}, "Fuzz", 1);
    world.frames(2);
  } catch (const engine::ContentError& e) {
    // The scene's own totals (its objects and prefab uses, traffic cars included) are the
    // scene's to report: it may hold 21 levels.
    if (e.reason.find("in one scene") != std::string::npos) return 0;
    std::fprintf(stderr, "a level the builder accepted does not load: %s\n", e.what());
    std::abort();
  }
  return 0;
}

// Any bytes as a scene file: parsed, built with the game's behaviours over the real prefabs,
// started and run for a few frames. Bad content must end in ContentError, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/catalogue.h"
#include "support/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pk;
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    nlohmann::json doc = engine::SceneLoader::parseText(text, "fuzz.json");
    // Named as the file says, so the seeds (the game's own scenes) load as themselves.
    std::string name = doc.is_object() && doc.contains("name") && doc["name"].is_string()
                           ? doc["name"].get<std::string>()
                           : "Fuzz";
    int index = engine::buildIndexOf(name).value_or(1);
    test::TestWorld world;
    world.engine().loadDocument(doc, name, index);
    world.frames(3);
  } catch (const engine::ContentError& e) {
    if (std::getenv("PK_FUZZ_VERBOSE")) std::fprintf(stderr, "%s\n", e.what());
  }
  return 0;
}

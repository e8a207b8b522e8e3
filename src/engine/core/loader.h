#pragma once
// Scene files: JSON object trees with components and behaviours (see assets/README.md).
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/scene.h"
#include "engine/core/schema.h"
#include "platform/registry.h"

namespace pk::engine {

// Every component is checked against and filled from the schema its module registered
// (engine/core/schema.h); bad content throws ContentError (engine/core/json_reader.h).

class SceneLoader {
 public:
  // Bounds on content, each checked before the work it bounds.
  static constexpr size_t kMaxFileBytes = 8u << 20;   // a scene or prefab file
  static constexpr int kMaxJsonDepth = 256;           // arrays and objects inside one another
  static constexpr int kMaxObjectDepth = 64;          // objects below objects, prefabs included
  static constexpr size_t kMaxSceneObjects = 20000;   // objects in one scene
  static constexpr int kMaxPrefabDepth = 8;           // prefabs whose root is another prefab
  static constexpr size_t kMaxPrefabUses = 4096;      // prefab expansions in one scene

  SceneLoader(std::filesystem::path assetsDir, const Registry& registry, const ComponentRegistry& components);

  // Builds a scene from assets/scenes/<name>.json; throws ContentError.
  std::unique_ptr<Scene> load(const std::string& name, int buildIndex,
                              const Services* services) const;
  // Builds from JSON text already in hand; `file` names it in errors.
  std::unique_ptr<Scene> build(const nlohmann::json& doc, const std::string& file,
                               const std::string& name, int buildIndex,
                               const Services* services) const;
  // Reads and parses a regular file of at most kMaxFileBytes; throws ContentError.
  static nlohmann::json parseFile(const std::filesystem::path& path);
  // Parses text already in hand as the file `file`, within the same limits; throws ContentError.
  static nlohmann::json parseText(const std::string& text, const std::string& file);

  const std::filesystem::path& assetsDir() const { return assets_; }

 private:
  struct Pending;
  uint32_t buildObject(Scene& scene, const nlohmann::json& obj, const std::string& file,
                       const std::string& pointer, uint32_t parent, Pending& pending,
                       int depth) const;
  // A level object built from its level file; what the level is goes to `level`.
  nlohmann::json expandLevel(const nlohmann::json& obj, const std::string& file, const std::string& pointer,
                             Pending& pending, level::Level& level) const;
  nlohmann::json expandPrefab(const nlohmann::json& obj, const std::string& file,
                              const std::string& pointer, int depth, Pending& pending) const;

  std::filesystem::path assets_;
  const Registry& registry_;
  const ComponentRegistry& components_;
};

// The folder holding scenes/, prefabs/, textures/: beside the binary's parent folder
// (build/../assets), else the source tree's.
std::filesystem::path findAssetsDir();

}  // namespace pk::engine

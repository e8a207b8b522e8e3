#pragma once
// Component schemas: every module registers the components it owns, one property list per
// kind (names, kinds, ranges; the defaults are a default-constructed struct's). The loader
// checks and fills each component from its schema, so modules read typed structs.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/json_reader.h"
#include "platform/registry.h"

namespace pk::engine {

struct ObjectData;
class Scene;

// The components of one object that engine modules own, each a struct of its module.
class ModuleComponents {
 public:
  template <class T> T* get() const {
    for (const Entry& e : entries_)
      if (e.type == std::type_index(typeid(T))) return static_cast<T*>(e.data.get());
    return nullptr;
  }
  bool has(std::string_view kind) const {
    for (const Entry& e : entries_)
      if (e.kind == kind) return true;
    return false;
  }
  template <class T> T& add(std::string kind, T value = {}) {
    auto data = std::make_shared<T>(std::move(value));
    T& ref = *data;
    entries_.push_back({std::move(kind), std::type_index(typeid(T)), std::move(data)});
    return ref;
  }
  void clear() { entries_.clear(); }

 private:
  struct Entry {
    std::string kind;
    std::type_index type;
    std::shared_ptr<void> data;
  };
  std::vector<Entry> entries_;
};
ModuleComponents& moduleComponents(ObjectData& d);

// What a component's last check sees once every object of the scene exists.
struct ResolveContext {
  Scene& scene;
  uint32_t object;
  const Registry& behaviours;
  JsonPlace place;  // the component in its file
};

struct ComponentInfo {
  std::string name;
  std::string listName;  // also given as an array of them under this key ("colliders")
  std::vector<FieldInfo> fields;
  std::function<std::shared_ptr<void>()> create;  // a default instance
  std::function<void*(ObjectData&)> attach;      // a default instance on the object, to fill
  std::function<void*(ObjectData&)> locate;      // the object's instance, or null
  std::function<void(void*, const ResolveContext&)> resolve;

  const FieldInfo* field(std::string_view n) const {
    for (auto& f : fields)
      if (f.name == n) return &f;
    return nullptr;
  }
};

template <class T> class ComponentBuilder : public FieldListBuilder<ComponentBuilder<T>, T, T> {
 public:
  explicit ComponentBuilder(ComponentInfo& info)
      : FieldListBuilder<ComponentBuilder<T>, T, T>(info.fields), info_(info) {}
  // Checks and links that need the whole scene (a button's operation, a label's car).
  ComponentBuilder& resolve(std::function<void(T&, const ResolveContext&)> fn) {
    info_.resolve = [fn = std::move(fn)](void* c, const ResolveContext& ctx) { fn(*static_cast<T*>(c), ctx); };
    return *this;
  }

 private:
  ComponentInfo& info_;
};

class ComponentRegistry {
 public:
  // Holds the core's own components (registerCoreComponents); modules add theirs.
  ComponentRegistry();

  // A module's component, kept among the object's ModuleComponents.
  template <class T> ComponentBuilder<T> add(std::string name) {
    ComponentInfo& info = make<T>(name);
    info.attach = [name](ObjectData& d) -> void* { return &moduleComponents(d).add<T>(name); };
    info.locate = [](ObjectData& d) -> void* { return moduleComponents(d).get<T>(); };
    return ComponentBuilder<T>(info);
  }
  // A core component in its own member of ObjectData.
  template <class T, class D> ComponentBuilder<T> add(std::string name, std::optional<T> D::*slot) {
    ComponentInfo& info = make<T>(name);
    info.attach = [slot](ObjectData& d) -> void* { return &(static_cast<D&>(d).*slot).emplace(); };
    info.locate = [slot](ObjectData& d) -> void* {
      auto& o = static_cast<D&>(d).*slot;
      return o ? &*o : nullptr;
    };
    return ComponentBuilder<T>(info);
  }
  // A component an object may carry several of, singly under `name`, as an array under `listName`.
  template <class T, class D>
  ComponentBuilder<T> add(std::string name, std::string listName, std::vector<T> D::*slot) {
    ComponentInfo& info = make<T>(name);
    info.listName = listName;
    byName_[listName] = &info;
    info.attach = [slot](ObjectData& d) -> void* { return &(static_cast<D&>(d).*slot).emplace_back(); };
    info.locate = [](ObjectData&) -> void* { return nullptr; };
    return ComponentBuilder<T>(info);
  }

  // The schema a component key names, singly or as a list.
  const ComponentInfo* find(std::string_view key) const {
    auto it = byName_.find(key);
    return it == byName_.end() ? nullptr : it->second;
  }
  std::vector<const ComponentInfo*> all() const {
    std::vector<const ComponentInfo*> out;
    for (auto& k : kinds_) out.push_back(k.get());
    return out;
  }

 private:
  template <class T> ComponentInfo& make(const std::string& name) {
    auto info = std::make_unique<ComponentInfo>();
    info->name = name;
    info->create = [] { return std::make_shared<T>(); };
    ComponentInfo& ref = *info;
    kinds_.push_back(std::move(info));
    byName_[name] = &ref;
    return ref;
  }
  std::vector<std::unique_ptr<ComponentInfo>> kinds_;
  std::map<std::string, ComponentInfo*, std::less<>> byName_;
};

// Each field's default as a scene file would write it (defined beside the loader's reader).
nlohmann::json componentDefaults(const ComponentInfo& info);

// The core's components: bodies, colliders, wheels, renderers, cameras, lights, UI, car figures.
void registerCoreComponents(ComponentRegistry& registry);

}  // namespace pk::engine

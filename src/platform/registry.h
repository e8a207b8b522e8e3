#pragma once
// The behaviour registry: each class lists its scene-facing fields and its button
// operations once, under the names the scene files use. Engine components describe their
// fields with the same property lists (engine/core/schema.h).
//
//   void Menu::describe(ClassBuilder<Menu>& c) {
//     c.field("buttons", &Menu::buttons).field("click", &Menu::click).op("play", &Menu::play);
//   }
//   registry.add<Menu>("Menu");
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/assets.h"
#include "platform/behaviour.h"
#include "platform/math.h"
#include "platform/scene_object.h"

namespace pk {

enum class FieldKind {
  Object,       // SceneObject: a path to an object of the scene
  ObjectList,   // std::vector<SceneObject>
  Image,        // an object with a UI image
  Label,        // an object with a text label
  Wheel,        // an object with a wheel collider
  Clip,         // AudioClip by name
  MaterialRef,  // Material by name from the scene's material table
  TextureRef,   // Texture by name
  TextureList,  // std::vector<Texture>
  Int,          // int32_t
  Float,        // float
  Bool,         // bool
  ColorValue,   // Color as [r, g, b, a] or "#rrggbb[aa]"
  String,       // std::string
  Vec2Value,    // Vec2 as [x, y]
  Vec3Value,    // Vec3 as [x, y, z]
  Choice,       // an enum stored as int, named by its place in the field's choices
  IntList,      // std::vector<int>
  StringList,   // std::vector<std::string>
  FloatMap,     // std::map<std::string, float>: named numbers
  MaterialList, // the engine's materials by name from the scene's material table
};

std::string_view fieldKindName(FieldKind kind);

// One field of a property list: its name, its kind, where it lies in an instance and what
// values it takes. The default is whatever a default-constructed instance holds.
struct FieldInfo {
  std::string name;
  FieldKind kind = FieldKind::Int;
  // The member of that kind inside an instance (a Behaviour* for behaviours, else the owner).
  std::function<void*(void*)> address;
  double min = -std::numeric_limits<double>::infinity();  // Int, Float, IntList: accepted range
  double max = std::numeric_limits<double>::infinity();
  std::vector<std::string> choices;  // Choice: the names in enum order; String: allowed texts
  std::vector<std::string> sets;     // a shorthand: the value fills these fields instead
};

namespace detail {
template <class F, class = void> struct KindOf;
template <> struct KindOf<SceneObject> { static constexpr FieldKind value = FieldKind::Object; };
template <> struct KindOf<std::vector<SceneObject>> { static constexpr FieldKind value = FieldKind::ObjectList; };
template <> struct KindOf<Image> { static constexpr FieldKind value = FieldKind::Image; };
template <> struct KindOf<Label> { static constexpr FieldKind value = FieldKind::Label; };
template <> struct KindOf<WheelCollider> { static constexpr FieldKind value = FieldKind::Wheel; };
template <> struct KindOf<AudioClip> { static constexpr FieldKind value = FieldKind::Clip; };
template <> struct KindOf<Material> { static constexpr FieldKind value = FieldKind::MaterialRef; };
template <> struct KindOf<Texture> { static constexpr FieldKind value = FieldKind::TextureRef; };
template <> struct KindOf<std::vector<Texture>> { static constexpr FieldKind value = FieldKind::TextureList; };
template <> struct KindOf<int32_t> { static constexpr FieldKind value = FieldKind::Int; };
template <> struct KindOf<float> { static constexpr FieldKind value = FieldKind::Float; };
template <> struct KindOf<bool> { static constexpr FieldKind value = FieldKind::Bool; };
template <> struct KindOf<Color> { static constexpr FieldKind value = FieldKind::ColorValue; };
template <> struct KindOf<std::string> { static constexpr FieldKind value = FieldKind::String; };
template <> struct KindOf<Vec2> { static constexpr FieldKind value = FieldKind::Vec2Value; };
template <> struct KindOf<Vec3> { static constexpr FieldKind value = FieldKind::Vec3Value; };
template <> struct KindOf<std::vector<int>> { static constexpr FieldKind value = FieldKind::IntList; };
template <> struct KindOf<std::vector<std::string>> { static constexpr FieldKind value = FieldKind::StringList; };
template <> struct KindOf<std::map<std::string, float>> { static constexpr FieldKind value = FieldKind::FloatMap; };
template <class E> struct KindOf<E, std::enable_if_t<std::is_enum_v<E>>> {
  static_assert(sizeof(E) == sizeof(int), "a Choice is stored as an int");
  static constexpr FieldKind value = FieldKind::Choice;
};
}  // namespace detail

// Builds a property list for instances of T, reached from a pointer to Base (T itself for
// plain structs, Behaviour for behaviours). Range and choices apply to the field named last.
template <class Self, class T, class Base> class FieldListBuilder {
 public:
  explicit FieldListBuilder(std::vector<FieldInfo>& fields) : fields_(fields) {}

  template <class F, class Owner>
  Self& field(const char* name, F Owner::*member) {
    return fieldAs(detail::KindOf<F>::value, name, member);
  }
  // A member whose kind the platform cannot name (an engine type).
  template <class F, class Owner>
  Self& fieldAs(FieldKind kind, const char* name, F Owner::*member) {
    static_assert(std::is_base_of_v<Owner, T>);
    return add(name, kind, [member](void* base) -> void* {
      return &(static_cast<T*>(static_cast<Base*>(base))->*member);
    });
  }

  // One element of an array member under a name of its own (a row of numbered fields).
  template <class F, size_t N, class Owner>
  Self& field(const std::string& name, std::array<F, N> Owner::*member, size_t index) {
    static_assert(std::is_base_of_v<Owner, T>);
    if (index >= N) return self();
    return add(name, detail::KindOf<F>::value, [member, index](void* base) -> void* {
      return &(static_cast<T*>(static_cast<Base*>(base))->*member)[index];
    });
  }

  Self& range(double lo, double hi) {
    fields_.back().min = lo;
    fields_.back().max = hi;
    return self();
  }
  Self& oneOf(std::vector<std::string> names) {
    fields_.back().choices = std::move(names);
    return self();
  }
  // A key that fills several fields of one kind at once (an anchor for both corners).
  Self& shorthand(const char* name, std::vector<std::string> fields) {
    FieldKind kind = FieldKind::Int;
    for (const FieldInfo& t : fields_)
      if (!fields.empty() && t.name == fields.front()) kind = t.kind;
    add(name, kind, {});
    fields_.back().sets = std::move(fields);
    return self();
  }

 protected:
  Self& self() { return static_cast<Self&>(*this); }
  Self& add(std::string name, FieldKind kind, std::function<void*(void*)> address) {
    FieldInfo f;
    f.name = std::move(name);
    f.kind = kind;
    f.address = std::move(address);
    fields_.push_back(std::move(f));
    return self();
  }
  std::vector<FieldInfo>& fields_;
};

struct ClassInfo {
  std::string name;
  std::function<std::unique_ptr<Behaviour>()> create;
  std::vector<FieldInfo> fields;
  std::map<std::string, std::function<void(Behaviour&)>, std::less<>> operations;

  const FieldInfo* field(std::string_view n) const {
    for (auto& f : fields)
      if (f.name == n) return &f;
    return nullptr;
  }
};

template <class T> class ClassBuilder : public FieldListBuilder<ClassBuilder<T>, T, Behaviour> {
 public:
  explicit ClassBuilder(ClassInfo& info)
      : FieldListBuilder<ClassBuilder<T>, T, Behaviour>(info.fields), info_(info) {}

  template <class Owner>
  ClassBuilder& op(const char* name, void (Owner::*fn)()) {
    static_assert(std::is_base_of_v<Owner, T>);
    info_.operations[name] = [fn](Behaviour& b) { (static_cast<T&>(b).*fn)(); };
    return *this;
  }

 private:
  ClassInfo& info_;
};

// Where the game puts one level file's level in its scene: the car's start there, facing
// `heading` (degrees about y), and the look (assets/looks/<look>.json) it shows.
struct LevelPlace {
  Vec3 position;
  float heading = 0;
  int32_t number = 0;
  std::string look;
};

class Registry {
 public:
  // Registers T under a class name; T::describe(ClassBuilder<T>&) lists its fields and ops
  // when it has one.
  template <class T> ClassBuilder<T> add(std::string name) {
    auto info = std::make_unique<ClassInfo>();
    info->name = name;
    info->create = [] { return std::make_unique<T>(); };
    ClassInfo& ref = *info;
    classes_[std::move(name)] = std::move(info);
    ClassBuilder<T> builder(ref);
    if constexpr (requires(ClassBuilder<T>& b) { T::describe(b); }) T::describe(builder);
    return builder;
  }

  const ClassInfo* find(std::string_view name) const {
    auto it = classes_.find(name);
    return it == classes_.end() ? nullptr : it->second.get();
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (auto& [n, _] : classes_) out.push_back(n);
    return out;
  }

  // The game's levels by level file ("road/45"): the one place a level's start is written.
  void placeLevel(std::string file, LevelPlace place) { levels_[std::move(file)] = std::move(place); }
  const LevelPlace* level(std::string_view file) const {
    auto it = levels_.find(file);
    return it == levels_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>> classes_;
  std::map<std::string, LevelPlace, std::less<>> levels_;
};

// Registers every behaviour of the game (src/game/register.cpp).
void registerGameBehaviours(Registry& registry);

}  // namespace pk

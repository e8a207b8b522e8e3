/*
 * Turns a field's kind into short wording for people, describing the value's form rather than the
 * C++ type.
 */
#include "platform/registry.h"

namespace pk {

// The views point at string literals, so callers may keep them without copying. The switch has no
// default, which lets compilers warn when a new kind lacks a case.
std::string_view fieldKindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::Object: return "object";
    case FieldKind::ObjectList: return "object list";
    case FieldKind::Image: return "image";
    case FieldKind::Label: return "label";
    case FieldKind::Wheel: return "wheel collider";
    case FieldKind::Clip: return "audio clip";
    case FieldKind::MaterialRef: return "material";
    case FieldKind::TextureRef: return "texture";
    case FieldKind::TextureList: return "texture list";
    case FieldKind::Int: return "integer";
    case FieldKind::Float: return "number";
    case FieldKind::Bool: return "boolean";
    case FieldKind::ColorValue: return "colour";
    case FieldKind::String: return "string";
    case FieldKind::Vec2Value: return "[x, y]";
    case FieldKind::Vec3Value: return "[x, y, z]";
    case FieldKind::Choice: return "choice";
    case FieldKind::IntList: return "integer list";
    case FieldKind::StringList: return "string list";
    case FieldKind::FloatMap: return "named numbers";
    case FieldKind::MaterialList: return "material list";
  }
  // Reached only by a value outside the enumerators, such as a cast integer.
  return "?";
}

}  // namespace pk

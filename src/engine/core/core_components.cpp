// The core's component schemas: what the physics, render, UI and audio backends read from
// ObjectData's own members.
#include <cmath>
#include <cstdio>

#include "engine/core/scene.h"
#include "engine/core/schema.h"

namespace pk::engine {

namespace {

// A figure as the garage shows it: whole numbers plain, others to one decimal.
std::string figure(float v) {
  char buf[32];
  // 220 shows as "220" and 4.56 as "4.6". Figures read through the schema stay within 1e9, so the
  // buffer has room to spare.
  std::snprintf(buf, sizeof buf, v == std::floor(v) ? "%.0f" : "%.1f", double(v));
  return buf;
}

// Finds which behaviour a click will run and stores its object and slot in the button. Failed
// lookups go to fail, and the lines after them use the results unchecked, so this relies on fail
// not returning.
void bindButton(ButtonData& b, const ResolveContext& ctx) {
  // A button may have no binding: targetBehaviour then keeps its default of -1.
  if (b.binding.empty()) return;
  JsonPlace at = ctx.place.at("onClick");
  size_t dot = b.binding.find('.');
  if (dot == std::string::npos) at.fail("a binding is \"Class.operation\"");
  // Splits at the first dot, so "A.b.c" means class "A" and operation "b.c".
  std::string cls = b.binding.substr(0, dot), op = b.binding.substr(dot + 1);
  const ClassInfo* info = ctx.behaviours.find(cls);
  if (!info) at.fail("unknown class \"" + cls + "\"");
  if (!info->operations.count(op)) at.fail("class \"" + cls + "\" has no operation \"" + op + "\"");
  // The first match in hierarchy order wins when several objects carry the class, so reordering
  // the scene can change the target.
  for (uint32_t o : ctx.scene.hierarchyOrder()) {
    auto& slots = ctx.scene.data(o).behaviours;
    for (size_t s = 0; s < slots.size(); ++s)
      if (slots[s].info == info) {
        b.targetObject = o;
        b.targetBehaviour = int(s);
        return;
      }
  }
  at.fail("no behaviour of class \"" + cls + "\" in this scene");
}

// Writes one figure of another object's car into this object's label. It is copied as text, so a
// later change to the carInfo does not show by itself.
void showCarStat(CarStatData& stat, const ResolveContext& ctx) {
  ObjectData& d = ctx.scene.data(ctx.object);
  if (!d.label) ctx.place.fail("a carStat needs a label on its object");
  SceneObject car = ctx.scene.findPath(stat.car, false);
  if (!car) ctx.place.at("car").fail("no object at path \"" + stat.car + "\"");
  const CarInfoData* info = moduleComponents(ctx.scene.data(car.index())).get<CarInfoData>();
  if (!info) ctx.place.at("car").fail("\"" + stat.car + "\" has no carInfo");
  using S = CarStatData::Stat;
  // The last branch takes whatever is not named above it, so a new Stat without its own line would
  // show handling.
  std::string text = stat.stat == S::Title          ? info->title
                     : stat.stat == S::TopSpeed     ? figure(info->topSpeed)
                     : stat.stat == S::Acceleration ? figure(info->acceleration)
                                                    : figure(info->handling);
  std::string& shown = d.label->text;
  size_t at = shown.find("{}");
  // With a figure of 220, "Speed {}" becomes "Speed 220", while a label without "{}" is replaced
  // whole. Just the first "{}" is filled, and it is used up: a second run on "Speed 220" would
  // overwrite the entire text.
  shown = at == std::string::npos ? text : shown.substr(0, at) + text + shown.substr(at + 2);
}

}  // namespace

ComponentRegistry::ComponentRegistry() { registerCoreComponents(*this); }

// Ties scene-file keys to members. A key is part of the file format and may differ from the
// member's name, as "static" does from isStatic; members left out, such as a body's velocity, are
// not read through this schema.
void registerCoreComponents(ComponentRegistry& r) {
  // Serves as no practical upper limit: a range from 0 to kBig is there to refuse negative
  // numbers.
  constexpr double kBig = 1e9;
  r.add("audioSource", &ObjectData::audioSource)
      .field("volume", &AudioSourceData::volume).range(0, 4)
      .field("spatial", &AudioSourceData::spatial);
  r.add("rigidBody", &ObjectData::rigidBody)
      .field("mass", &RigidBodyData::mass).range(0, kBig)
      .field("static", &RigidBodyData::isStatic)
      .field("kinematic", &RigidBodyData::kinematic)
      .field("drag", &RigidBodyData::drag).range(0, kBig)
      .field("angularDrag", &RigidBodyData::angularDrag).range(0, kBig)
      .field("centerOfMass", &RigidBodyData::centerOfMass);
  // The shape names follow the order of ColliderShape; keep the two lists in step.
  r.add("collider", "colliders", &ObjectData::colliders)
      .field("shape", &ColliderData::shape).oneOf({"box", "sphere", "capsule", "mesh"})
      .field("center", &ColliderData::center)
      .field("size", &ColliderData::size)
      .field("radius", &ColliderData::radius).range(0, kBig)
      .field("height", &ColliderData::height).range(0, kBig)
      .field("mesh", &ColliderData::mesh)
      .field("trigger", &ColliderData::trigger);
  // Readings, steerAngle and torques are left out because they are set while driving. A radius
  // from 0.01 keeps out a wheel of no size.
  r.add("wheelCollider", &ObjectData::wheelCollider)
      .field("radius", &WheelColliderData::radius).range(0.01, 10)
      .field("suspensionDistance", &WheelColliderData::suspensionDistance).range(0, 10)
      .field("spring", &WheelColliderData::spring).range(0, kBig)
      .field("damper", &WheelColliderData::damper).range(0, kBig)
      .field("grip", &WheelColliderData::grip).range(0.2, 2)  // a tyre's, on the road
      .field("center", &WheelColliderData::center)
      .field("steers", &WheelColliderData::steers)
      .field("drives", &WheelColliderData::drives);
  r.add("renderer", &ObjectData::renderer)
      .field("mesh", &RendererData::mesh)
      .field("params", &RendererData::params)
      .fieldAs(FieldKind::MaterialList, "materials", &RendererData::materials)
      .field("castShadows", &RendererData::castShadows)
      .field("enabled", &RendererData::enabled);
  r.add("camera", &ObjectData::camera)
      .field("fov", &CameraData::fov).range(1, 179)
      .field("near", &CameraData::nearPlane).range(0, kBig)
      .field("far", &CameraData::farPlane).range(0, kBig);
  r.add("light", &ObjectData::light)
      .field("color", &LightData::color)
      .field("intensity", &LightData::intensity).range(0, 100)
      .field("ambient", &LightData::ambient).range(0, 100);
  // "anchor" sets both anchors to one point; their span is then zero and size alone gives the
  // rectangle's extent.
  r.add("rect", &ObjectData::rect)
      .field("anchorMin", &RectData::anchorMin)
      .field("anchorMax", &RectData::anchorMax)
      .shorthand("anchor", {"anchorMin", "anchorMax"})
      .field("pivot", &RectData::pivot)
      .field("pos", &RectData::pos)
      .field("size", &RectData::size);
  r.add("image", &ObjectData::image)
      .field("color", &ImageData::color)
      .field("texture", &ImageData::texture)
      .field("fill", &ImageData::fill).range(0, 1)
      .field("fillMethod", &ImageData::fillMethod).oneOf({"none", "horizontal", "vertical", "radial"})
      .field("enabled", &ImageData::enabled)
      .field("raycastTarget", &ImageData::raycastTarget)
      .field("cornerRadius", &ImageData::cornerRadius).range(0, kBig)
      .field("shape", &ImageData::shape);
  r.add("label", &ObjectData::label)
      .field("text", &LabelData::text)
      .field("size", &LabelData::size).range(0, kBig)
      .field("color", &LabelData::color)
      .field("align", &LabelData::align).oneOf({"left", "center", "right"})
      .field("enabled", &LabelData::enabled)
      .field("raycastTarget", &LabelData::raycastTarget);
  r.add("button", &ObjectData::button)
      .field("onClick", &ButtonData::binding)
      .field("interactable", &ButtonData::interactable)
      .field("defaultFocus", &ButtonData::defaultFocus)
      .resolve(bindButton);
  r.add("canvas", &ObjectData::canvas).field("sortOrder", &CanvasData::sortOrder);
  // No ObjectData member is named here, so this kind is kept with the module components, where
  // showCarStat looks it up.
  r.add<CarInfoData>("carInfo")
      .field("title", &CarInfoData::title)
      .field("topSpeed", &CarInfoData::topSpeed).range(0, kBig)
      .field("acceleration", &CarInfoData::acceleration).range(0, kBig)
      .field("handling", &CarInfoData::handling).range(0, kBig);
  r.add<CarStatData>("carStat")
      .field("car", &CarStatData::car)
      .field("stat", &CarStatData::stat).oneOf({"title", "topSpeed", "acceleration", "handling"})
      .resolve(showCarStat);
}

}  // namespace pk::engine

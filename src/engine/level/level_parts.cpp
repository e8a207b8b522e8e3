/*
 * Turns requests for level pieces into scene objects written as JSON. Each piece starts in
 * placed(), gets its components in box(), standing() or plane(), and is appended to children;
 * arrow() and the tyre in spinner() append their own. Those three return a reference to the
 * element just added, which the named pieces use to adjust it or hang child parts on it. The
 * reference points into a growing array, so finish with it before the next piece is appended.
 */
#include "engine/level/level_parts.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/level/level_builder.h"

namespace pk::engine::level {

using nlohmann::json;

namespace {

// Layer and euler are written only when they are not zero, so an unturned piece has no euler key.
// Yaw is the middle angle, a turn about the upright axis.
json placed(const std::string& name, P2 at, float y, float yaw, int layer) {
  json o = {{"name", name}};
  if (layer) o["layer"] = layer;
  o["position"] = LevelParts::r3(at.x, y, at.z);
  if (yaw != 0) o["euler"] = {0, LevelParts::round3(yaw), 0};
  return o;
}

// The centre is relative to the object, so cy lifts the box above the object's own origin.
json solidBox(float cy, float sx, float sy, float sz) {
  return {{"shape", "box"}, {"center", LevelParts::r3(0, cy, 0)}, {"size", LevelParts::r3(sx, sy, sz)}};
}

}  // namespace

json LevelParts::r3(float x, float y, float z) { return {round3(x), round3(y), round3(z)}; }

// The map starts a new base at zero and the increment comes first, so cones become cone1, cone2
// while bollards count from bollard1.
std::string LevelParts::name(const std::string& base) {
  // Counted per base as they are given: a scan of the children for each would make a level of
  // many cones quadratic.
  return base + std::to_string(++named_[base]);
}

json& LevelParts::box(const std::string& nm, P2 at, float y, float sx, float sy, float sz,
                      const std::string& material, float yaw, int layer, bool solid) {
  // A box that is not solid drops the layer it was given, along with its body and collider.
  json o = placed(nm, at, y, yaw, solid ? layer : 0);
  o["components"]["renderer"] = {{"mesh", "box"},
                                 {"params", {{"x", round3(sx)}, {"y", round3(sy)}, {"z", round3(sz)}}},
                                 {"materials", {material}}};
  if (solid) {
    o["components"]["rigidBody"] = {{"static", true}};
    // No centre is given: the collider shares the box mesh's middle, which is why callers pass y
    // as the centre height.
    o["components"]["collider"] = {{"shape", "box"}, {"size", r3(sx, sy, sz)}};
  }
  children.push_back(std::move(o));
  return children.back();
}

json& LevelParts::standing(const std::string& nm, P2 at, const std::string& mesh,
                           const json& params, float sx, float sy, float sz,
                           const std::string& material, float yaw) {
  json o = placed(nm, at, kGround, yaw, 8);
  o["components"]["renderer"] = {{"mesh", mesh}, {"params", params}, {"materials", {material}}};
  o["components"]["rigidBody"] = {{"static", true}};
  // The object sits at ground level, so its collider is raised by half its height. A cone 0.7 high
  // gets a centre at 0.35 and a box from 0 to 0.7 above the ground.
  o["components"]["collider"] = solidBox(sy / 2, sx, sy, sz);
  children.push_back(std::move(o));
  return children.back();
}

json& LevelParts::plane(const std::string& nm, P2 at, float lift, float width, float length,
                        const std::string& material, float yaw) {
  json o = placed(nm, at, kGround + lift, yaw, 0);
  // There is no body or collider here, so a plane can never stop a car.
  o["components"]["renderer"] = {{"mesh", "plane"},
                                 {"params", {{"width", round3(width)}, {"length", round3(length)}}},
                                 {"materials", {material}},
                                 {"castShadows", false}};
  children.push_back(std::move(o));
  return children.back();
}

void LevelParts::cone(P2 at) {
  // The collider is 0.4 across, slightly inside the cone's 0.44 wide foot.
  standing(name("cone"), at, "cone", {{"radius", 0.22}, {"height", 0.7}}, 0.4f, 0.7f, 0.4f, "cone");
}

void LevelParts::bollard(P2 at) {
  // The cylinder is centred on its object: lift it onto the ground.
  json& o = standing(name("bollard"), at, "cylinder", {{"radius", 0.15}, {"height", 1.0}}, 0.3f,
                     1.0f, 0.3f, "bollard");
  o["position"][1] = round3(kGround + 0.5f);
  // standing() had raised the collider by 0.5 for an object on the ground. With the object itself
  // lifted, that offset must go, or the box would float half a metre too high.
  o["components"]["collider"]["center"] = r3(0, 0, 0);
}

void LevelParts::pillar(P2 at, float height) {
  // The band added below is centred 0.55 up and 0.7 tall, so it covers 0.2 to 0.9 above the
  // ground. At 0.84 against the pillar's 0.8 it stands 0.02 proud on each side and isn't hidden
  // inside.
  json& o = standing(name("pillar"), at, "pillar", {{"width", 0.8}, {"height", height}}, 0.8f,
                     height, 0.8f, "pillar");
  // A painted band at bumper height, so a pillar close to the path is seen in time.
  o["children"] = {{{"name", "band"}, {"position", r3(0, 0.55f, 0)},
                    {"components", {{"renderer", {{"mesh", "box"},
                                                  {"params", {{"x", 0.84}, {"y", 0.7}, {"z", 0.84}}},
                                                  {"materials", {"hazard"}}}}}}}};
}

// The length is the collider's x size, so at yaw 0 a barrier runs across the level's z axis, not
// along it.
void LevelParts::barrier(P2 at, float yaw, float length) {
  standing(name("barrier"), at, "barrier", {{"length", length}, {"height", 1.0}, {"thickness", 0.4}},
           length, 1.0f, 0.4f, "barrier", yaw);
}

void LevelParts::jersey(P2 at, float yaw, float length) {
  standing(name("jerseyBarrier"), at, "barrier",
           {{"length", length}, {"height", 0.8}, {"thickness", 0.6}}, length, 0.8f, 0.6f,
           "concreteBarrier", yaw);
}

void LevelParts::wall(P2 at, float yaw, float length, float height, float thickness,
                      const std::string& material) {
  // The box mesh is centred on its object, so half the height is added to rest the wall on the
  // ground.
  json& o = box(name("wall"), at, kGround + height / 2, length, height, thickness, material, yaw);
  o["components"]["renderer"]["castShadows"] = false;
}

void LevelParts::parkedCar(P2 at, float yaw, const std::string& paint) {
  // Saloons, hatches and SUVs by turns of the paint, standing on their own wheels.
  static const int kStyles[] = {2, 1, 5};
  // The paint's last digit picks the style: '1' gives 2, '2' gives 1, '3' gives 5, and '4' starts
  // again. Adding 3 keeps '0' from going negative, and an empty name takes the first style.
  int style = kStyles[size_t(paint.empty() ? 0 : (paint.back() - '1' + 3) % 3)];
  json& o = standing(name("parkedCar"), at, "carBody",
                     {{"length", 4.3}, {"width", 1.8}, {"height", 1.45}, {"style", style}, {"wheels", 1},
                      {"wheelRadius", 0.34}, {"wheelBase", 2.7}},
                     1.8f, 1.4f, 4.3f, paint, yaw);
  // Replaces the single material set by standing() with two, the paint first and the glass second.
  o["components"]["renderer"]["materials"] = {paint, "carGlass"};
  // A 1.4 high box centred at 0.75 reaches from 0.05 to 1.45, clear of the ground and level with
  // the car's height.
  o["components"]["collider"]["center"] = r3(0, 0.75f, 0);
}

void LevelParts::tree(P2 at, float size) {
  // A trunk this thin shows no more sides than twelve, a pole no more than eight.
  json& o = standing(name("tree"), at, "cylinder", {{"radius", 0.2 * size}, {"height", 2.4 * size}, {"segments", 12}},
                     0.4f * size, 2.4f * size, 0.4f * size, "bark");
  // The trunk is centred on its object, so it is lifted by half of its 2.4 * size height, and the
  // collider offset is cleared to match.
  o["position"][1] = round3(kGround + 1.2f * size);
  o["components"]["collider"]["center"] = r3(0, 0, 0);
  // Measured from the trunk's middle. At size 1 the crown's centre is 3.1 above the ground and its
  // radius 1.7, so it hides the trunk's top at 2.4. It has no collider; only the trunk stops a
  // car.
  o["children"] = {{{"name", "crown"}, {"position", r3(0, 1.9f * size, 0)},
                    {"components", {{"renderer", {{"mesh", "sphere"},
                                                  {"params", {{"radius", 1.7 * size}, {"segments", 12}}},
                                                  {"materials", {"leaves"}}}}}}}};
}

void LevelParts::lamp(P2 at, float yaw) {
  // A pole with its lamp head reaching out along the lamp's +z.
  json& o = standing(name("lamp"), at, "cylinder", {{"radius", 0.09}, {"height", 6.0}, {"segments", 8}}, 0.25f, 6.0f,
                     0.25f, "pole", yaw);
  o["position"][1] = round3(kGround + 3.0f);
  o["components"]["collider"]["center"] = r3(0, 0, 0);
  auto part = [](const char* nm, float y, float z, float sx, float sy, float sz, const char* m) {
    return json{{"name", nm}, {"position", r3(0, y, z)},
                {"components", {{"renderer", {{"mesh", "box"},
                                              {"params", {{"x", sx}, {"y", sy}, {"z", sz}}},
                                              {"materials", {m}}, {"castShadows", false}}}}}};
  };
  // Heights count from the pole's middle, 3 m up: the arm is 5.9 above the ground and the head
  // 5.8. The head spans z 1.15 to 1.95, overlapping the arm's end at 1.65.
  o["children"] = {part("arm", 2.9f, 0.8f, 0.1f, 0.1f, 1.7f, "pole"),
                   part("head", 2.8f, 1.55f, 0.45f, 0.14f, 0.8f, "lampGlow")};
}

void LevelParts::building(P2 at, float width, float depth, float height, const std::string& material,
                          float yaw) {
  json& o = box(name("building"), at, kGround + height / 2, width, height, depth, material, yaw);
  // A dark band of windows on each floor and a flat roof edge.
  // Within the builder's bound, so the floors are few and the count fits an int.
  int floors = std::max(1, int(std::min(height, LevelBuilder::kMaxBuildingHeight) / 3.2f));
  // Bands are measured from the building's foot, at -height / 2. A height of 10 gives 3 floors,
  // with bands centred 1.9, 5.1 and 8.3 above the ground. The extra 0.04 in width and depth brings
  // them 0.02 out of each face.
  for (int f = 0; f < floors; ++f)
    o["children"].push_back(
        {{"name", "windows" + std::to_string(f + 1)},
         {"position", r3(0, -height / 2 + 1.9f + 3.2f * f, 0)},
         {"components", {{"renderer", {{"mesh", "box"},
                                       {"params", {{"x", round3(width + 0.04f)}, {"y", 1.2},
                                                   {"z", round3(depth + 0.04f)}}},
                                       {"materials", {"windows"}}, {"castShadows", false}}}}}});
}

void LevelParts::spinner(P2 at) {
  // A tyre on a post that turns slowly.
  standing(name("signPost"), at, "pillar", {{"width", 0.2}, {"height", 2.5}}, 0.2f, 2.5f, 0.2f, "pole");
  // The tyre hangs from an object of its own beside the post, with no collider. The behaviour
  // finds it by the path "./tyre", so the child's name and that path must change together.
  json spin = {{"name", name("spinner")}, {"position", r3(at.x, kGround + 2.9f, at.z)},
               {"behaviours", {{{"class", "watertire"}, {"fields", {{"body", "./tyre"}, {"speed", 90}}}}}},
               {"children", {{{"name", "tyre"}, {"euler", {0, 0, 90}},
                              {"components", {{"renderer", {{"mesh", "wheel"},
                                                            {"params", {{"radius", 0.6}, {"width", 0.35}}},
                                                            {"materials", {"tyre"}}}}}}}}}};
  children.push_back(std::move(spin));
}

// The collider takes its sizes as width, height, length, and is as tall at the low end as at the
// high one.
void LevelParts::ramp(P2 at, float yaw, float width, float length, float height) {
  // Rises along +z, centred on its object; the collider is the box around it.
  standing(name("ramp"), at, "ramp",
                     {{"width", width}, {"length", length}, {"height", height}}, width, height,
                     length, "rampConcrete", yaw);
}

void LevelParts::ceilingLamp(P2 at, float height) {
  // Being 0.08 thick, the lamp spans 0.10 to 0.02 below the given height. It isn't solid, so it
  // gets no layer or collider.
  json& o = box(name("ceilingLamp"), at, kGround + height - 0.06f, 0.5f, 0.08f, 2.4f, "lampGlow", 0,
                0, false);
  o["components"]["renderer"]["castShadows"] = false;
}

void LevelParts::arrow(P2 at, float yaw) {
  // A shaft and a head stepped to a point, flat on the road in the lane markings' paint.
  auto flat = [](const std::string& nm, float z, float width, float length) {
    return json{{"name", nm}, {"position", r3(0, 0, z)},
                {"components", {{"renderer", {{"mesh", "plane"}, {"params", {{"width", round3(width)}, {"length", round3(length)}}},
                                              {"materials", {"paintWhite"}}, {"castShadows", false}}}}}};
  };
  // Lifted 0.014 so that the paint doesn't lie in the same plane as the ground.
  json o = placed(name("arrow"), at, kGround + 0.014f, yaw, 0);
  // The shaft covers z -2.5 to 1.0. json::array keeps this single element a list that the head
  // strips can be pushed onto.
  o["children"] = json::array({flat("shaft", -0.75f, 0.3f, 3.5f)});
  // Strips are centred at 1.2, 1.5, 1.8 and 2.1 and narrow from 1.4 to 0.35, which makes the point
  // face +z.
  for (int k = 0; k < 4; ++k)
    o["children"].push_back(flat("head" + std::to_string(k + 1), 1.2f + 0.3f * float(k), 1.4f - 0.35f * float(k), 0.3f));
  children.push_back(std::move(o));
}

void LevelParts::pavement(P2 at, float yaw, float width, float length) {
  // The paving shows 0.15 m high; its collider stands as high as a kerb's, so a car meets it
  // with its body, not only its wheels.
  json& o = box(name("pavement"), at, kGround + 0.3f, width, 0.6f, length, "pavement", yaw);
  o["components"]["renderer"]["params"]["y"] = 0.15;
  o["position"][1] = round3(kGround + 0.075f);
  // The object now sits at the middle of the thin slab, 0.075 up. Adding 0.225 puts the collider's
  // centre back at 0.3, so it still covers 0 to 0.6.
  o["components"]["collider"]["center"] = r3(0, 0.225f, 0);
  o["components"]["renderer"]["castShadows"] = false;
  auto edge = [](const char* nm, float x, float z, float sx, float sz) {
    return json{{"name", nm}, {"position", r3(x, 0.03f, z)},
                {"components", {{"renderer", {{"mesh", "box"}, {"params", {{"x", round3(sx)}, {"y", 0.21}, {"z", round3(sz)}}},
                                              {"materials", {"kerb"}}, {"castShadows", false}}}}}};
  };
  // Half a kerb's 0.3 width is taken off, so the outer faces are flush with the block: a width of
  // 3 puts the side kerbs at 1.35, covering 1.2 to 1.5.
  float hw = width / 2 - 0.15f, hl = length / 2 - 0.15f;
  o["children"] = json::array({edge("kerbLeft", -hw, 0, 0.3f, length), edge("kerbRight", hw, 0, 0.3f, length),
                               edge("kerbBack", 0, -hl, width, 0.3f), edge("kerbFront", 0, hl, width, 0.3f)});
}

}  // namespace pk::engine::level

#include "engine/level/level_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <optional>

#include "engine/core/json_reader.h"
#include "engine/level/bay.h"
#include "engine/level/deck.h"
#include "engine/level/level_parts.h"

namespace pk::engine::level {

using nlohmann::json;

namespace {

constexpr float kBasementHeight = 4.2f;  // floor to ceiling

std::string metres(float v) {
  char b[16];
  std::snprintf(b, sizeof b, "%.2f", double(v));
  return b;
}

using Ctx = JsonPlace;
constexpr auto* keys = &onlyKeys;
constexpr auto* str = &text;

float num(const json& j, const Ctx& c) {
  float v = number(j, c);
  // Far past any level, a number would overflow as it is scaled and rounded into the scene.
  if (std::fabs(v) > LevelBuilder::kMaxNumber)
    c.fail("number out of range (at most " + std::to_string(int(LevelBuilder::kMaxNumber)) + " either way)");
  return v;
}
float num(const json& j, const char* key, float fallback, const Ctx& c) {
  return j.contains(key) ? num(j[key], c.at(key)) : fallback;
}
float positive(const json& j, const char* key, float fallback, const Ctx& c) {
  float v = num(j, key, fallback, c);
  if (!(v > 0)) c.at(key).fail("expected a number above 0");
  return v;
}
P2 p2(const json& j, const Ctx& c) {
  if (!j.is_array() || j.size() != 2) c.fail("expected [x, z]");
  return {num(j[0], c.at(0)), num(j[1], c.at(1))};
}
P2 at(const json& j, const Ctx& c) {
  if (!j.contains("at")) c.fail("needs \"at\": [x, z]");
  return p2(j["at"], c.at("at"));
}
const json& list(const json& doc, const char* key, const Ctx& c) {
  static const json empty = json::array();
  if (!doc.contains(key)) return empty;
  if (!doc[key].is_array()) c.at(key).fail("expected an array");
  return doc[key];
}
std::string oneOf(const json& j, const Ctx& c, std::initializer_list<const char*> names) {
  std::string s = str(j, c), all;
  for (const char* n : names) {
    if (s == n) return s;
    all += (all.empty() ? "" : ", ") + std::string(n);
  }
  c.fail("expected one of " + all);
}

struct Area {
  float left = -15, back = -8, right = 15, front = 40;
  float midX() const { return (left + right) / 2; }
  float midZ() const { return (back + front) / 2; }
  float width() const { return right - left; }
  float length() const { return front - back; }
};

// A street's road between its kerbs, where the lanes are painted (the area's width unless a
// level narrows it, its side streets beside it), and the traffic's heading on a one-way street.
struct Carriageway {
  float left = 0, right = 0;
  std::optional<float> oneWay;
};

// A level as it is being built: its parts and what it is.
struct Site {
  std::string theme;
  Area area;
  Level def;
  int variant = 0;  // from where the level lies, so neighbouring levels differ in their scenery
  LevelParts parts;
  size_t objects = 0, countedUpTo = 0;  // objects built so far, in parts.children[0, countedUpTo)
};

size_t objectsIn(const json& o) {
  size_t n = 1;
  if (o.contains("children"))
    for (const json& ch : o["children"]) n += objectsIn(ch);
  return n;
}

// Counts what was built since the last call, so a level too large stops early.
void counted(Site& lv, const Ctx& c) {
  for (; lv.countedUpTo < lv.parts.children.size(); ++lv.countedUpTo)
    lv.objects += objectsIn(lv.parts.children[lv.countedUpTo]);
  if (lv.objects > LevelBuilder::kMaxObjects)
    c.fail("more than " + std::to_string(LevelBuilder::kMaxObjects) + " objects in one level");
}

// Along a line from a to b, every `step` metres (ends excluded by `margin`).
template <class F> void along(P2 a, P2 b, float step, float margin, F&& f) {
  float dx = b.x - a.x, dz = b.z - a.z, len = std::hypot(dx, dz);
  for (float t = margin; t <= len - margin + 1e-3f; t += step) f(P2{a.x + dx * t / len, a.z + dz * t / len});
}

// ---- the theme's own surroundings: ground, enclosure, markings, lights, scenery --------

void ground(Site& lv, const char* floor, const char* around, float margin) {
  Area a = lv.area;
  json& g = lv.parts.box("ground", {a.midX(), a.midZ()}, kGround - 0.25f, a.width() + 2 * margin, 0.5f,
                         a.length() + 2 * margin, floor, 0, 0);
  g["components"]["renderer"]["castShadows"] = false;
  json& s = lv.parts.plane("surroundings", {a.midX(), a.midZ()}, -0.12f, 400, 400, around);
  // Open where the ground lies over it.
  s["components"]["renderer"]["params"]["holeWidth"] = LevelParts::round3(a.width() + 2 * margin);
  s["components"]["renderer"]["params"]["holeLength"] = LevelParts::round3(a.length() + 2 * margin);
}

// The four sides of the area, each a run of one wall, so no gap lets a car out.
void enclose(Site& lv, float height, float thickness, const char* material) {
  Area a = lv.area;
  float t = thickness / 2;
  lv.parts.wall({a.left - t, a.midZ()}, 90, a.length() + 2 * thickness, height, thickness, material);
  lv.parts.wall({a.right + t, a.midZ()}, 90, a.length() + 2 * thickness, height, thickness, material);
  lv.parts.wall({a.midX(), a.back - t}, 0, a.width(), height, thickness, material);
  lv.parts.wall({a.midX(), a.front + t}, 0, a.width(), height, thickness, material);
}

void line(Site& lv, P2 a, P2 b, float width, const char* material) {
  float len = std::hypot(b.x - a.x, b.z - a.z);
  float yaw = std::atan2(b.x - a.x, b.z - a.z) * 180.0f / 3.14159265f;
  lv.parts.plane(lv.parts.name("line"), {(a.x + b.x) / 2, (a.z + b.z) / 2}, 0.012f, width, len, material, yaw);
}

// A kerb stands higher than it looks, so a car touches it with its body, not only its wheels.
void kerb(Site& lv, P2 at, float yaw, float length) {
  json& k = lv.parts.box(lv.parts.name("kerb"), at, kGround + 0.3f, 0.3f, 0.6f, length, "kerb", yaw);
  k["components"]["renderer"]["params"]["y"] = 0.3;
  k["components"]["renderer"]["castShadows"] = false;
  k["position"][1] = kGround + 0.15f;
  k["components"]["collider"]["center"] = LevelParts::r3(0, 0.15f, 0);
}

void yard(Site& lv) {
  Area a = lv.area;
  ground(lv, "yardFloor", "grass", 3.0f);
  enclose(lv, 1.1f, 0.2f, "fence");
  for (float x : {a.left + 0.15f, a.right - 0.15f}) kerb(lv, {x, a.midZ()}, 0, a.length());
  // Painted edge of the yard and the school's practice lane up the middle.
  float in = 0.8f;
  line(lv, {a.left + in, a.back + in}, {a.left + in, a.front - in}, 0.15f, "paintWhite");
  line(lv, {a.right - in, a.back + in}, {a.right - in, a.front - in}, 0.15f, "paintWhite");
  line(lv, {a.left + in, a.front - in}, {a.right - in, a.front - in}, 0.15f, "paintWhite");
  for (float z = a.back + 3; z < a.front - 3; z += 4)
    line(lv, {a.midX(), z}, {a.midX(), z + 1.8f}, 0.12f, "paintYellow");
  // Trees behind the fence and the school's office at the back.
  along({a.left - 3.5f, a.back}, {a.left - 3.5f, a.front}, 9, 2, [&](P2 p) { lv.parts.tree(p, 1.1f); });
  along({a.right + 3.5f, a.back}, {a.right + 3.5f, a.front}, 9, 6, [&](P2 p) { lv.parts.tree(p, 1.0f); });
  float office = float(lv.variant % 3) * 6 - 6;
  lv.parts.building({a.midX() + office, a.back - 7}, 14, 6, 3.5f + float(lv.variant % 2) * 3.2f,
                    lv.variant % 2 ? "brick" : "plaster", 0);
}

void basement(Site& lv, const json* lights, const Ctx& c) {
  Area a = lv.area;
  float h = kBasementHeight;
  ground(lv, "basementFloor", "basementFloor", 0.6f);
  enclose(lv, h, 0.6f, "basementWall");
  // The ceiling faces down over the whole floor and the walls; it casts no shadow, so the
  // dim overhead light stands in for the lamps.
  json& ceiling = lv.parts.plane("ceiling", {a.midX(), a.midZ()}, h, a.width() + 2, a.length() + 2, "ceiling");
  ceiling["euler"] = {180, 0, 0};
  // Hazard paint along the foot of the walls and rows of painted bays along both sides.
  for (float x : {a.left + 0.02f, a.right - 0.02f})
    lv.parts.box(lv.parts.name("kickPlate"), {x, a.midZ()}, kGround + 0.15f, 0.04f, 0.3f, a.length(),
                 "hazard", 0, 0, false);
  for (float x : {a.left, a.right}) {
    float dir = x < a.midX() ? 1.0f : -1.0f;
    for (float z = a.back + 1; z <= a.front - 1; z += 2.8f)
      line(lv, {x, z}, {x + dir * 5.0f, z}, 0.12f, "paintWhite");
  }
  // The ramp to the level above, closed off: it rises towards the back wall in a corner.
  lv.parts.ramp({a.left + 2.2f, a.back + 4.3f}, 180, 4, 8, 1.4f);
  if (lights) {
    for (size_t n = 0; n < lights->size(); ++n) lv.parts.ceilingLamp(p2((*lights)[n], c.at(n)), h);
  } else {
    for (float x = a.left + 4; x < a.right - 2; x += 7)
      for (float z = a.back + 4; z < a.front - 2; z += 8) lv.parts.ceilingLamp({x, z}, h);
  }
}

// The carriageway's paint from kerb to kerb: bays marked along both kerbs and four lanes,
// split by a yellow centre line, or on a one-way street by white lines with arrows in the
// two middle lanes pointing the traffic's way.
void laneMarkings(Site& lv, const Carriageway& road) {
  Area a = lv.area;
  float mid = (road.left + road.right) / 2, w = road.right - road.left;
  for (float x : {mid - w / 4, mid + w / 4})
    for (float z = a.back + 1; z < a.front - 2; z += 6) line(lv, {x, z}, {x, z + 3}, 0.15f, "paintWhite");
  if (road.oneWay) {
    for (float z = a.back + 1; z < a.front - 2; z += 6) line(lv, {mid, z}, {mid, z + 3}, 0.15f, "paintWhite");
    for (float x : {mid - w / 8, mid + w / 8})
      for (float z = a.back + 12; z < a.front - 6; z += 24) lv.parts.arrow({x, z}, *road.oneWay);
  } else {
    line(lv, {mid, a.back + 0.5f}, {mid, a.front - 0.5f}, 0.12f, "paintYellow");
  }
  for (float x : {road.left + 2.3f, road.right - 2.3f})
    for (float z = a.back + 2; z <= a.front - 2; z += 6) line(lv, {x - 1.15f, z}, {x + 1.15f, z}, 0.1f, "paintWhite");
}

void street(Site& lv, const Carriageway& road, const json* lights, const Ctx& c) {
  Area a = lv.area;
  ground(lv, "asphalt", "pavement", 0.5f);
  // Kerbs close the carriageway on both sides, barriers the road at both ends.
  for (float x : {a.left - 0.15f, a.right + 0.15f}) kerb(lv, {x, a.midZ()}, 0, a.length() + 0.6f);
  for (float z : {a.back - 0.3f, a.front + 0.3f})
    lv.parts.standing(lv.parts.name("roadBlock"), {a.midX(), z}, "barrier",
                      {{"length", a.width()}, {"height", 1.0}, {"thickness", 0.6}}, a.width(), 1.0f,
                      0.6f, "roadBlock");
  // Pavements, lane lines and the bays painted along the kerbs.
  for (float x : {a.left - 2.3f, a.right + 2.3f})
    lv.parts.box(lv.parts.name("pavement"), {x, a.midZ()}, kGround + 0.07f, 4.0f, 0.14f, a.length() + 30,
                 "pavement", 0, 0, false);
  laneMarkings(lv, road);
  // Street lights and trees on the pavements, houses behind them.
  if (lights) {
    for (size_t n = 0; n < lights->size(); ++n) {
      P2 p = p2((*lights)[n], c.at(n));
      lv.parts.lamp(p, p.x < a.midX() ? 90.0f : -90.0f);
    }
  } else {
    along({a.left - 1.0f, a.back}, {a.left - 1.0f, a.front}, 14, 3, [&](P2 p) { lv.parts.lamp(p, 90); });
    along({a.right + 1.0f, a.back}, {a.right + 1.0f, a.front}, 14, 10, [&](P2 p) { lv.parts.lamp(p, -90); });
  }
  along({a.left - 3.2f, a.back}, {a.left - 3.2f, a.front}, 14, 10, [&](P2 p) { lv.parts.tree(p, 0.9f); });
  along({a.right + 3.2f, a.back}, {a.right + 3.2f, a.front}, 14, 3, [&](P2 p) { lv.parts.tree(p, 0.9f); });
  const char* walls[] = {"brick", "plaster", "brickDark"};
  int n = lv.variant;
  for (float side : {-1.0f, 1.0f}) {
    float x = side < 0 ? a.left - 9.5f : a.right + 9.5f;
    for (float z = a.back - 6; z < a.front + 6; z += 12, ++n)
      lv.parts.building({x, z + 5.5f}, 10, 11, 6.5f + 3.2f * float((n * 7) % 5), walls[n % 3], 0);
  }
}

// ---- what the author placed --------------------------------------------------------------

// A raised deck: its slab, the walls round its edges but for the ramp's opening, the ramp up to
// it and the walls beside the ramp. The slab and the ramp are floor (layer 0), the walls
// obstacles, so a car reaches the deck up the ramp only.
void deck(Site& lv, const json& j, const Ctx& c) {
  keys(j, c, {"at", "heading", "width", "length", "height", "rampAt", "rampWidth", "rampLength"});
  Level::Deck d;
  P2 p = at(j, c);
  d.x = p.x, d.z = p.z, d.heading = num(j, "heading", 0, c);
  d.width = positive(j, "width", d.width, c), d.length = positive(j, "length", d.length, c);
  d.height = positive(j, "height", d.height, c);
  d.rampAt = num(j, "rampAt", 0, c);
  d.rampWidth = positive(j, "rampWidth", d.rampWidth, c), d.rampLength = positive(j, "rampLength", d.rampLength, c);
  if (d.height > kMaxDeckHeight)
    c.at("height").fail("a deck is at most " + metres(kMaxDeckHeight) + " m high: headroom under the ceiling");
  if (d.rampLength < 5 * d.height) c.at("rampLength").fail("a ramp rises at most 1 in 5: a car's nose clears it");
  if (d.rampWidth < 3.2f) c.at("rampWidth").fail("a ramp is at least 3.20 m wide");
  if (std::fabs(d.rampAt) + d.rampWidth / 2 > d.width / 2) c.at("rampAt").fail("the ramp reaches past the deck's back edge");
  lv.def.decks.push_back(d);
  float rad = d.heading * 3.14159265f / 180.0f;
  auto in = [&](float u, float v) { return P2{d.x + u * std::cos(rad) + v * std::sin(rad), d.z - u * std::sin(rad) + v * std::cos(rad)}; };
  float w = d.width, l = d.length, h = d.height, t = 0.3f, wallH = h + kDeckWallHeight;
  json& slab = lv.parts.box(lv.parts.name("deck"), in(0, 0), kGround + h / 2, w, h, l, "basementFloor", d.heading, 0);
  slab["components"]["renderer"]["castShadows"] = false;
  // Walls just outside the edges, so the whole top is floor; the back one in two, round the ramp.
  lv.parts.wall(in(0, l / 2 + t / 2), d.heading, w + 2 * t, wallH, t, "basementWall");
  for (float s : {-1.0f, 1.0f}) lv.parts.wall(in(s * (w / 2 + t / 2), 0), d.heading + 90, l + 2 * t, wallH, t, "basementWall");
  float gapL = d.rampAt - d.rampWidth / 2, gapR = d.rampAt + d.rampWidth / 2;
  for (auto [a, b] : {std::pair{-w / 2 - t, gapL - t}, std::pair{gapR + t, w / 2 + t}})
    if (b - a > 0.05f) lv.parts.wall(in((a + b) / 2, -l / 2 - t / 2), d.heading, b - a, wallH, t, "basementWall");
  // The ramp: a wedge to look at, a sloping slab to drive on, a wall along each side.
  float rl = d.rampLength, rw = d.rampWidth, mid = -l / 2 - rl / 2;
  json ramp = {{"name", lv.parts.name("rampUp")}};
  P2 foot = in(d.rampAt, mid);
  ramp["position"] = LevelParts::r3(foot.x, kGround, foot.z);
  if (d.heading != 0) ramp["euler"] = {0, LevelParts::round3(d.heading), 0};
  ramp["components"]["renderer"] = {{"mesh", "ramp"},
                                    {"params", {{"width", LevelParts::round3(rw)}, {"length", LevelParts::round3(rl)},
                                                {"height", LevelParts::round3(h)}}},
                                    {"materials", {"rampConcrete"}}, {"castShadows", false}};
  float slope = std::atan2(h, rl), thick = 0.4f;
  ramp["children"] = json::array({{{"name", "slope"},
                                   {"position", LevelParts::r3(0, h / 2 - thick / 2 * std::cos(slope), thick / 2 * std::sin(slope))},
                                   {"euler", {LevelParts::round3(-slope * 180.0f / 3.14159265f), 0, 0}},
                                   {"components", {{"collider", {{"shape", "box"}, {"size", LevelParts::r3(rw, thick, std::hypot(rl, h))}}}}}}});
  lv.parts.children.push_back(std::move(ramp));
  for (float s : {-1.0f, 1.0f})
    lv.parts.wall(in(d.rampAt + s * (rw / 2 + t / 2), mid), d.heading + 90, rl, wallH, t, "basementWall");
}

// Raises what was just built onto the floor under it (a deck, a ramp).
void onFloor(Site& lv, P2 p) {
  float lift = floorAt(lv.def.decks, p.x, p.z);
  if (lift > 0) lv.parts.children.back()["position"][1] = LevelParts::round3(lv.parts.children.back()["position"][1].get<float>() + lift);
}

void bay(Site& lv, const json& j, const Ctx& c) {
  keys(j, c, {"at", "heading", "width", "length"});
  P2 p = at(j, c);
  float yaw = num(j, "heading", 0, c);
  float w = positive(j, "width", 2.8f, c), l = positive(j, "length", 5.6f, c);
  if (w < kBayMinWidth || w > kBayMaxWidth)
    c.at("width").fail("a bay is " + metres(kBayMinWidth) + " to " + metres(kBayMaxWidth) +
                       " m wide: room for the widest car, too narrow for any car to stand inside it 15 degrees crooked");
  if (l < kBayMinLength || l > kBayMaxLength)
    c.at("length").fail("a bay is " + metres(kBayMinLength) + " to " + metres(kBayMaxLength) +
                        " m long: room for the longest car, short enough for its zones to tell the car's corners apart");
  Area a = lv.area;
  if (p.x < a.left + 1 || p.x > a.right - 1 || p.z < a.back + 1 || p.z > a.front - 1)
    c.at("at").fail("the bay lies outside the level's area");
  lv.def.bay = {LevelParts::round3(p.x), LevelParts::round3(p.z), yaw, w, l};
  auto flat = [](const std::string& nm, P2 at, float y, float width, float length, const char* m) {
    return json{{"name", nm}, {"position", LevelParts::r3(at.x, y, at.z)},
                {"components", {{"renderer", {{"mesh", "plane"}, {"params", {{"width", LevelParts::round3(width)},
                                                                            {"length", LevelParts::round3(length)}}},
                                              {"materials", {m}}, {"castShadows", false}}}}}};
  };
  // A glowing rim under the markings and a marker floating over the bay: seen from the
  // start in every camera.
  json o = {{"name", "bay"}, {"position", LevelParts::r3(p.x, kGround + floorAt(lv.def.decks, p.x, p.z), p.z)}};
  if (yaw != 0) o["euler"] = {0, yaw, 0};
  o["behaviours"] = {{{"class", "BayDisplay"}}};
  json& ch = o["children"] = {flat("bayGlow", {0, 0}, 0.008f, w + 0.5f, l + 0.5f, "bayGlow"),
                              flat("bayMarking", {0, 0}, 0.012f, w, l, "baySurface"),
                              {{"name", "bayMarker"}, {"position", LevelParts::r3(0, 3.6f, 0)}, {"euler", {180, 0, 0}},
                               {"components", {{"renderer", {{"mesh", "cone"}, {"params", {{"radius", 0.6}, {"height", 1.2}}},
                                                             {"materials", {"bayMarker"}}, {"castShadows", false}}}}}}};
  // The painted lines, inside the marked w x l: both sides and the far end, the way in
  // (-z) open. Each corner's own stretch of line lights while its zone is held.
  BayRect r = bayInside(w, l);
  float t = kBayLine, y = 0.016f, arm = kBayCornerArm;
  float sideLen = l - 2 * arm, endLen = w - 2 * t - 2 * (arm - t);
  for (float sx : {-1.0f, 1.0f}) {
    float x = sx * (w / 2 - t / 2);
    ch.push_back(flat(sx < 0 ? "bayLineLeft" : "bayLineRight", {x, 0}, y, t, sideLen, "bayPaint"));
  }
  ch.push_back(flat("bayLineEnd", {0, l / 2 - t / 2}, y, endLen, t, "bayPaint"));
  // Corners in the order of the zones below: front left, front right, rear left, rear right.
  const float cxs[] = {-1, 1, -1, 1}, czs[] = {1, 1, -1, -1};
  for (int k = 0; k < 4; ++k) {
    json corner = {{"name", "bayCorner" + std::to_string(k)},
                   {"position", LevelParts::r3(cxs[k] * (w / 2 - t / 2), 0, czs[k] * (l / 2 - arm / 2))}};
    // An array even of one: clang takes json{x} as a copy of x, and push_back would then fail.
    corner["children"] = json::array({flat("side", {0, 0}, y, t, arm, "bayPaint")});
    if (czs[k] > 0)  // the far end's stretch, reaching in from this corner
      corner["children"].push_back(flat("end", {-cxs[k] * arm / 2, arm / 2 - t / 2}, y, arm - t, t, "bayPaint"));
    ch.push_back(std::move(corner));
  }
  // The meter beside the bay: a bar standing over its far end, leaning halfway back towards
  // the way in; its fill is scaled across from the bar's left end.
  json meter = {{"name", "bayMeter"}, {"position", LevelParts::r3(0, 2.1f, l / 2 + 0.2f)}, {"euler", {-45, 0, 0}},
                {"active", false}};
  json fill = {{"name", "fill"}, {"position", LevelParts::r3(-kBayMeterLength / 2, 0.01f, 0)}, {"scale", {0.001, 1, 1}},
               {"children", json::array({flat("bar", {kBayMeterLength / 2, 0}, 0, kBayMeterLength, 0.24f, "bayMeterFill")})}};
  meter["children"] = {flat("back", {0, 0}, 0, kBayMeterLength + 0.16f, 0.4f, "bayMeterBack"), fill};
  ch.push_back(std::move(meter));
  // Zones that see only the car's corner probes (the player car prefabs), so that holding
  // all four means the whole body lies inside the lines, pointing along the bay:
  //  - The car's body box is on an untagged child; only four tiny probes, one at each corner
  //    of the body, are tagged "Player". A probe's zone holds while the probe is inside it.
  //  - The probes of the front-left and rear-right corners ride low, the other two high;
  //    each zone covers one height band and one half of the space inside the lines
  //    (front or rear, a gap between), so it meets only the two diagonal probes of its band.
  //    A half is shorter than the shortest car's diagonal, so those two are never in one
  //    zone together and the plain flag never sees one leave while the other stays.
  //  - All four held: the two probes of each band fill its two halves, so all four corners
  //    are inside the lines, and with them the body (a box). Conversely a body inside the
  //    lines has both front corners in one half and both rear ones in the other, as every
  //    car is longer than half the bay (the length limit in bay.h).
  //  - Inside lines at most kBayMaxWidth - 2 kBayLine apart, no car can stand 15 degrees or
  //    more crooked (its swept width a cos 15 + b sin 15 is wider), nor turned across the
  //    bay; so inside the lines is already within 15 degrees, either way round.
  const char* zones[] = {"parkingPoint", "parkingPoint1", "parkingPoint2", "parkingPoint3"};
  for (int k = 0; k < 4; ++k) {
    BayZone z = bayZone(r, k);
    ch.push_back({{"name", zones[k]}, {"position", LevelParts::r3(0, z.y, z.z)},
                  {"components", {{"collider", {{"shape", "box"}, {"size", LevelParts::r3(2 * r.halfWidth, 2 * kBandHalf, z.length)},
                                                {"trigger", true}}}}},
                  {"behaviours", {{{"class", zones[k]}}}}});
  }
  lv.parts.children.push_back(std::move(o));
  // Chevrons painted from the start towards the bay's way in: the top camera's pointer.
  float rad = yaw * 3.14159265f / 180.0f;
  P2 in{p.x - 6.5f * std::sin(rad), p.z - 6.5f * std::cos(rad)};
  float d = std::hypot(in.x, in.z);
  if (d < 6) return;
  float dir = std::atan2(in.x, in.z) * 180.0f / 3.14159265f;
  for (float t : {4.0f, 5.6f, 7.2f})
    for (float side : {-1.0f, 1.0f}) {
      float a = (dir + side * 145.0f) * 3.14159265f / 180.0f;  // arms trailing back from the tip
      P2 tip{in.x * t / d, in.z * t / d};
      lv.parts.plane(lv.parts.name("guide"), {tip.x + 0.45f * std::sin(a), tip.z + 0.45f * std::cos(a)},
                     0.016f, 0.28f, 1.0f, "bayGlow", dir + side * 145.0f);
    }
}

void obstacle(Site& lv, const json& j, const Ctx& c) {
  keys(j, c, {"kind", "at", "heading", "length", "height", "width"});
  if (!j.contains("kind")) c.fail("needs a \"kind\"");
  std::string kind = oneOf(j["kind"], c.at("kind"), {"cone", "bollard", "pillar", "barrier", "jersey", "wall", "ramp", "pavement"});
  P2 p = at(j, c);
  float yaw = num(j, "heading", 0, c);
  lv.def.obstacles.push_back({kind, p.x, p.z, yaw});
  if (kind == "cone") lv.parts.cone(p);
  else if (kind == "bollard") lv.parts.bollard(p);
  else if (kind == "pillar") lv.parts.pillar(p, lv.theme == "basement" ? kBasementHeight : positive(j, "height", 3.2f, c));
  else if (kind == "barrier") lv.parts.barrier(p, yaw, positive(j, "length", 2.4f, c));
  else if (kind == "jersey") lv.parts.jersey(p, yaw, positive(j, "length", 3.0f, c));
  else if (kind == "wall")
    lv.parts.wall(p, yaw, positive(j, "length", 4, c), positive(j, "height", 1.2f, c), 0.3f,
                  lv.theme == "basement" ? "basementWall" : "fence");
  else if (kind == "pavement") lv.parts.pavement(p, yaw, positive(j, "width", 4, c), positive(j, "length", 10, c));
  else lv.parts.ramp(p, yaw, positive(j, "width", 4, c), positive(j, "length", 8, c), positive(j, "height", 1, c));
  // A pillar holds up the ceiling through a deck; the rest stand on it.
  if (kind != "pillar") onFloor(lv, p);
}

void parked(Site& lv, const json& j, size_t n, const Ctx& c) {
  keys(j, c, {"at", "heading", "paint"});
  float chosen = j.contains("paint") ? num(j["paint"], c.at("paint")) : float(n % 6 + 1);
  if (!(chosen >= 1 && chosen <= 6) || chosen != std::floor(chosen)) c.at("paint").fail("a paint is 1..6");
  int paint = int(chosen);
  P2 p = at(j, c);
  float yaw = num(j, "heading", 0, c);
  lv.def.obstacles.push_back({"parked", p.x, p.z, yaw});
  lv.parts.parkedCar(p, yaw, "parkedPaint" + std::to_string(paint));
  onFloor(lv, p);
}

void prop(Site& lv, const json& j, const Ctx& c) {
  keys(j, c, {"kind", "at", "heading", "size", "width", "depth", "height", "look"});
  if (!j.contains("kind")) c.fail("needs a \"kind\"");
  std::string kind = oneOf(j["kind"], c.at("kind"), {"tree", "lamp", "building", "spinner", "arrow"});
  P2 p = at(j, c);
  float yaw = num(j, "heading", 0, c);
  if (kind == "tree") lv.parts.tree(p, positive(j, "size", 1, c));
  else if (kind == "lamp") lv.parts.lamp(p, yaw);
  else if (kind == "spinner") lv.parts.spinner(p);
  else if (kind == "arrow") lv.parts.arrow(p, yaw);
  else {
    std::string look = j.contains("look") ? oneOf(j["look"], c.at("look"), {"brick", "brickDark", "plaster"}) : "brick";
    float height = positive(j, "height", 8, c);
    if (height > LevelBuilder::kMaxBuildingHeight)
      c.at("height").fail("a building is at most " + std::to_string(int(LevelBuilder::kMaxBuildingHeight)) + " m high");
    lv.parts.building(p, positive(j, "width", 10, c), positive(j, "depth", 10, c), height, look, yaw);
  }
}

// A route's waypoints in order; its car starts on the way from the last to the first, so
// it heads for the first waypoint as a driver does.
void traffic(Site& lv, const json& j, size_t n, const Ctx& c) {
  keys(j, c, {"route", "speed"});
  if (!j.contains("route") || !j["route"].is_array() || j["route"].size() < 2)
    c.at("route").fail("a route is at least two waypoints [x, z]");
  std::string route = "route" + std::to_string(n + 1);
  json wps = json::array();
  std::vector<P2> pts;
  for (size_t k = 0; k < j["route"].size(); ++k) {
    pts.push_back(p2(j["route"][k], c.at("route").at(k)));
    wps.push_back({{"name", "wp" + std::to_string(k)}, {"position", LevelParts::r3(pts.back().x, 0, pts.back().z)}});
  }
  lv.parts.children.push_back({{"name", route},
                               {"behaviours", {{{"class", "PathScript"}, {"fields", {{"rayColor", "#ffcc00"}}}}}},
                               {"children", wps}});
  Level::Route& r = lv.def.routes.emplace_back();
  for (P2 q : pts) r.points.push_back({q.x, q.z});
  r.speed = positive(j, "speed", 5, c);
  P2 a = pts.back(), b = pts.front();
  P2 s{a.x + 0.3f * (b.x - a.x), a.z + 0.3f * (b.z - a.z)};
  float heading = std::atan2(b.x - a.x, b.z - a.z) * 180.0f / 3.14159265f;
  lv.parts.children.push_back({{"prefab", "traffic_car"},
                               {"name", "trafficCar" + std::to_string(n + 1)},
                               {"position", LevelParts::r3(s.x, kGround, s.z)},
                               {"euler", {0, std::round(heading * 100) / 100, 0}},
                               {"components", {{"traffic", {{"route", "../" + route},
                                                            {"speed", r.speed}}}}}});
}

// The look's own sun (a night, a dusk), ahead of the scene's in hierarchy order while the
// level is shown.
void sun(Site& lv, const json& j, const Ctx& c) {
  keys(j, c, {"color", "intensity", "ambient", "height", "from"});
  json light = {{"color", j.contains("color") ? j["color"] : json("#fff4e0")},
                {"intensity", num(j, "intensity", 1.1f, c)}, {"ambient", num(j, "ambient", 0.35f, c)}};
  const json& colour = light["color"];
  if (!colour.is_string() || colour.get<std::string>().size() != 7 || colour.get<std::string>()[0] != '#' ||
      colour.get<std::string>().find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
    c.at("color").fail("expected a colour \"#rrggbb\"");
  lv.parts.children.push_back({{"name", "sun"}, {"euler", {num(j, "height", 50, c), num(j, "from", -30, c), 0}},
                               {"components", {{"light", light}}}});
}

}  // namespace

LevelBuilder::Built LevelBuilder::build(const json& doc, const std::string& file, const Placement& at,
                                        const Look& look) {
  Ctx c{file, ""};
  keys(doc, c, {"theme", "area", "carriageway", "decks", "bay", "obstacles", "parked", "props", "traffic", "lights"});
  Ctx lc{look.path, ""};
  keys(look.file, lc, {"sky", "sun"});
  if (!look.file.contains("sky") || !look.file["sky"].is_object()) lc.at("sky").fail("needs the sky's material");
  if (!look.materials.is_object()) Ctx{look.path, ""}.fail("expected an object of materials");
  Site lv;
  if (!doc.contains("theme")) c.fail("needs a \"theme\"");
  lv.theme = oneOf(doc["theme"], c.at("theme"), {"yard", "basement", "street"});
  // The game's table holds numbers a file could not: still, they are scaled into the scene.
  for (float v : {at.x, at.y, at.z, at.heading})
    if (!std::isfinite(v) || std::fabs(v) > LevelBuilder::kMaxNumber) c.fail("the level's start is out of range");
  // Within kMaxNumber the sum stays far inside an int.
  lv.variant = int(std::fabs(at.x * 7 + at.z * 3)) % 97;
  if (doc.contains("area")) {
    const json& a = doc["area"];
    Ctx ac = c.at("area");
    if (!a.is_array() || a.size() != 4) ac.fail("expected [left, back, right, front]");
    lv.area = {num(a[0], ac.at(0)), num(a[1], ac.at(1)), num(a[2], ac.at(2)), num(a[3], ac.at(3))};
    if (lv.area.left > -3 || lv.area.right < 3 || lv.area.back > -4 || lv.area.front < 10)
      ac.fail("the area must hold the start with room round it (left <= -3, back <= -4, right >= 3, front >= 10)");
    // The scenery is laid along the sides every few metres.
    if (lv.area.width() > LevelBuilder::kMaxAreaSide || lv.area.length() > LevelBuilder::kMaxAreaSide)
      ac.fail("the area is at most " + std::to_string(int(LevelBuilder::kMaxAreaSide)) + " m each way");
  }
  // Each entry builds at least one object: too many fail before any is built.
  size_t entries = 0;
  for (const char* key : {"decks", "obstacles", "parked", "props", "lights", "traffic"}) {
    const json& l = list(doc, key, c);
    entries += l.size();
    if (std::string(key) == "traffic")
      for (const json& t : l)
        if (t.is_object() && t.contains("route") && t["route"].is_array()) entries += t["route"].size();
  }
  if (entries > kMaxObjects) c.fail("more than " + std::to_string(kMaxObjects) + " objects in one level");
  const json* lights = nullptr;
  if (doc.contains("lights")) {
    if (!doc["lights"].is_array()) c.at("lights").fail("expected an array of [x, z]");
    lights = &doc["lights"];
  }
  Carriageway road{lv.area.left, lv.area.right, {}};
  if (doc.contains("carriageway")) {
    const json& r = doc["carriageway"];
    Ctx rc = c.at("carriageway");
    if (lv.theme != "street") rc.fail("only a street has a carriageway");
    keys(r, rc, {"left", "right", "oneWay"});
    road.left = num(r, "left", road.left, rc), road.right = num(r, "right", road.right, rc);
    if (road.left < lv.area.left || road.right > lv.area.right || road.right - road.left < 6)
      rc.fail("the carriageway lies inside the area and is at least 6 m wide");
    if (r.contains("oneWay")) road.oneWay = num(r["oneWay"], rc.at("oneWay"));
  }
  if (lv.theme == "yard") yard(lv);
  else if (lv.theme == "basement") basement(lv, lights, c.at("lights"));
  else street(lv, road, lights, c.at("lights"));
  counted(lv, c);

  // Under a basement's ceiling the sky's sun does not reach: the scene's own light does.
  lv.def.ownSun = lv.theme != "basement" && look.file.contains("sun");
  if (lv.def.ownSun) sun(lv, look.file["sun"], lc.at("sun"));
  // The decks first: the bay and what stands on a deck are raised onto it.
  const json& decks = list(doc, "decks", c);
  for (size_t n = 0; n < decks.size(); ++n) {
    deck(lv, decks[n], c.at("decks").at(n));
    counted(lv, c.at("decks").at(n));
  }
  if (!doc.contains("bay")) c.fail("needs a \"bay\"");
  bay(lv, doc["bay"], c.at("bay"));
  const json& obstacles = list(doc, "obstacles", c);
  for (size_t n = 0; n < obstacles.size(); ++n) {
    obstacle(lv, obstacles[n], c.at("obstacles").at(n));
    counted(lv, c.at("obstacles").at(n));
  }
  const json& cars = list(doc, "parked", c);
  for (size_t n = 0; n < cars.size(); ++n) {
    parked(lv, cars[n], n, c.at("parked").at(n));
    counted(lv, c.at("parked").at(n));
  }
  const json& props = list(doc, "props", c);
  for (size_t n = 0; n < props.size(); ++n) {
    prop(lv, props[n], c.at("props").at(n));
    counted(lv, c.at("props").at(n));
  }
  const json& routes = list(doc, "traffic", c);
  for (size_t n = 0; n < routes.size(); ++n) {
    traffic(lv, routes[n], n, c.at("traffic").at(n));
    counted(lv, c.at("traffic").at(n));
  }

  Built out;
  out.object = {{"position", {at.x, at.y, at.z}}, {"euler", {0, at.heading, 0}}, {"children", lv.parts.children}};
  out.object["materials"] = look.materials;
  out.object["materials"][look.name] = look.file["sky"];
  Level& d = lv.def;
  d.number = at.number;
  d.theme = lv.theme;
  d.startX = at.x, d.startY = at.y, d.startZ = at.z, d.heading = at.heading;
  d.area = {lv.area.left, lv.area.back, lv.area.right, lv.area.front};
  d.look = look.name;
  out.level = std::move(d);
  return out;
}

}  // namespace pk::engine::level

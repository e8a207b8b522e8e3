// Meshes and generated textures: the data the renderer uploads, checked without a GPU.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <set>

#include "engine/render/debug_lines.h"
#include "engine/render/ground_shadow.h"
#include "engine/render/mesh.h"
#include "engine/render/shadow_reach.h"
#include "engine/render/sky_probe.h"
#include "engine/render/textures.h"

namespace pk::engine {
namespace {

std::string meshKeyForTest(const std::string& name, const std::map<std::string, float>& params) {
  std::string key = name;
  for (const auto& [k, v] : params) key += " " + k + "=" + std::to_string(v);
  return key;
}

TEST(Meshes, EveryBuiltInMeshIsWellFormed) {
  for (const std::string& name : meshNames()) {
    SCOPED_TRACE(name);
    auto m = buildMesh(name, {});
    ASSERT_TRUE(m);
    ASSERT_FALSE(m->vertices.empty());
    ASSERT_EQ(m->indices.size() % 3, 0u);
    for (uint32_t i : m->indices) ASSERT_LT(i, m->vertices.size());
    for (auto& v : m->vertices) ASSERT_NEAR(v.normal.length(), 1.0f, 1e-3f);
    // The parts cover every index once, in order, and none is empty.
    uint32_t next = 0;
    for (auto& p : m->parts) {
      EXPECT_EQ(p.first, next);
      EXPECT_GT(p.count, 0u);
      next += p.count;
    }
    EXPECT_EQ(next, m->indices.size());
  }
  EXPECT_FALSE(buildMesh("teapot", {}));
}

// A ground slab is gridded and cut into pieces: every triangle lands in exactly one piece,
// within its part's run and inside the piece's box, and the picture's area is unchanged.
TEST(Meshes, LargeSlabsSplitIntoPiecesThatCoverThem) {
  auto m = buildMesh("box", {{"x", 90}, {"y", 0.5f}, {"z", 30}});
  ASSERT_TRUE(m);
  EXPECT_GT(m->indices.size(), 36u);  // the top is a grid, not one quad
  std::multiset<std::array<uint32_t, 3>> before;
  for (size_t i = 0; i < m->indices.size(); i += 3) before.insert({m->indices[i], m->indices[i + 1], m->indices[i + 2]});
  std::vector<MeshChunk> chunks = chunkMesh(*m, 12);
  EXPECT_GT(chunks.size(), 8u);
  std::multiset<std::array<uint32_t, 3>> after;
  for (const MeshChunk& ch : chunks) {
    ASSERT_EQ(ch.parts.size(), m->parts.size());
    for (size_t p = 0; p < ch.parts.size(); ++p) {
      const SubMesh& run = ch.parts[p];
      EXPECT_GE(run.first, m->parts[p].first);
      EXPECT_LE(run.first + run.count, m->parts[p].first + m->parts[p].count);
      for (uint32_t i = run.first; i < run.first + run.count; i += 3) {
        after.insert({m->indices[i], m->indices[i + 1], m->indices[i + 2]});
        for (int k = 0; k < 3; ++k) {
          Vec3 v = m->vertices[m->indices[i + uint32_t(k)]].position;
          EXPECT_LE((v - ch.center).length(), ch.radius + 1e-3f);
        }
      }
    }
  }
  EXPECT_EQ(before, after);
  // Small meshes stay whole.
  EXPECT_EQ(buildMesh("box", {})->indices.size(), 36u);
}

// The versions drawn at middle distance and far off keep each car's outline with far fewer
// triangles, the far one fewest.
TEST(Meshes, FarVersionsOfCarsKeepTheirOutline) {
  for (int style = 1; style <= 9; ++style) {
    SCOPED_TRACE(style);
    std::map<std::string, float> p{{"style", float(style)}, {"wheels", 1}};
    auto near = buildMesh("carBody", p);
    p["lod"] = 0.5f;
    auto mid = buildMesh("carBody", p);
    p["lod"] = 1;
    auto far = buildMesh("carBody", p);
    ASSERT_TRUE(near && mid && far);
    EXPECT_LT(mid->indices.size() * 10, near->indices.size() * 6);  // about half: 4,600 become 2,100
    EXPECT_LT(far->indices.size(), mid->indices.size());             // and 1,700
    for (const auto* m : {&mid, &far}) {
      EXPECT_EQ((*m)->parts.size(), near->parts.size());
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR((&(*m)->boundsMin.x)[k], (&near->boundsMin.x)[k], 0.02f);
        EXPECT_NEAR((&(*m)->boundsMax.x)[k], (&near->boundsMax.x)[k], 0.02f);
      }
    }
  }
}

// Boxes seen from the sun: (a, b) across the light, depth away from it.
TEST(ShadowReach, OnlyCastersOverlappingAndNearerTheSunReach) {
  const SunBox receiver{0, 4, 0, 4, 10, 12, 1};
  struct Case {
    const char* what;
    SunBox caster;
    bool self, reaches;
  } cases[] = {
      {"overhead", {1, 2, 1, 2, 5, 6, 2}, false, true},
      {"beside, across the light", {5, 6, 1, 2, 5, 6, 2}, false, false},
      {"wholly beyond it", {1, 2, 1, 2, 13, 14, 2}, false, false},
      {"partly nearer the sun", {1, 2, 1, 2, 11, 14, 2}, false, true},
      {"itself, convex", {0, 4, 0, 4, 10, 12, 1}, false, false},
      {"itself, not convex", {0, 4, 0, 4, 10, 12, 1}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(shadowCanReach({c.caster}, receiver, c.self), c.reaches);
  }
  EXPECT_FALSE(shadowCanReach({}, receiver, true));
}

// A metre cube on the ground under a sun 45 degrees up, shining along +x.
TEST(ShadowReach, AShadowFallsOnlyWhereItCanLandBelowTheCaster) {
  auto corners = [](Vec3 lo, Vec3 hi, Vec3 (&out)[8]) {
    for (int k = 0; k < 8; ++k) out[k] = {k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z};
  };
  const Vec3 forward = Vec3{1, -1, 0}.normalized(), right{0, 0, 1}, up = Vec3{1, 1, 0}.normalized();
  Vec3 c[8];
  corners({0, 0, 0}, {1, 1, 1}, c);
  const SunBox caster = sunBoxOf(c, right, up, forward, 2, 6);
  struct Case {
    const char* what;
    Vec3 lo, hi;
    bool reaches;
  } cases[] = {
      {"a wall just beyond it", {1.5f, 0, -1}, {1.8f, 3, 2}, true},
      {"a car beside it, away from the sun", {1.2f, 0, 0}, {3, 1.4f, 1}, true},
      {"a ceiling over it", {-5, 3, -5}, {5, 3.1f, 5}, false},
      {"a floor far below it", {15, -20, -5}, {25, -19.9f, 5}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Vec3 r[8];
    corners(k.lo, k.hi, r);
    EXPECT_EQ(shadowCanReach({caster}, sunBoxOf(r, right, up, forward, 1), false), k.reaches);
  }
  // A sun on the horizon: the shadow runs on without end.
  Vec3 far[8];
  corners({40, 0, 0}, {41, 3, 1}, far);
  const Vec3 level{1, 0, 0}, high{0, 1, 0};
  EXPECT_TRUE(shadowCanReach({sunBoxOf(c, right, high, level, 2, 6)}, sunBoxOf(far, right, high, level, 1), false));
}

// A 40 m floor with a bay painted on it, a sidewalk along one side, and the surroundings (far
// larger, a little lower) all round it but not under it.
TEST(GroundShadow, TheGroundIsTheLevelUnderTheView) {
  const std::vector<GroundSlab> slabs = {
      {0.0f, {-20, -20}, {0, 20}},        {0.0f, {0, -20}, {20, 20}},  // the floor, in two pieces
      {0.012f, {-1.5f, 4}, {1.5f, 9}},                                  // the bay's paint
      {0.15f, {20, -20}, {24, 20}},                                     // the sidewalk
      {-0.12f, {-200, -200}, {-20, 200}}, {-0.12f, {24, -200}, {200, 200}},
      {-0.12f, {-20, 20}, {24, 200}},     {-0.12f, {-20, -200}, {24, -20}},
  };
  struct Case {
    const char* what;
    Vec2 focus;
    float top;
  } cases[] = {
      {"the middle of the floor: its paint's top", {0, 12}, 0.012f},
      {"at the sidewalk's edge, mostly floor", {18, 0}, 0.012f},
      {"out past the walls", {0, 60}, -0.12f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FLOAT_EQ(pickGround(slabs, c.focus, 20), c.top);
  }
  EXPECT_TRUE(std::isnan(pickGround(slabs, {1000, 0}, 20)));
  EXPECT_TRUE(std::isnan(pickGround({}, {0, 0}, 20)));
}

TEST(GroundShadow, AnOutlineIsTheShapeTheSunCastsOnTheGround) {
  auto area = [](const std::vector<Vec2>& p) {
    float a = 0;
    for (size_t i = 0; i < p.size(); ++i) a += p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y;
    return std::abs(a) / 2;
  };
  std::vector<Vec3> cube;
  for (int k = 0; k < 8; ++k) cube.push_back({k & 1 ? 0.5f : -0.5f, k & 2 ? 1.0f : 0.0f, k & 4 ? 0.5f : -0.5f});
  const Vec3 down{0, -1, 0}, slant = Vec3{1, -1, 0}.normalized();
  struct Case {
    const char* what;
    Mat4 model;
    Vec3 light;
    float area;
  } cases[] = {
      {"sun overhead: its footprint", {}, down, 1},
      {"sun at 45 degrees: footprint and one side", {}, slant, 2},
      {"raised a metre: the same shape, further off", Mat4::trs({0, 1, 0}, {}, {1, 1, 1}), slant, 2},
      {"half sunk: only what stands above casts", Mat4::trs({0, -0.5f, 0}, {}, {1, 1, 1}), slant, 1.5f},
      {"light from below: nothing", {}, Vec3{0, 1, 0}, 0},
  };
  std::vector<Vec2> scratch, out;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    out = {{9, 9}};  // appended after what is there
    castOutline(cube, c.model, c.light, 0, scratch, out);
    ASSERT_GE(out.size(), 1u);
    EXPECT_EQ(out.front().x, 9);
    std::vector<Vec2> poly(out.begin() + 1, out.end());
    EXPECT_NEAR(area(poly), c.area, 1e-4f);
    for (size_t i = 0; i < poly.size(); ++i) {  // convex: every turn the same way
      Vec2 a = poly[i], b = poly[(i + 1) % poly.size()], d = poly[(i + 2) % poly.size()];
      EXPECT_GT((b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x), 0);
    }
  }
  out.clear();
  castOutline({{0, 1, 0}, {1, 1, 0}, {2, 1, 0}}, {}, down, 0, scratch, out);  // a line casts no area
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(outlinePoints({{1, 2, 3}, {0, 0, 0}, {1, 2, 3}}).size(), 2u);
}

TEST(SkyProbe, HiddenBandsAreSkippedAndLookedForAgainOrAtACameraCut) {
  SkyProbe probe;
  const Vec3 ahead{0, 0, 1};
  const float tanY = 0.58f;  // a 60 degree view
  Vec3 at{0, 1, 0};
  auto frames = [&](int n, Vec3 step) {  // band draws over n frames
    int drawn = 0;
    for (int i = 0; i < n; ++i) drawn += __builtin_popcount(probe.wanted(at = at + step, ahead, tanY));
    return drawn;
  };
  EXPECT_EQ(frames(10, {0, 0, 0.3f}), 10 * SkyProbe::kBands);  // seen: every band, driving along
  for (int b = 0; b < SkyProbe::kBands; ++b) probe.result(b, false);  // a basement: none shows
  EXPECT_EQ(frames(SkyProbe::kEvery * 3, {0, 0, 0.3f}), 3 * SkyProbe::kBands);  // one band a frame
  at = at + Vec3{0, 20, 0};
  EXPECT_EQ(probe.wanted(at, ahead, tanY), SkyProbe::kAll);  // a cut to a camera overhead
  Vec3 upward = Vec3{0, 0.2f, 1}.normalized();  // turned up by 11 degrees in one frame
  EXPECT_EQ(probe.wanted(at, upward, tanY), SkyProbe::kAll);
  // Under a horizon the lower bands hide: the band next to the lowest seen is drawn all the same.
  for (int b = 0; b < SkyProbe::kBands; ++b) probe.result(b, b >= 5);
  uint32_t looked = 0;
  for (int i = 0; i < SkyProbe::kEvery; ++i) {
    uint32_t bands = probe.wanted(at, upward, tanY), extra = bands & ~0xf0u;
    EXPECT_EQ(bands & 0xf0u, 0xf0u);
    EXPECT_LE(__builtin_popcount(extra), 1);  // one hidden band a frame
    looked |= extra;
  }
  EXPECT_EQ(looked, 0x0fu);
}

struct BoundsCase {
  const char* mesh;
  std::map<std::string, float> params;
  Vec3 min, max;
};

TEST(Meshes, SizesFollowTheirParameters) {
  const BoundsCase cases[] = {
      {"box", {}, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {"box", {{"x", 2}, {"y", 4}, {"z", 6}}, {-1, -2, -3}, {1, 2, 3}},
      {"plane", {{"width", 6}, {"length", 10}}, {-3, 0, -5}, {3, 0, 5}},
      {"cylinder", {{"radius", 1}, {"height", 2}}, {-1, -1, -1}, {1, 1, 1}},
      {"sphere", {{"radius", 2}}, {-2, -2, -2}, {2, 2, 2}},
      {"pillar", {{"width", 1}, {"height", 3}}, {-0.5f, 0, -0.5f}, {0.5f, 3, 0.5f}},
      {"ramp", {{"width", 4}, {"length", 8}, {"height", 1}}, {-2, 0, -4}, {2, 1, 4}},
      {"carBody", {{"length", 4.4f}, {"width", 1.9f}, {"height", 1.5f}}, {-0.95f, 0.3f, -2.2f}, {0.95f, 1.5f, 2.2f}},
      {"wheel", {{"radius", 0.4f}, {"width", 0.3f}}, {-0.15f, -0.4f, -0.4f}, {0.15f, 0.4f, 0.4f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mesh);
    auto m = buildMesh(c.mesh, c.params);
    ASSERT_TRUE(m);
    const float tol = 0.03f;
    EXPECT_NEAR(m->boundsMin.x, c.min.x, tol);
    EXPECT_NEAR(m->boundsMin.y, c.min.y, tol);
    EXPECT_NEAR(m->boundsMin.z, c.min.z, tol);
    EXPECT_NEAR(m->boundsMax.x, c.max.x, tol);
    EXPECT_NEAR(m->boundsMax.y, c.max.y, tol);
    EXPECT_NEAR(m->boundsMax.z, c.max.z, tol);
  }
}

TEST(Meshes, ClosedShapesFaceOutwards) {
  // Lighting is wrong on a surface whose normal points into the shape.
  for (const char* name : {"box", "sphere", "cylinder"}) {
    SCOPED_TRACE(name);
    auto m = buildMesh(name, {});
    for (auto& v : m->vertices) ASSERT_GT(dot(v.normal, v.position), 0.0f);
  }
  auto car = buildMesh("carBody", {});
  ASSERT_GE(car->parts.size(), 2u);  // paint and glass at least
  int up = 0, total = 0;
  for (auto& v : car->vertices)
    if (v.position.y > 1.4f - 0.005f) {
      ++total;
      up += v.normal.y > 0.5f;
    }
  EXPECT_GT(total, 0);
  EXPECT_GT(up, total * 9 / 10);  // the roof faces the sky
}

// The surroundings leave open the rectangle the ground covers, and keep their texture in place.
TEST(Meshes, APlaneWithAHoleCoversOnlyAroundIt) {
  auto area = [](const MeshData& m, float* inHole) {
    float sum = 0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
      const MeshVertex &a = m.vertices[m.indices[i]], &b = m.vertices[m.indices[i + 1]], &c = m.vertices[m.indices[i + 2]];
      float s = cross(b.position - a.position, c.position - a.position).length() / 2;
      Vec3 mid = (a.position + b.position + c.position) / 3.0f;
      if (std::abs(mid.x) < 3 && std::abs(mid.z) < 5) *inHole += s;
      sum += s;
      // World-scaled texture: u and v follow x and z at one copy per 4 m wherever the triangle lies.
      for (const MeshVertex* v : {&a, &b, &c}) {
        EXPECT_NEAR(v->uv.x, (v->position.x + 20) / 4, 1e-3f);
        EXPECT_NEAR(v->uv.y, (30 - v->position.z) / 4, 1e-3f);
      }
    }
    return sum;
  };
  float inHole = 0;
  auto whole = buildMesh("plane", {{"width", 40}, {"length", 60}});
  EXPECT_NEAR(area(*whole, &inHole), 2400, 0.5f);
  inHole = 0;
  auto open = buildMesh("plane", {{"width", 40}, {"length", 60}, {"holeWidth", 6}, {"holeLength", 10}});
  EXPECT_NEAR(area(*open, &inHole), 2400 - 60, 0.5f);
  EXPECT_EQ(inHole, 0);
  EXPECT_NEAR(open->boundsMin.x, -20, 1e-4f);
  EXPECT_NEAR(open->boundsMax.z, 30, 1e-4f);
  // A hole as wide as the plane leaves two strips; one wider than it, nothing of the middle.
  inHole = 0;
  EXPECT_NEAR(area(*buildMesh("plane", {{"width", 40}, {"length", 60}, {"holeWidth", 50}, {"holeLength", 10}}), &inHole), 2000, 0.5f);
}

// Back faces are culled: a triangle wound against the way its surface faces is not drawn,
// and the shape shows its inside there.
TEST(Meshes, EveryTriangleWindsCounterClockwiseAboutItsNormal) {
  std::vector<std::pair<std::string, std::map<std::string, float>>> meshes;
  for (const std::string& name : meshNames()) meshes.push_back({name, {}});
  meshes.push_back({"wheel", {{"lod", 1}}});
  for (int style = 1; style <= 9; ++style)
    for (float lod : {0.0f, 0.5f, 1.0f}) meshes.push_back({"carBody", {{"style", float(style)}, {"wheels", 1}, {"lod", lod}}});
  for (const auto& [name, params] : meshes) {
    SCOPED_TRACE(meshKeyForTest(name, params));
    auto m = buildMesh(name, params);
    ASSERT_TRUE(m);
    int wrong = 0;
    for (size_t i = 0; i + 2 < m->indices.size(); i += 3) {
      const MeshVertex &a = m->vertices[m->indices[i]], &b = m->vertices[m->indices[i + 1]],
                       &c = m->vertices[m->indices[i + 2]];
      Vec3 n = cross(b.position - a.position, c.position - a.position);
      if (n.length() < 1e-6f) continue;  // the slivers at a sphere's poles
      wrong += dot(n, a.normal + b.normal + c.normal) <= 0;
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(Textures, GeneratedTexturesAreDistinctPictures) {
  std::set<std::vector<uint8_t>> seen;
  for (const std::string& name : generatedTextureNames()) {
    SCOPED_TRACE(name);
    auto t = generateTexture(name);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->rgba.size(), size_t(t->width) * t->height * 4);
    std::set<uint32_t> colours;
    for (int y = 0; y < t->height; ++y)
      for (int x = 0; x < t->width; ++x) colours.insert(t->at(x, y));
    if (name == "white") EXPECT_EQ(colours.size(), 1u);
    else EXPECT_GT(colours.size(), 1u);
    EXPECT_TRUE(seen.insert(t->rgba).second) << "same pixels as another texture";
    EXPECT_EQ(generateTexture(name)->rgba, t->rgba) << "not the same from run to run";
  }
  EXPECT_FALSE(generateTexture("no-such-texture"));
}

TEST(Textures, MarkingsSitWhereTheyShould) {
  auto bright = [](uint32_t c) { return (c >> 24) > 200 && ((c >> 16) & 255) > 200; };
  auto bay = *generateTexture("bay");
  EXPECT_TRUE(bright(bay.at(2, bay.height / 2)));           // side line
  EXPECT_TRUE(bright(bay.at(bay.width / 2, 2)));            // closed end
  EXPECT_FALSE(bright(bay.at(bay.width / 2, bay.height / 2)));  // asphalt inside
  EXPECT_FALSE(bright(bay.at(bay.width / 2, bay.height - 2)));  // open end
  auto crash = *generateTexture("crash");
  bool red = false, white = false;
  for (int x = 0; x < crash.width; ++x) {
    uint32_t c = crash.at(x, 0);
    red = red || ((c >> 24) > 180 && ((c >> 16) & 255) < 60);
    white = white || bright(c);
  }
  EXPECT_TRUE(red && white);
}

TEST(Textures, PngRoundTripAndUnreadableFiles) {
  auto dir = std::filesystem::temp_directory_path() / ("pk_png_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto t = *generateTexture("checker", 32);
  std::string err;
  ASSERT_TRUE(writePng(dir / "c.png", t, &err)) << err;
  auto back = loadPng(dir / "c.png", &err);
  ASSERT_TRUE(back) << err;
  EXPECT_EQ(back->rgba, t.rgba);
  EXPECT_FALSE(loadPng(dir / "missing.png", &err));
  EXPECT_FALSE(err.empty());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pk::engine

namespace pk::engine {
namespace {

TEST(HelperLines, LinesAndWireSpheresKeepTheirColour) {
  LineRecorder rec;
  rec.setColor({1, 0, 0, 1});
  rec.drawLine({0, 0, 0}, {1, 2, 3});
  rec.setColor({0, 1, 0, 1});
  rec.drawWireSphere({10, 0, 0}, 2);
  ASSERT_EQ(rec.lines.size(), size_t(1 + 3 * LineRecorder::kSphereSegments));
  EXPECT_EQ(rec.lines[0].color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(rec.lines[0].to, (Vec3{1, 2, 3}));
  for (size_t i = 1; i < rec.lines.size(); ++i) {
    EXPECT_NEAR(distance(rec.lines[i].from, {10, 0, 0}), 2, 1e-4f);
    EXPECT_EQ(rec.lines[i].color, (Color{0, 1, 0, 1}));
  }
}

}  // namespace
}  // namespace pk::engine

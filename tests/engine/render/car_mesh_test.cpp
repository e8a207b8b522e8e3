// The nine car bodies: each fills its box and no more, and each has a silhouette of its own.
#include <gtest/gtest.h>

#include <array>

#include "engine/render/car_mesh.h"

namespace pk::engine {
namespace {

constexpr float kL = 4.4f, kW = 1.9f, kH = 1.4f, kClear = 0.28f;

MeshData car(int style, bool wheels = false) {
  return buildCarBody({{"length", kL}, {"width", kW}, {"height", kH}, {"clearance", kClear},
                       {"style", float(style)}, {"wheels", wheels ? 1.0f : 0.0f}});
}

// The highest point of the body's paint, glass and trim in each of 24 slices, nose to tail,
// as a share of the height: the side view a player sees.
std::array<float, 24> silhouette(const MeshData& m) {
  std::array<float, 24> top{};
  for (size_t p = 0; p <= kCarTrim; ++p)
    for (uint32_t k = m.parts[p].first; k < m.parts[p].first + m.parts[p].count; ++k) {
      Vec3 v = m.vertices[m.indices[k]].position;
      int slice = std::clamp(int((kL / 2 - v.z) / kL * 24), 0, 23);
      top[size_t(slice)] = std::max(top[size_t(slice)], v.y / kH);
    }
  return top;
}

// z extent of one part, as shares of the length.
std::pair<float, float> extentZ(const MeshData& m, CarPart part) {
  float lo = 1, hi = -1;
  const SubMesh& s = m.parts[part];
  for (uint32_t k = s.first; k < s.first + s.count; ++k) {
    float z = m.vertices[m.indices[k]].position.z / kL;
    lo = std::min(lo, z);
    hi = std::max(hi, z);
  }
  return {lo, hi};
}

TEST(CarBodies, EveryStyleFillsItsBoxAndNoMore) {
  // The collider is that box: the physics must see what the player sees.
  for (int style = 0; style <= 9; ++style)
    for (bool wheels : {false, true}) {
      SCOPED_TRACE(testing::Message() << "style " << style << (wheels ? " with wheels" : ""));
      MeshData m = car(style, wheels);
      ASSERT_EQ(m.parts.size(), wheels ? 7u : 5u);
      for (const SubMesh& p : m.parts) EXPECT_GT(p.count, 0u);
      for (uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
      const float tol = 0.012f;
      EXPECT_NEAR(m.boundsMin.x, -kW / 2, tol);
      EXPECT_NEAR(m.boundsMax.x, kW / 2, tol);
      EXPECT_NEAR(m.boundsMin.z, -kL / 2, tol);
      EXPECT_NEAR(m.boundsMax.z, kL / 2, tol);
      EXPECT_NEAR(m.boundsMax.y, kH, tol);
      // Without wheels the body floats at its clearance; with them it stands on y = 0.
      EXPECT_NEAR(m.boundsMin.y, wheels ? 0.0f : kClear, tol);
    }
}

TEST(CarBodies, NineStylesHaveNineSilhouettes) {
  std::array<std::array<float, 24>, 10> side;
  for (int s = 1; s <= 9; ++s) side[size_t(s)] = silhouette(car(s));
  for (int a = 1; a <= 9; ++a)
    for (int b = a + 1; b <= 9; ++b) {
      float most = 0;
      for (size_t k = 0; k < 24; ++k) most = std::max(most, std::abs(side[size_t(a)][k] - side[size_t(b)][k]));
      EXPECT_GT(most, 0.06f) << "styles " << a << " and " << b << " look alike from the side";
    }
  // A pickup's bed: the rear third stays well below the cab's roof.
  auto pickup = side[4];
  for (size_t k = 17; k < 24; ++k) EXPECT_LT(pickup[k], 0.8f) << "slice " << k;
  EXPECT_GT(pickup[9], 0.97f);
}

TEST(CarBodies, GlassSitsWhereEachStyleHasIt) {
  struct Case {
    int style;
    float rearmost, frontmost;  // shares of the length the glass reaches
  };
  const Case cases[] = {
      {1, -0.48f, 0.21f},   // the hatch's glass runs to the tail
      {2, -0.33f, 0.17f},   // a saloon's ends before its boot
      {4, -0.08f, 0.23f},   // a pickup's cab ends before the bed
      {5, -0.48f, 0.25f},   // an SUV's runs to the tail
      {6, 0.015f, 0.045f},  // a roadster has a windscreen and nothing else
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    auto [lo, hi] = extentZ(car(c.style), kCarGlass);
    EXPECT_NEAR(lo, c.rearmost, 0.03f);
    EXPECT_NEAR(hi, c.frontmost, 0.03f);
  }
}

}  // namespace
}  // namespace pk::engine

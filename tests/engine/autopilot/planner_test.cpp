// The planner's parts on small fixtures: one-way paths, rectangle distances, the grid's
// clearances, and plans into open, tight and closed bays.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/autopilot/dubins.h"
#include "engine/autopilot/occupancy_grid.h"
#include "engine/autopilot/path_planner.h"

namespace pk::engine::autopilot {
namespace {

constexpr double kPi = 3.14159265358979;

TEST(Dubins, EveryWordEndsOnTheGoalAndTheShortestIsFirst) {
  struct Case {
    Pose from, to;
  } cases[] = {
      {{0, 0, 0}, {10, 0, 0}},          // straight ahead
      {{0, 0, 0}, {0, 10, kPi}},        // turn round beside
      {{0, 0, 0}, {-3, 1, 0}},          // just behind: a loop
      {{2, 3, 1.2}, {-4, 7, -2.5}},
      {{0, 0, 0}, {0.5, 0.2, kPi / 2}}, // closer than a turn
  };
  for (const Case& c : cases) {
    double crow = std::hypot(c.to.x - c.from.x, c.to.y - c.from.y);
    for (int dir : {1, -1}) {
      // Backwards the words are found for the car turned round.
      Pose a = c.from, b = c.to;
      if (dir < 0) {
        a.heading += kPi;
        b.heading += kPi;
      }
      auto words = dubinsPaths(a, b, 4.0);
      ASSERT_FALSE(words.empty());
      for (size_t i = 0; i < words.size(); ++i) {
        if (i) {
          EXPECT_LE(words[i - 1].length(), words[i].length());
        }
        EXPECT_GE(words[i].length(), crow - 1e-6);
        Path sampled;
        sampleDubins(c.from, words[i], 4.0, dir, 0.2, sampled);
        ASSERT_FALSE(sampled.empty());
        EXPECT_NEAR(sampled.back().pose.x, c.to.x, 1e-6);
        EXPECT_NEAR(sampled.back().pose.y, c.to.y, 1e-6);
        EXPECT_NEAR(wrapAngle(sampled.back().pose.heading - c.to.heading), 0, 1e-6);
        for (auto& p : sampled) EXPECT_EQ(p.direction, dir);
      }
    }
  }
  EXPECT_NEAR(dubinsPaths({0, 0, 0}, {10, 0, 0}, 4.0)[0].length(), 10, 1e-9);
}

TEST(FootprintDistance, Table) {
  struct Case {
    Footprint a, b;
    double want;
  } cases[] = {
      {{0, 0, 1, 1, 0}, {3, 0, 1, 1, 0}, 1.0},          // side by side
      {{0, 0, 1, 1, 0}, {1.5, 0.5, 1, 1, 0}, 0.0},      // overlapping
      {{0, 0, 2, 0.5, 0}, {0, 0, 0.5, 2, 0}, 0.0},      // crossed, no corner inside the other
      {{0, 0, 1, 1, 0}, {3, 3, 1, 1, 0}, std::sqrt(2.0)},  // corner to corner
      {{0, 0, 1, 1, kPi / 4}, {3, 0, 1, 1, 0}, 2 - std::sqrt(2.0)},  // a diamond's tip
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(footprintDistance(c.a, c.b), c.want, 1e-9);
    EXPECT_NEAR(footprintDistance(c.b, c.a), c.want, 1e-9);
  }
}

TEST(OccupancyGrid, ClearanceIsTheDistanceToTheNearestObstacleAndOffTheGroundIsBlocked) {
  OccupancyGrid g(-10, -10, 10, 10, 0.1);
  g.addGround({0, 0, 8, 10, 0, OccupancyGrid::kFree});  // ground ends at x = +-8
  g.addObstacle({2, 0, 0.5, 0.5, 0, 7});
  g.finish();
  EXPECT_EQ(g.blocker(2, 0), 7u);
  EXPECT_EQ(g.blocker(9, 0), OccupancyGrid::kOffGround);
  EXPECT_EQ(g.blocker(0, 0), OccupancyGrid::kFree);
  EXPECT_NEAR(g.clearance(0, 0), 1.5, 0.15);     // to the box's near face
  EXPECT_NEAR(g.clearance(2, 3), 2.5, 0.15);     // above it
  EXPECT_NEAR(g.clearance(-6, 0), 2.0, 0.15);    // to the ground's edge
  EXPECT_EQ(g.clearance(20, 0), 0);              // outside the grid
}

// A car 4.4 m long with its rear axle 1 m from the back, a bay 15 m ahead and 6 m across.
struct Lot {
  CarShape car{1.0, 4.4, 1.8, 2.6, 1 / 5.5};
  OccupancyGrid grid{-12, -20, 30, 20, 0.1};
  Lot() { grid.addGround({9, 0, 21, 20, 0, OccupancyGrid::kFree}); }
  // Rear-axle poses with the body centred at (x, y), either way round.
  std::vector<Pose> bay(double x, double y, double heading) const {
    std::vector<Pose> g;
    for (double h : {heading, heading + kPi}) {
      h = wrapAngle(h);
      g.push_back({x - car.centreOffset() * std::cos(h), y - car.centreOffset() * std::sin(h), h});
    }
    return g;
  }
  void checkPath(const PathPlanner& planner, const PlanResult& r, const std::vector<Pose>& goals) {
    ASSERT_TRUE(r.found);
    for (auto& p : r.path) ASSERT_TRUE(planner.clear(p.pose, r.margin - 1e-9));
    const Pose& end = r.path.back().pose;
    bool onGoal = false;
    for (auto& g : goals)
      onGoal = onGoal || (std::hypot(end.x - g.x, end.y - g.y) < 0.01 && std::abs(wrapAngle(end.heading - g.heading)) < 0.01);
    EXPECT_TRUE(onGoal);
  }
};

TEST(PathPlanner, ParksSidewaysBetweenParkedCars) {
  Lot lot;
  // The bay faces +y at (15, 6); parked cars either side of it, a wall behind.
  lot.grid.addObstacle({15 - 2.9, 6, 0.9, 2.2, 0, 1});
  lot.grid.addObstacle({15 + 2.9, 6, 0.9, 2.2, 0, 2});
  lot.grid.addObstacle({15, 9.5, 6, 0.2, 0, 3});
  lot.grid.finish();
  PathPlanner planner(lot.grid, lot.car);
  auto goals = lot.bay(15, 6, kPi / 2);
  PlanResult r = planner.plan({0, 0, 0}, goals, {0.3, 0.15});
  lot.checkPath(planner, r, goals);
}

TEST(PathPlanner, ShuntsWhenTheBayIsTooCloseToTurnInto) {
  Lot lot;
  // Right beside the start, facing the other way, with a wall beyond it.
  lot.grid.addObstacle({0, 7.5, 10, 0.2, 0, 1});
  lot.grid.finish();
  PathPlanner planner(lot.grid, lot.car);
  auto goals = lot.bay(0.5, 4.5, 0);
  PlanResult r = planner.plan({0, 0, 0}, goals, {0.3});
  lot.checkPath(planner, r, goals);
}

TEST(PathPlanner, ParksParallelBetweenTwoCarsAlongAKerb) {
  Lot lot;
  // A kerb along y = 5; cars parked along it with a gap of one and a half car lengths.
  lot.grid.addObstacle({10, 5.5, 20, 0.3, 0, 1});
  lot.grid.addObstacle({15 - 5.5, 3.9, 2.2, 0.9, 0, 2});
  lot.grid.addObstacle({15 + 5.5, 3.9, 2.2, 0.9, 0, 3});
  lot.grid.finish();
  PathPlanner planner(lot.grid, lot.car);
  auto goals = lot.bay(15, 3.9, 0);
  PlanResult r = planner.plan({0, 0, 0}, goals, {0.25, 0.15});

  lot.checkPath(planner, r, goals);
  int changes = 0;
  for (size_t i = 1; i < r.path.size(); ++i) changes += r.path[i].direction != r.path[i - 1].direction;
  EXPECT_GE(changes, 1);  // it backs in
}

TEST(PathPlanner, NamesWhatClosesTheWayOrFillsTheBay) {
  struct Case {
    const char* what;
    std::vector<Footprint> obstacles;
    uint32_t blocker;
  } cases[] = {
      {"a wall across the lot", {{10, 0, 0.3, 20, 0, 5}}, 5},
      {"the bay walled in, a thin gate across its mouth",
       {{15 + 3.5, 0, 0.5, 2.5, 0, 1}, {15, -2.5, 4, 0.5, 0, 2}, {15, 2.5, 4, 0.5, 0, 3}, {15 - 3.1, 0, 0.1, 2, 0, 4}},
       4},
      {"a crate in the bay", {{15.5, 0.3, 0.4, 0.4, 0, 9}}, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Lot lot;
    for (auto& o : c.obstacles) lot.grid.addObstacle(o);
    lot.grid.finish();
    PathPlanner planner(lot.grid, lot.car);
    PlanResult r = planner.plan({0, 0, 0}, lot.bay(15, 0, 0), {0.2}, 6000);
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.blocker, c.blocker);
  }
}

}  // namespace
}  // namespace pk::engine::autopilot

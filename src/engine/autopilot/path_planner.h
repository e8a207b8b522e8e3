#pragma once
// Plans the car's way into its bay over the occupancy grid: a hybrid A* search over
// forward and backward arcs at the car's own turning circle, finished by an exact one-way
// path onto the goal pose, every pose kept clear of obstacles by a margin.
#include <cstdint>
#include <vector>

#include "engine/autopilot/occupancy_grid.h"
#include "engine/autopilot/plan_types.h"

namespace pk::engine::autopilot {

struct PlanResult {
  bool found = false;
  Path path;
  double margin = 0;              // the clearance the path keeps, metres
  uint32_t blocker = OccupancyGrid::kFree;  // on failure: what closes the way, if known
  int expansions = 0;
};

class PathPlanner {
 public:
  // `lanes`, when given, marks where traffic drives: crossing it costs, ending on it is refused.
  PathPlanner(const OccupancyGrid& grid, const CarShape& car, const OccupancyGrid* lanes = nullptr)
      : grid_(grid), lanes_(lanes), car_(car) {}

  // A path from `start` to any of `goals` (rear-axle poses), tried with each margin in turn.
  PlanResult plan(const Pose& start, const std::vector<Pose>& goals,
                  const std::vector<double>& margins, int maxExpansions = 40000) const;

  // True when the car at the pose keeps `margin` metres from every blocked cell.
  bool clear(const Pose& p, double margin) const { return clearOf(grid_, p, margin); }
  // Whatever blocks the car at the pose, or kFree.
  uint32_t blockerAt(const Pose& p) const;

 private:
  bool search(const Pose& start, const std::vector<Pose>& goals, double margin, int maxExpansions,
              PlanResult& out) const;
  bool clearOf(const OccupancyGrid& grid, const Pose& p, double margin) const;
  bool offLanes(const Pose& p) const { return !lanes_ || clearOf(*lanes_, p, 0.2); }
  uint32_t separator(const Pose& start, const Pose& goal, double margin) const;

  const OccupancyGrid& grid_;
  const OccupancyGrid* lanes_;
  CarShape car_;
};

}  // namespace pk::engine::autopilot

#pragma once
// Shortest paths of a car that only drives one way (arcs of one radius and straights):
// the six words LSL, RSR, LSR, RSL, RLR, LRL. The planner uses them forwards and backwards
// to end exactly on the goal pose.
#include <vector>

#include "engine/autopilot/plan_types.h"

namespace pk::engine::autopilot {

struct DubinsSegment {
  int turn = 0;        // +1 curves to positive headings, -1 the other way, 0 straight
  double length = 0;   // metres
};

struct DubinsPath {
  DubinsSegment seg[3];
  double length() const { return seg[0].length + seg[1].length + seg[2].length; }
};

// Every word that joins the poses with turns of `radius`, shortest first.
std::vector<DubinsPath> dubinsPaths(const Pose& from, const Pose& to, double radius);

// Poses every `step` metres along a path driven in `direction` (+1 forward, -1 backwards)
// from `from`; for backwards paths `from` is the car's real pose and the words were found
// for the car turned round. The last point is the path's end.
void sampleDubins(const Pose& from, const DubinsPath& path, double radius, int direction,
                  double step, Path& out);

// Moves a pose along an arc of curvature k (0 straight) by s metres.
Pose advance(const Pose& p, double k, double s);

}  // namespace pk::engine::autopilot

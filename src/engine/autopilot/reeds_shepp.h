#pragma once
// Short paths of a car that may drive both ways: arcs of one radius and straights, each
// forwards or backwards (the CSC and CCC families of Reeds and Shepp, with their mirror
// and time-reversed forms). The planner finishes on the goal with them, shunts included.
#include <vector>

#include "engine/autopilot/plan_types.h"

namespace pk::engine::autopilot {

struct ShotSegment {
  int turn = 0;        // +1 curves to positive headings when driven forwards, -1 the other way, 0 straight
  double length = 0;   // metres; negative backwards
};

struct ShotPath {
  ShotSegment seg[3];
  double length() const;
  int reversals() const;  // changes of direction along it
};

// Every word of the families that joins the poses with turns of `radius`, valid ones only
// (each checked to end on `to`), shortest first.
std::vector<ShotPath> reedsSheppPaths(const Pose& from, const Pose& to, double radius);

// Poses every `step` metres along the word from `from`, each with its direction.
void sampleShot(const Pose& from, const ShotPath& path, double radius, double step, Path& out);

}  // namespace pk::engine::autopilot

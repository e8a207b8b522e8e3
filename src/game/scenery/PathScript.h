#pragma once
// Draws a traffic route, waypoint to waypoint, for looking at routes in the overlay.
#include <vector>

#include "platform/behaviour.h"
#include "platform/registry.h"

namespace pk {

class PathScript : public Behaviour {
 public:
  void onDrawGizmos(EditorDraw& draw) override;

  static void describe(ClassBuilder<PathScript>& c) {
    c.field("rayColor", &PathScript::rayColor).field("path", &PathScript::path);
  }

  Color rayColor = Color::white();
  std::vector<SceneObject> path;  // the waypoints, rebuilt on every draw
};

}  // namespace pk

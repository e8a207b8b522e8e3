#pragma once
// Helper drawing (routes and the like) recorded as 3D lines for the renderer.
#include <vector>

#include "engine/render/renderer.h"
#include "platform/services.h"

namespace pk::engine {

class LineRecorder final : public EditorDraw {
 public:
  void setColor(Color c) override { color_ = c; }
  void drawLine(Vec3 a, Vec3 b) override { lines.push_back({a, b, color_}); }
  // Three circles, one about each axis, of kSphereSegments lines each.
  void drawWireSphere(Vec3 center, float radius) override;
  static constexpr int kSphereSegments = 24;
  std::vector<DebugLine> lines;

 private:
  Color color_ = Color::white();
};

}  // namespace pk::engine

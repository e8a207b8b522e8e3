#pragma once
// Obstacle footprints rasterised over a patch of ground, with the distance from every cell
// to the nearest blocked one. Cells off the ground count as blocked.
#include <cstdint>
#include <vector>

#include "engine/autopilot/plan_types.h"

namespace pk::engine::autopilot {

class OccupancyGrid {
 public:
  static constexpr uint32_t kOffGround = UINT32_MAX - 1;  // a blocked cell with no object
  static constexpr uint32_t kFree = UINT32_MAX;

  // A grid over [minX, maxX] x [minY, maxY] with square cells of `cell` metres, all off the ground.
  OccupancyGrid(double minX, double minY, double maxX, double maxY, double cell);

  void addGround(const Footprint& f);    // cells under it are ground
  void addObstacle(const Footprint& f);  // cells under it are blocked by f.object
  // Computes the distances; call after the last add.
  void finish();

  // Metres from the point to the nearest blocked cell (0 inside one; outside the grid too).
  double clearance(double x, double y) const;
  // What blocks the cell at the point, or kFree.
  uint32_t blocker(double x, double y) const;

  int width() const { return w_; }
  int height() const { return h_; }
  double cell() const { return cell_; }
  double minX() const { return x0_; }
  double minY() const { return y0_; }

 private:
  bool cellIndex(double x, double y, int* i, int* j) const;
  template <class F> void cover(const Footprint& f, double grow, F&& mark);

  double x0_, y0_, cell_;
  int w_, h_;
  std::vector<uint8_t> ground_;
  std::vector<uint32_t> owner_;
  std::vector<float> dist_;
};

}  // namespace pk::engine::autopilot

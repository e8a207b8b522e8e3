/*
 * Rasterises rotated rectangles into cells, then computes a distance field so that a clearance
 * query is one array lookup. Ground and obstacles are marked through cover, and finish merges both
 * masks and runs a one-dimensional transform down the columns and then along the rows. clearance
 * needs finish to have run, as the distances are empty until then; blocker knows cells off the
 * ground only after it.
 */
#include "engine/autopilot/occupancy_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pk::engine::autopilot {

namespace {

// One dimension of the exact squared Euclidean distance transform (Felzenszwalb and
// Huttenlocher): f holds 0 at blocked samples and a large value elsewhere.
void edt1(const double* f, double* d, int n, std::vector<int>& v, std::vector<double>& z) {
  // Each sample p carries a parabola (q - p)² + f[p], and the result is their lower envelope. v
  // lists the samples on the envelope, z the positions where one takes over from the last.
  const double inf = std::numeric_limits<double>::infinity();
  v.resize(size_t(n));
  z.resize(size_t(n) + 1);
  // Where two parabolas cross: zeros at samples 2 and 6 give (36 - 4) / 8 = 4, halfway.
  auto meet = [&](int q, int p) {
    return ((f[q] + double(q) * q) - (f[p] + double(p) * p)) / (2.0 * (q - p));
  };
  int k = 0;
  v[0] = 0;
  z[0] = -inf;
  z[1] = inf;
  for (int q = 1; q < n; ++q) {
    double s = meet(q, v[size_t(k)]);
    // A parabola overtaken before its own stretch begins is dropped. The minus infinity in z[0]
    // keeps k from falling below 0.
    while (s <= z[size_t(k)]) {
      --k;
      s = meet(q, v[size_t(k)]);
    }
    ++k;
    v[size_t(k)] = q;
    z[size_t(k)] = s;
    z[size_t(k) + 1] = inf;
  }
  k = 0;
  for (int q = 0; q < n; ++q) {
    while (z[size_t(k) + 1] < q) ++k;
    int p = v[size_t(k)];
    d[q] = double(q - p) * (q - p) + f[p];
  }
}

}  // namespace

OccupancyGrid::OccupancyGrid(double minX, double minY, double maxX, double maxY, double cell)
    : x0_(minX), y0_(minY), cell_(cell) {
  w_ = std::max(1, int(std::ceil((maxX - minX) / cell)));
  h_ = std::max(1, int(std::ceil((maxY - minY) / cell)));
  ground_.assign(size_t(w_) * size_t(h_), 0);
  owner_.assign(size_t(w_) * size_t(h_), kFree);
}

template <class F> void OccupancyGrid::cover(const Footprint& f, double grow, F&& mark) {
  double c = std::cos(f.angle), s = std::sin(f.angle);
  double hx = f.hx + grow, hy = f.hy + grow;
  // Half sizes of the upright box round the turned rectangle; they limit the cells to test. A
  // footprint outside the grid leaves an empty range.
  double ex = std::abs(c) * hx + std::abs(s) * hy, ey = std::abs(s) * hx + std::abs(c) * hy;
  int i0 = std::max(0, int(std::floor((f.cx - ex - x0_) / cell_)));
  int i1 = std::min(w_ - 1, int(std::floor((f.cx + ex - x0_) / cell_)));
  int j0 = std::max(0, int(std::floor((f.cy - ey - y0_) / cell_)));
  int j1 = std::min(h_ - 1, int(std::floor((f.cy + ey - y0_) / cell_)));
  for (int j = j0; j <= j1; ++j)
    for (int i = i0; i <= i1; ++i) {
      double dx = x0_ + (i + 0.5) * cell_ - f.cx, dy = y0_ + (j + 0.5) * cell_ - f.cy;
      if (std::abs(dx * c + dy * s) <= hx && std::abs(-dx * s + dy * c) <= hy)
        mark(size_t(j) * size_t(w_) + size_t(i));
    }
}

void OccupancyGrid::addGround(const Footprint& f) {
  cover(f, 0, [&](size_t k) { ground_[k] = 1; });
}

// Where obstacles overlap, the one added last owns the cell.
void OccupancyGrid::addObstacle(const Footprint& f) {
  // Grown by half a cell's diagonal, so a cell's centre stands for its whole square.
  cover(f, cell_ * 0.71, [&](size_t k) { owner_[k] = f.object; });
}

void OccupancyGrid::finish() {
  size_t n = size_t(w_) * size_t(h_);
  // Finite on purpose: with infinity, meet would subtract infinity from infinity and yield NaN.
  const double big = 1e12;
  std::vector<double> f(n);
  for (size_t k = 0; k < n; ++k) {
    // An obstacle off the ground keeps its own id.
    if (!ground_[k] && owner_[k] == kFree) owner_[k] = kOffGround;
    f[k] = owner_[k] == kFree ? big : 0;
  }
  dist_.assign(n, 0);
  std::vector<int> v;
  std::vector<double> z, col(static_cast<size_t>(h_)), out(static_cast<size_t>(std::max(w_, h_)));
  for (int i = 0; i < w_; ++i) {
    for (int j = 0; j < h_; ++j) col[size_t(j)] = f[size_t(j) * size_t(w_) + size_t(i)];
    edt1(col.data(), out.data(), h_, v, z);
    for (int j = 0; j < h_; ++j) f[size_t(j) * size_t(w_) + size_t(i)] = out[size_t(j)];
  }
  // The row pass adds its squared offset to the column's result: 3 rows and 4 columns away give 9
  // + 16 = 25, so 5 cells.
  for (int j = 0; j < h_; ++j) {
    double* row = f.data() + size_t(j) * size_t(w_);
    edt1(row, out.data(), w_, v, z);
    for (int i = 0; i < w_; ++i) dist_[size_t(j) * size_t(w_) + size_t(i)] = float(std::sqrt(out[size_t(i)]) * cell_);
  }
}

bool OccupancyGrid::cellIndex(double x, double y, int* i, int* j) const {
  // Tested before the cast, which would round -0.4 up to cell 0.
  double fi = (x - x0_) / cell_, fj = (y - y0_) / cell_;
  if (fi < 0 || fj < 0 || fi >= w_ || fj >= h_) return false;
  *i = int(fi);
  *j = int(fj);
  return true;
}

double OccupancyGrid::clearance(double x, double y) const {
  int i, j;
  if (!cellIndex(x, y, &i, &j)) return 0;
  return dist_[size_t(j) * size_t(w_) + size_t(i)];
}

uint32_t OccupancyGrid::blocker(double x, double y) const {
  int i, j;
  if (!cellIndex(x, y, &i, &j)) return kOffGround;
  return owner_[size_t(j) * size_t(w_) + size_t(i)];
}

}  // namespace pk::engine::autopilot

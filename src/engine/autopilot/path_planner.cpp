/*
 * Searches for a drivable way to one of several goal poses with a weighted A* over position and
 * heading, driving both forwards and backwards. plan tries the margins in order and, when none
 * works, looks for an object to blame. search first floods distances out from the goals it can
 * use, which gives both an early refusal and the heuristic, then grows short arcs and at intervals
 * tries an exact curve onto a goal. clearOf and the flood read clearances, so a grid must have its
 * distances computed before it is used here.
 */
#include "engine/autopilot/path_planner.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <queue>
#include <unordered_map>

#include "engine/autopilot/dubins.h"
#include "engine/autopilot/reeds_shepp.h"

namespace pk::engine::autopilot {

namespace {

// Longer than a search cell's diagonal (0.42 m), so a straight step lands in a new cell and is not
// dropped as a repeat of its parent.
constexpr double kStep = 0.8;         // metres of one search arc
constexpr double kSample = 0.2;       // collision samples along arcs and final paths
constexpr double kCell = 0.3;         // search cell
// Five degrees a bin.
constexpr int kHeadings = 72;         // search heading bins
constexpr double kFlowCell = 0.4;     // cell of the obstacle-aware distance heuristic
constexpr double kReverseCost = 1.4;  // a metre backwards costs this many forwards
constexpr double kSwitchCost = 3.0;   // metres added for each change of direction
constexpr double kSteerCost = 0.1;    // per metre of full-lock arc
// Above 1 the search leans towards the goal and expands fewer nodes, at the price that the way
// found may not be the cheapest.
constexpr double kWeight = 1.6;       // heuristic weight: fast, near-shortest
constexpr double kLaneCost = 4.0;     // a metre in a traffic lane costs this many more

// A step of the search tree. parent is an index, not a pointer, because the vector of nodes moves
// as it grows; -1 marks the start.
struct Node {
  Pose pose;
  double g = 0;
  int parent = -1;
  // Heading change per metre travelled, whichever way the car moves: advance gets k * dir and a
  // signed length, so the two signs cancel. Reversing 0.8 m with k = 0.2 still adds 0.16 rad.
  double k = 0;  // curvature of the arc that led here
  int dir = 1;
};

// Distances from the goal's body centres over cells that the car's centre may pass.
struct Flow {
  int w = 0, h = 0;
  double x0 = 0, y0 = 0;
  std::vector<float> dist;
  // Infinity means outside the map or not reached from a goal.
  float at(double x, double y) const {
    int i = int((x - x0) / kFlowCell), j = int((y - y0) / kFlowCell);
    if (i < 0 || j < 0 || i >= w || j >= h) return std::numeric_limits<float>::infinity();
    return dist[size_t(j) * size_t(w) + size_t(i)];
  }
};

// Dijkstra from all the goals at once, so each cell ends with the distance to its nearest goal.
// pass is the least clearance a cell needs to be entered.
Flow flood(const OccupancyGrid& grid, const std::vector<std::array<double, 2>>& from, double pass) {
  Flow f;
  f.x0 = grid.minX();
  f.y0 = grid.minY();
  f.w = int(grid.width() * grid.cell() / kFlowCell);
  f.h = int(grid.height() * grid.cell() / kFlowCell);
  f.dist.assign(size_t(f.w) * size_t(f.h), std::numeric_limits<float>::infinity());
  std::vector<uint8_t> open(f.dist.size());
  for (int j = 0; j < f.h; ++j)
    for (int i = 0; i < f.w; ++i)
      open[size_t(j) * size_t(f.w) + size_t(i)] =
          grid.clearance(f.x0 + (i + 0.5) * kFlowCell, f.y0 + (j + 0.5) * kFlowCell) >= pass;
  using Item = std::pair<float, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<>> q;
  // Goal cells are seeded without the open test, so a goal in a tight bay can still spread to its
  // open neighbours.
  for (auto& p : from) {
    int i = int((p[0] - f.x0) / kFlowCell), j = int((p[1] - f.y0) / kFlowCell);
    if (i < 0 || j < 0 || i >= f.w || j >= f.h) continue;
    int k = j * f.w + i;
    f.dist[size_t(k)] = 0;
    q.push({0.f, k});
  }
  const int di[8] = {1, -1, 0, 0, 1, 1, -1, -1}, dj[8] = {0, 0, 1, -1, 1, -1, 1, -1};
  while (!q.empty()) {
    auto [d, k] = q.top();
    q.pop();
    // A cell may be queued again when a shorter way turns up; the older, longer entry is skipped
    // here.
    if (d > f.dist[size_t(k)]) continue;
    int i = k % f.w, j = k / f.w;
    for (int n = 0; n < 8; ++n) {
      int a = i + di[n], b = j + dj[n];
      if (a < 0 || b < 0 || a >= f.w || b >= f.h) continue;
      int m = b * f.w + a;
      if (!open[size_t(m)]) continue;
      float nd = d + float(kFlowCell * (n < 4 ? 1.0 : 1.41421356));
      if (nd < f.dist[size_t(m)]) {
        f.dist[size_t(m)] = nd;
        q.push({nd, m});
      }
    }
  }
  return f;
}

// Poses sit away from the middle of the body by centreOffset along the heading, while clearances
// are wanted round the middle.
std::array<double, 2> bodyCentre(const CarShape& car, const Pose& p) {
  double c = car.centreOffset();
  return {p.x + c * std::cos(p.heading), p.y + c * std::sin(p.heading)};
}

}  // namespace

bool PathPlanner::clearOf(const OccupancyGrid& grid, const Pose& p, double margin) const {
  double ch = std::cos(p.heading), sh = std::sin(p.heading);
  const auto centre = bodyCentre(car_, p);
  const double cx = centre[0], cy = centre[1];
  double hl = car_.length / 2, hw = car_.width / 2;
  double dc = grid.clearance(cx, cy);
  // Two cheap tests settle many poses. For a 4.4 by 1.8 m car and a margin of 0.1, a clearance of
  // 2.48 m at the centre covers the corners from any angle, and one below 1.0 m cannot fit the
  // width. Between them the outline is sampled.
  if (dc >= std::hypot(hl, hw) + margin) return true;
  if (dc < std::min(hl, hw) + margin) return false;
  auto at = [&](double lon, double lat) {
    return grid.clearance(cx + lon * ch - lat * sh, cy + lon * sh + lat * ch);
  };
  // Along the middle: nothing nearer than the body's nearest edge plus the margin.
  for (double t = -hl; t <= hl + 1e-9; t += 0.25)
    if (at(t, 0) < std::min(hw, hl - std::abs(t)) + margin) return false;
  // Round the edge.
  for (double t = -hl; t <= hl + 1e-9; t += 0.25)
    if (at(t, hw) < margin || at(t, -hw) < margin) return false;
  for (double t = -hw; t <= hw + 1e-9; t += 0.25)
    if (at(hl, t) < margin || at(-hl, t) < margin) return false;
  return true;
}

// Returns the first blocked cell in scan order, not the nearest, and uses no margin. A goal
// refused only for its margin therefore yields kFree, and plan goes on to separator.
uint32_t PathPlanner::blockerAt(const Pose& p) const {
  Footprint f = carFootprint(car_, p);
  double ch = std::cos(f.angle), sh = std::sin(f.angle);
  for (double a = -f.hx; a <= f.hx + 1e-9; a += grid_.cell())
    for (double b = -f.hy; b <= f.hy + 1e-9; b += grid_.cell()) {
      uint32_t o = grid_.blocker(f.cx + a * ch - b * sh, f.cy + a * sh + b * ch);
      if (o != OccupancyGrid::kFree) return o;
    }
  return OccupancyGrid::kFree;
}

// The object in the way: the cheapest way from the start to the goal, where passing an
// obstacle costs dearly, names the one it passes through most.
uint32_t PathPlanner::separator(const Pose& start, const Pose& goal, double margin) const {
  double pass = car_.width / 2 + margin;
  int w = int(grid_.width() * grid_.cell() / kFlowCell), h = int(grid_.height() * grid_.cell() / kFlowCell);
  if (w <= 0 || h <= 0) return OccupancyGrid::kFree;
  auto centre = [&](int k) {
    return std::array<double, 2>{grid_.minX() + (k % w + 0.5) * kFlowCell, grid_.minY() + (k / w + 0.5) * kFlowCell};
  };
  auto cellOf = [&](const std::array<double, 2>& p) {
    int i = int((p[0] - grid_.minX()) / kFlowCell), j = int((p[1] - grid_.minY()) / kFlowCell);
    return i < 0 || j < 0 || i >= w || j >= h ? -1 : j * w + i;
  };
  std::vector<float> cost(size_t(w) * size_t(h));
  for (int k = 0; k < w * h; ++k) {
    auto c = centre(k);
    // Tight cells are dear but not closed, so a route exists even through a wall. A detour is
    // preferred while it costs less than 40 open cells for each tight one.
    cost[size_t(k)] = grid_.clearance(c[0], c[1]) >= pass ? 1.f : 40.f;
  }
  // The search runs from the goal, so the parent links lead from the start back to it. A pose
  // outside the grid gives -1 and no culprit.
  int from = cellOf(bodyCentre(car_, goal)), to = cellOf(bodyCentre(car_, start));
  if (from < 0 || to < 0) return OccupancyGrid::kFree;
  std::vector<float> dist(cost.size(), std::numeric_limits<float>::infinity());
  std::vector<int> parent(cost.size(), -1);
  using Item = std::pair<float, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<>> q;
  dist[size_t(from)] = 0;
  q.push({0.f, from});
  const int di[8] = {1, -1, 0, 0, 1, 1, -1, -1}, dj[8] = {0, 0, 1, -1, 1, -1, 1, -1};
  while (!q.empty()) {
    auto [d, k] = q.top();
    q.pop();
    if (d > dist[size_t(k)]) continue;
    if (k == to) break;
    for (int n = 0; n < 8; ++n) {
      int a = k % w + di[n], b = k / w + dj[n];
      if (a < 0 || b < 0 || a >= w || b >= h) continue;
      int m = b * w + a;
      float nd = d + cost[size_t(m)] * float(n < 4 ? 1.0 : 1.41421356);
      if (nd < dist[size_t(m)]) {
        dist[size_t(m)] = nd;
        parent[size_t(m)] = k;
        q.push({nd, m});
      }
    }
  }
  std::map<uint32_t, int> crossed;
  for (int k = to; k >= 0; k = parent[size_t(k)]) {
    // Costs are 1 or 40, so this skips the open cells and only tight ones vote.
    if (cost[size_t(k)] < 2) continue;
    // The nearest blocked cell names what narrows the way here.
    auto c = centre(k);
    double bestD = 1e18;
    uint32_t who = OccupancyGrid::kFree;
    for (double dx = -pass; dx <= pass; dx += grid_.cell())
      for (double dy = -pass; dy <= pass; dy += grid_.cell()) {
        uint32_t o = grid_.blocker(c[0] + dx, c[1] + dy);
        double d = dx * dx + dy * dy;
        if (o != OccupancyGrid::kFree && d < bestD) bestD = d, who = o;
      }
    if (who != OccupancyGrid::kFree) ++crossed[who];
  }
  // The map runs through ids in ascending order and a count must be greater to win, so equal
  // counts go to the lower id. A route with no tight cells returns kFree.
  uint32_t best = OccupancyGrid::kFree;
  int most = 0;
  for (auto& [o, n] : crossed)
    if (n > most || (best == OccupancyGrid::kOffGround && o != OccupancyGrid::kOffGround)) most = n, best = o;
  return best;
}

PlanResult PathPlanner::plan(const Pose& start, const std::vector<Pose>& goals,
                             const std::vector<double>& margins, int maxExpansions) const {
  // expansions adds up over all the tries, while the path is cleared before each. With a limit of
  // 8000, every margin but the last gets 2000 expansions. An empty list of margins runs no search
  // and goes straight to the diagnosis.
  PlanResult out;
  for (size_t i = 0; i < margins.size(); ++i) {
    double m = margins[i];
    out.path.clear();
    // The roomier margins are wishes: they get a share of the effort, the last one all of it.
    if (search(start, goals, m, i + 1 < margins.size() ? maxExpansions / 4 : maxExpansions, out)) {
      out.found = true;
      out.margin = m;
      return out;
    }
  }
  // Why not: something in the bay itself, or a wall between the start and the bay.
  double m = margins.empty() ? 0 : margins.back();
  // The bays are checked before the way to them, since something standing on a goal is the plainer
  // answer.
  for (const Pose& g : goals) {
    uint32_t b = blockerAt(g);
    if (b != OccupancyGrid::kFree) {
      out.blocker = b;
      return out;
    }
  }
  if (!goals.empty()) out.blocker = separator(start, goals.front(), m);
  return out;
}

bool PathPlanner::search(const Pose& start, const std::vector<Pose>& goals, double margin,
                         int maxExpansions, PlanResult& out) const {
  // Goals that fail at this margin are left out, so one obstructed goal does not spoil the others.
  std::vector<Pose> reachable;
  for (const Pose& g : goals)
    if (clear(g, margin)) reachable.push_back(g);
  if (reachable.empty()) return false;
  std::vector<std::array<double, 2>> centres;
  for (const Pose& g : reachable) centres.push_back(bodyCentre(car_, g));
  // The body's centre keeps half a width from everything; cells are sampled coarsely, so the
  // flood lets a little less through and a start it cannot reach has no way in at all.
  Flow flow = flood(grid_, centres, car_.width / 2 + margin * 0.5 - kFlowCell * 0.75);
  {
    // For a 1.8 m wide car and a margin of 0.1 the flood asks for 0.9 + 0.05 - 0.3 = 0.65 m. A
    // start it did not reach is refused here, before any node is expanded.
    auto c = bodyCentre(car_, start);
    if (!std::isfinite(flow.at(c[0], c[1]))) return false;
  }

  double radius = 1 / car_.maxCurvature;
  // Takes the larger of the way round obstacles and the straight line. Neither knows about
  // headings or changes of direction, which only the real costs carry.
  auto heuristic = [&](const Pose& p) {
    auto c = bodyCentre(car_, p);
    double h = flow.at(c[0], c[1]);
    double e = 1e18;
    for (auto& g : centres) e = std::min(e, std::hypot(c[0] - g[0], c[1] - g[1]));
    // A centre 5 m from the nearest goal is rated 35, so such a pose is tried late but not
    // discarded.
    if (!std::isfinite(h)) h = e * 3 + 20;  // the centre's cell is tight; keep it possible
    return std::max(h, e);
  };
  auto key = [&](const Pose& p) -> uint64_t {
    int64_t i = int64_t(std::floor((p.x - grid_.minX()) / kCell));
    int64_t j = int64_t(std::floor((p.y - grid_.minY()) / kCell));
    // Adding kHeadings keeps the modulo's operand positive: -90 degrees becomes -18 + 72 = bin 54,
    // and +90 degrees becomes 90 % 72 = bin 18.
    int64_t a = int64_t(std::floor(wrapAngle(p.heading) / kTau * kHeadings + kHeadings)) % kHeadings;
    // Cells stay distinct while a row holds fewer than 100000 of them, which is 30 km.
    return uint64_t((j * 100000 + i) * kHeadings + a);
  };
  // Every arc's poses, checked every kSample metres.
  auto arcClear = [&](const Pose& from, double k, int dir, double m, Pose* end) {
    // Four checks an arc. Each is measured from the arc's start, so rounding does not build up,
    // and end is written only when all of them pass.
    int n = int(std::ceil(kStep / kSample));
    Pose p = from;
    for (int s = 1; s <= n; ++s) {
      p = advance(from, k * dir, dir * kStep * s / n);
      if (!clear(p, m)) return false;
    }
    *end = p;
    return true;
  };
  // A short exact path onto a goal: one way (forwards or backwards) or with shunts.
  auto shot = [&](const Pose& from, Path& tail) {
    struct Candidate {
      ShotPath path;
      double cost;
    };
    std::vector<Candidate> cands;
    for (const Pose& g : reachable) {
      // Rules out long loops: a goal 10 m away with a 5 m radius allows 23 m.
      double limit = 1.3 * std::hypot(g.x - from.x, g.y - from.y) + 2 * radius;
      auto keep = [&](const ShotPath& sp) {
        if (sp.length() > limit) return;
        double back = 0;
        for (auto& sg : sp.seg) back += sg.length < 0 ? -sg.length : 0;
        // Priced like the search's own arcs: 6 m with 2 m of it backwards and one reversal costs 6
        // + 0.8 + 3 = 9.8.
        cands.push_back({sp, sp.length() + (kReverseCost - 1) * back + kSwitchCost * sp.reversals()});
      };
      for (const ShotPath& sp : reedsSheppPaths(from, g, radius)) keep(sp);
      for (int dir : {1, -1}) {
        // Both ends are turned round, since the words themselves only drive forwards.
        Pose a = from, b = g;
        if (dir < 0) {
          a.heading = wrapAngle(a.heading + kTau / 2);
          b.heading = wrapAngle(b.heading + kTau / 2);
        }
        // Backwards, the car turned round drives the word: the turns swap sides.
        for (const DubinsPath& dp : dubinsPaths(a, b, radius)) {
          ShotPath sp;
          for (int i = 0; i < 3; ++i) sp.seg[i] = {dp.seg[i].turn * dir, dp.seg[i].length * dir};
          keep(sp);
        }
      }
    }
    // Cheapest first, so the first candidate that passes is the best one. A pose that fails
    // offLanes rejects a shot outright, while the search's arcs only pay for it.
    std::sort(cands.begin(), cands.end(), [](auto& x, auto& y) { return x.cost < y.cost; });
    for (const Candidate& c : cands) {
      Path t;
      sampleShot(from, c.path, radius, kSample, t);
      bool ok = true;
      for (auto& pp : t)
        if (!clear(pp.pose, margin) || !offLanes(pp.pose)) {
          ok = false;
          break;
        }
      if (ok) {
        tail = std::move(t);
        return true;
      }
    }
    return false;
  };

  std::vector<Node> nodes;
  nodes.push_back({start, 0, -1, 0, 1});
  // The lowest cost found so far for each cell and heading bin.
  std::unordered_map<uint64_t, double> best;
  using Item = std::pair<double, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
  open.push({kWeight * heuristic(start), 0});
  best[key(start)] = 0;
  const double ks[5] = {-car_.maxCurvature, -car_.maxCurvature / 2, 0, car_.maxCurvature / 2, car_.maxCurvature};
  int expansions = 0;
  Path tail;
  int goalNode = -1;
  while (!open.empty() && expansions < maxExpansions) {
    auto [f, idx] = open.top();
    open.pop();
    Node cur = nodes[size_t(idx)];
    // The queue has no way to lower an entry, so a node beaten since it was queued is recognised
    // by its cost and dropped.
    if (cur.g > best[key(cur.pose)] + 1e-9) continue;
    ++expansions;
    double e = 1e18;
    for (const Pose& g : reachable) e = std::min(e, std::hypot(g.x - cur.pose.x, g.y - cur.pose.y));
    // Shots are dear, so within 30 m every fourth expansion tries one and within 8 m each does.
    // The remainder is 1 so that the first expansion, from the start itself, already qualifies.
    if ((e < 30 && expansions % 4 == 1) || e < 8) {
      if (shot(cur.pose, tail)) {
        goalNode = idx;
        break;
      }
    }
    for (int dir : {1, -1})
      for (double k : ks) {
        Pose next;
        // A car that stands close to something may still leave it by the first arc.
        if (!arcClear(cur.pose, k, dir, cur.parent < 0 ? std::min(margin, 0.02) : margin, &next)) continue;
        // A full-lock arc backwards costs 0.8 * 1.4 + 0.1 * 0.8 = 1.2, and 4.2 when it also
        // changes direction. The start has no parent, so its first arc may go either way without
        // the surcharge.
        double cost = kStep * (dir > 0 ? 1 : kReverseCost) + kSteerCost * kStep * std::abs(k) / car_.maxCurvature;
        if (cur.parent >= 0 && dir != cur.dir) cost += kSwitchCost;
        // A small charge for moving the wheel, which favours steady curves among near equals.
        if (cur.parent >= 0 && k != cur.k) cost += 0.05;
        // Judged at the arc's end alone, and adds 3.2 for the arc.
        if (!offLanes(next)) cost += kLaneCost * kStep;
        double g = cur.g + cost;
        uint64_t kk = key(next);
        auto it = best.find(kk);
        // Only a strictly cheaper arrival reopens a cell; the replaced node stays in nodes because
        // others may have it as parent.
        if (it != best.end() && it->second <= g) continue;
        best[kk] = g;
        nodes.push_back({next, g, idx, k, dir});
        open.push({g + kWeight * heuristic(next), int(nodes.size() - 1)});
      }
  }
  // Counted for failed searches too.
  out.expansions += expansions;
  if (goalNode < 0) return false;
  std::vector<int> chain;
  // Stops before node 0, so the start is not in the chain; a shot straight from the start leaves
  // it empty.
  for (int i = goalNode; i > 0; i = nodes[size_t(i)].parent) chain.push_back(i);
  std::reverse(chain.begin(), chain.end());
  Path& path = out.path;
  // The start takes the direction of what follows it, because the follower splits legs where the
  // direction changes.
  path.push_back({start, chain.empty() ? (tail.empty() ? 1 : tail.front().direction) : nodes[size_t(chain[0])].dir});
  for (int i : chain) {
    const Node& n = nodes[size_t(i)];
    const Pose from = nodes[size_t(n.parent)].pose;
    // The arcs are redrawn at 0.1 m, eight poses each, from the same curvature and length as the
    // search used, so the path keeps to the arcs that were checked. Counting from 1 avoids
    // repeating the joint between arcs.
    int m = int(std::ceil(kStep / 0.1));
    for (int s = 1; s <= m; ++s) path.push_back({advance(from, n.k * n.dir, n.dir * kStep * s / m), n.dir});
  }
  path.insert(path.end(), tail.begin(), tail.end());
  return true;
}

}  // namespace pk::engine::autopilot

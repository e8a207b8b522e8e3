/*
 * Parks the player's car without a player. A run measures the car, reads the bay and plans a path;
 * each step then turns the path follower's output into pedals and steering, plans again when the
 * path is lost or the car stops out of place, and gives way to traffic. Collisions and the level's
 * panels end the run by changing result_. Plane coordinates are metres from where the car stood at
 * the start, X along world z and Y along world x. The car must be read before the level, and both
 * before planning, as each uses what the earlier one stored.
 */
#include "engine/autopilot/autopilot.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/autopilot/path_planner.h"
#include "engine/level/bay.h"
#include "engine/level/deck.h"
#include "engine/level/level_parts.h"

namespace pk::engine::autopilot {

namespace {

constexpr double kCell = 0.1;        // metres of the occupancy grid
constexpr double kAround = 25;       // metres of ground planned round the start and the bay
// One budget for both kinds of replan: a lost path and a stop out of place.
constexpr int kMaxReplans = 8;

// The world's horizontal (x, z) as the plane's (y, x).
double headingOf(Vec3 forward) { return std::atan2(double(forward.x), double(forward.z)); }

const char* resultName(Autopilot::Result r) {
  switch (r) {
    case Autopilot::Result::Idle: return "idle";
    case Autopilot::Result::Driving: return "driving";
    case Autopilot::Result::Completed: return "completed";
    case Autopilot::Result::Crashed: return "crashed";
    case Autopilot::Result::Failed: return "failed";
    case Autopilot::Result::Blocked: return "blocked";
    case Autopilot::Result::TimedOut: return "timeout";
  }
  return "?";
}

}  // namespace

// Decides both what planFrom steers round and what ends a run in collision, so a change here moves
// the two together. The car itself never counts.
bool Autopilot::obstacle(Scene& scene, uint32_t owner) const {
  if (owner >= scene.size() || owner == car_) return false;
  const ObjectData& d = scene.data(owner);
  return d.layer == 8 || d.tag == "Traffic Car";
}

// Flattens a turned box to a rectangle on the plane. Each half size sums the three half extents
// projected on that direction, so a tilted box is covered in full: half extents (1, 0.5, 2)
// pitched 30° about x give hx 1 and hy 0.25 + 1.73 = 1.98. The same sum on the vertical gives
// bottom and top, which may be null when not wanted.
Footprint Autopilot::footprintOf(const PhysicsWorld::SolidPart& p, double* bottom, double* top) const {
  Vec3 axes[3] = {p.rotation.rotate({1, 0, 0}), p.rotation.rotate({0, 1, 0}), p.rotation.rotate({0, 0, 1})};
  float half[3] = {p.halfExtents.x, p.halfExtents.y, p.halfExtents.z};
  // The plane axis along whichever box axis lies flattest.
  Vec3 a = std::hypot(axes[0].x, axes[0].z) >= std::hypot(axes[2].x, axes[2].z) ? axes[0] : axes[2];
  double ux = a.z, uy = a.x;  // plane (X, Y) of the world's (z, x)
  double ul = std::hypot(ux, uy);
  // Of two perpendicular axes the flatter has a horizontal length of at least about 0.7, so this
  // only guards the divisions against a degenerate rotation.
  if (ul < 1e-9) ux = 1, uy = 0, ul = 1;
  ux /= ul;
  uy /= ul;
  double vx = -uy, vy = ux;
  Footprint f;
  f.cx = p.center[2] - originZ_;
  f.cy = p.center[0] - originX_;
  f.angle = std::atan2(uy, ux);
  double vertical = 0;
  for (int k = 0; k < 3; ++k) {
    f.hx += half[k] * std::abs(axes[k].z * ux + axes[k].x * uy);
    f.hy += half[k] * std::abs(axes[k].z * vx + axes[k].x * vy);
    vertical += half[k] * std::abs(axes[k].y);
  }
  if (bottom) *bottom = p.center[1] - vertical;
  if (top) *top = p.center[1] + vertical;
  f.object = p.owner;
  return f;
}

// Takes the first active Player object that is a vehicle and derives its body box, axles and
// planning shape, all measured from the car's origin along its own axes. False when there is no
// such car, no solid part, or no wheel on one of the axles.
bool Autopilot::readCar(Scene& scene) {
  car_ = kNoObject;
  for (SceneObject o : scene.findAllWithTag("Player"))
    if (vehicles_.car(o.index()) && o.activeInHierarchy()) {
      car_ = o.index();
      break;
    }
  if (car_ == kNoObject) return false;
  const auto* car = vehicles_.car(car_);
  Quat inv = scene.worldRotation(car_).inverse();
  Vec3 at = scene.worldPosition(car_);
  // The body from its colliders, in the car's own frame.
  double x0 = 1e9, x1 = -1e9, z0 = 1e9, z1 = -1e9, y0 = 1e9, y1 = -1e9;
  parts_.clear();
  physics_.solidParts(parts_);
  for (auto& p : parts_) {
    if (p.owner != car_) continue;
    Vec3 c = inv.rotate(Vec3{float(p.center[0]), float(p.center[1]), float(p.center[2])} - at);
    Quat r = inv * p.rotation;
    Vec3 axes[3] = {r.rotate({1, 0, 0}), r.rotate({0, 1, 0}), r.rotate({0, 0, 1})};
    float half[3] = {p.halfExtents.x, p.halfExtents.y, p.halfExtents.z};
    // Half sizes of the upright box around the part in the car's frame, so a slanted collider
    // still counts in full.
    double ex = 0, ey = 0, ez = 0;
    for (int k = 0; k < 3; ++k) {
      ex += half[k] * std::abs(axes[k].x);
      ey += half[k] * std::abs(axes[k].y);
      ez += half[k] * std::abs(axes[k].z);
    }
    x0 = std::min(x0, c.x - ex), x1 = std::max(x1, c.x + ex);
    y0 = std::min(y0, c.y - ey), y1 = std::max(y1, c.y + ey);
    z0 = std::min(z0, c.z - ez), z1 = std::max(z1, c.z + ez);
  }
  // The range is still inverted as it started: no solid part belongs to the car.
  if (x1 < x0) return false;
  // Axles from the wheel colliders: the steering ones at the front.
  double front = 0, rear = 0;
  int nf = 0, nr = 0;
  for (auto& w : car->wheels) {
    const ObjectData& wd = scene.data(w.collider);
    if (!wd.wheelCollider) continue;
    double z = inv.rotate(scene.worldPosition(w.collider) - at).z;
    if (wd.wheelCollider->steers) {
      front += z;
      ++nf;
      steerWheel_ = w.collider;
    } else {
      rear += z;
      ++nr;
    }
  }
  if (!nf || !nr) return false;
  front /= nf;
  rear /= nr;
  rearAxle_ = rear;
  bodyCentreZ_ = (z0 + z1) / 2;
  bodyBottom_ = y0;
  bodyTop_ = y1;
  shape_.length = z1 - z0;
  // Symmetric about the car's own centre line even when the colliders are not: sides at -0.8 and
  // 0.9 give 1.8, not 1.7.
  shape_.width = 2 * std::max(std::abs(x0), std::abs(x1));
  shape_.rearOverhang = rear - z0;
  // The lower bound keeps the curvature below finite and positive if the axles read too close or
  // in the wrong order.
  shape_.wheelbase = std::max(0.5, front - rear);
  // Plan on a little less than full lock at the speed the car parks at, leaving the
  // follower room to correct.
  double lock = vehicle::steerLimit(car->tune, 1.8f) * 0.85;
  // Curvature is tan(steer) / wheelbase: 30° on a 2.5 m wheelbase gives 0.23 per metre, a turning
  // radius of about 4.3 m.
  shape_.maxCurvature = std::tan(lock * 3.14159265358979 / 180) / shape_.wheelbase;
  return true;
}

// Sets the plane's origin first, since the goals and every later footprint are measured from it.
// With no level shown goals_ stays empty, which planFrom turns into Blocked.
void Autopilot::readLevel(Scene& scene) {
  Vec3 at = scene.worldPosition(car_);
  originX_ = at.x;
  originZ_ = at.z;
  goals_.clear();
  decks_.clear();
  uint32_t lvObj = kNoObject;
  const level::Level* lv = scene.shownLevel(&lvObj);
  if (!lv) return;
  decks_ = lv->decks;
  levelAt_ = scene.worldPosition(lvObj);
  levelRot_ = scene.worldRotation(lvObj);
  // The bay: the middle of its four zones, along the longer side of their rectangle. The
  // zones are placed as the level's objects place them, so the goals are those a car in
  // the scene is judged by.
  const level::Level::Bay& bay = lv->bay;
  using level::LevelParts;
  Quat lvRot = scene.worldRotation(lvObj);
  float bayFloor = level::floorAt(decks_, bay.x, bay.z);
  Vec3 bayAt = scene.worldPosition(lvObj) + lvRot.rotate(Vec3{bay.x, LevelParts::round3(level::kGround + bayFloor), bay.z});
  Quat bayRot = (lvRot * (bay.heading != 0 ? Quat::fromEuler({0, bay.heading, 0}) : Quat::identity())).normalized();
  level::BayRect r = level::bayInside(bay.width, bay.length);
  std::vector<Vec3> zones;
  for (int k = 0; k < 4; ++k) {
    level::BayZone z = level::bayZone(r, k);
    zones.push_back(bayAt + bayRot.rotate(Vec3{0, LevelParts::round3(z.y), LevelParts::round3(z.z)}));
  }
  double cx = 0, cy = 0;
  for (Vec3 z : zones) cx += z.z - originZ_, cy += z.x - originX_;
  cx /= 4;
  cy /= 4;
  // Second moments of the zone centres; their main axis is the direction of widest spread,
  // whatever order the zones come in.
  double sxx = 0, syy = 0, sxy = 0;
  for (Vec3 z : zones) {
    double dx = z.z - originZ_ - cx, dy = z.x - originX_ - cy;
    sxx += dx * dx, syy += dy * dy, sxy += dx * dy;
  }
  double axis = 0.5 * std::atan2(2 * sxy, sxx - syy);
  double l1 = (sxx + syy) / 2 + std::hypot((sxx - syy) / 2, sxy), l2 = (sxx + syy) - l1;
  // l1 and l2 are the spreads along and across the axis. Centres at (±2, ±1) give 16 and 4, a
  // clear direction; below a ratio of 1.3 the zones are too near a square to tell, so the bay's
  // own heading decides.
  if (l1 < 1.3 * l2) axis = headingOf(bayRot.rotate(Vec3::forward()));
  double offset = bodyCentreZ_ - rearAxle_;
  bayWidth_ = LevelParts::round3(bay.width), bayLength_ = LevelParts::round3(bay.length);
  // Nose first and tail first both count, hence two goals. A pose is that of the rear axle, so the
  // offset brings the body's middle onto the bay's centre: with the middle 1.3 m ahead of the
  // axle, heading 0 puts the goal 1.3 m short of cx.
  for (double h : {axis, axis + kTau / 2}) {
    h = wrapAngle(h);
    goals_.push_back({cx - offset * std::cos(h), cy - offset * std::sin(h), h});
  }
}

// The floor's height above the level's ground under the world's (x, z): a deck, a ramp, or 0.
double Autopilot::floorUnder(double x, double z) const {
  if (decks_.empty()) return 0;
  Vec3 local = levelRot_.inverse().rotate(Vec3{float(x), levelAt_.y, float(z)} - levelAt_);
  return level::floorAt(decks_, local.x, local.z);
}

// Decks and their ramps are floor to drive on, though they stand higher than the ground.
void Autopilot::addDecks(OccupancyGrid& grid) const {
  for (const level::Level::Deck& d : decks_) {
    float h = d.heading * 3.14159265f / 180.0f;
    Vec3 along = levelRot_.rotate(Vec3{std::sin(h), 0, std::cos(h)}), across = levelRot_.rotate(Vec3{std::cos(h), 0, -std::sin(h)});
    // u runs across the deck and v along it, from its centre; hx is the half size along, to match
    // the angle taken from along.
    auto plane = [&](float u, float v, double hx, double hy) {
      Vec3 w = levelAt_ + levelRot_.rotate(Vec3{d.x, 0, d.z}) + across * u + along * v;
      return Footprint{w.z - originZ_, w.x - originX_, hx, hy, std::atan2(double(along.x), double(along.z)), kNoObject};
    };
    grid.addGround(plane(0, 0, d.length / 2, d.width / 2));
    // A little past both ends of the ramp, so it joins the ground and the deck.
    grid.addGround(plane(d.rampAt, -d.length / 2 - d.rampLength / 2, d.rampLength / 2 + 0.2, d.rampWidth / 2));
  }
}

// Rebuilds the grid, the traffic lists and the path from the scene as it stands. Success installs
// a new follower and restarts settle_; failure sets result_ to Blocked with a reason and leaves
// the old follower in place.
bool Autopilot::planFrom(Scene& scene) {
  CarReading now = reading(scene);
  if (goals_.empty()) {
    result_ = Result::Blocked;
    why_ = "no level with a bay is shown";
    return false;
  }
  double gx = 0, gy = 0;
  for (auto& g : goals_) gx += g.x / double(goals_.size()), gy += g.y / double(goals_.size());
  // Covers the car and the middle of the goals with kAround to spare: a car at 0 and goals at 12
  // span -25 to 37 on that axis.
  OccupancyGrid grid(std::min(now.pose.x, gx) - kAround, std::min(now.pose.y, gy) - kAround,
                     std::max(now.pose.x, gx) + kAround, std::max(now.pose.y, gy) + kAround, kCell);
  // Ground at the car's wheels; obstacles from just above it to the roof.
  double ground = scene.worldPosition(car_).y;
  Vec3 at = scene.worldPosition(car_);
  Quat rot = scene.worldRotation(car_);
  double low = at.y + bodyBottom_ - 0.4, high = at.y + bodyTop_;
  if (const auto* car = vehicles_.car(car_)) {
    double sum = 0;
    int n = 0;
    for (auto& w : car->wheels)
      if (const auto& wc = scene.data(w.collider).wheelCollider) {
        Vec3 top = scene.worldPosition(w.collider) + rot.rotate(wc->center);
        // Estimated contact height, with the suspension half compressed: centre at 0.45, radius
        // 0.35 and travel 0.2 give 0. The mean over the wheels evens out a slope.
        sum += top.y - wc->radius - wc->suspensionDistance * 0.5;
        ++n;
      }
    if (n) ground = sum / n;
  }
  // The 0.4 m allowed below the body can reach under the floor; this leaves out parts that rise
  // less than 3 cm above the ground.
  low = std::max(low, ground + 0.03);
  // Heights are judged against the floor each part stands on: a car on a deck is seen from
  // the ground below it, a wall at the ground from the deck.
  double carFloor = floorUnder(at.x, at.z), base = ground - carFloor;
  fixed_.clear();
  traffic_.clear();
  parts_.clear();
  physics_.solidParts(parts_);
  bool anyGround = false;
  for (auto& p : parts_) {
    if (p.owner == car_ || scene.data(p.owner).tag == "Player") continue;
    double bottom, top;
    Footprint f = footprintOf(p, &bottom, &top);
    if (obstacle(scene, p.owner)) {
      // Moves the height window to the floor under the part: seen from a deck 3 m up, a part over
      // the ground has rise -3 and is judged as if the car stood down there.
      double rise = floorUnder(p.center[0], p.center[2]) - carFloor;
      if (top < low + rise || bottom > high + rise) continue;
      // Traffic stays out of the grid, as its present place says little about later; mustYield
      // watches it during the drive. An owner can have several parts but is listed once.
      if (p.moving || scene.data(p.owner).tag == "Traffic Car") {
        if (std::find(traffic_.begin(), traffic_.end(), p.owner) == traffic_.end()) traffic_.push_back(p.owner);
        continue;
      }
      grid.addObstacle(f);
      fixed_.push_back(f);
    } else if (!p.moving && ((top > ground - 0.6 && top < ground + 0.25) || (top > base - 0.6 && top < base + 0.25))) {
      // Floor is a still part whose top lies near the car's ground or near the level's base, so
      // from a 3 m deck tops around 3 and around 0 both qualify.
      grid.addGround(f);
      anyGround = true;
    }
  }
  // With no floor part found, one huge rectangle stands in, so that missing ground does not bar
  // the way.
  if (!anyGround) grid.addGround({0, 0, 1e6, 1e6, 0, kNoObject});
  addDecks(grid);
  grid.finish();
  // Traffic lanes: each route's legs as wide as a car and a half, with room at the turns.
  OccupancyGrid lanes(grid.minX(), grid.minY(), grid.minX() + grid.width() * kCell,
                      grid.minY() + grid.height() * kCell, kCell * 2);
  lanes.addGround({0, 0, 1e6, 1e6, 0, kNoObject});
  bool anyLane = false;
  for (uint32_t t : traffic_) {
    const auto* tc = trafficSystem_ ? trafficSystem_->car(t) : nullptr;
    if (!tc || tc->waypoints.size() < 2) continue;
    size_t n = tc->waypoints.size();
    for (size_t i = 0; i < n; ++i) {
      // The modulo closes the route: the leg from the last waypoint back to the first is a lane
      // too.
      Vec3 a = scene.worldPosition(tc->waypoints[i]), b = scene.worldPosition(tc->waypoints[(i + 1) % n]);
      double ax = a.z - originZ_, ay = a.x - originX_, bx = b.z - originZ_, by = b.x - originX_;
      double len = std::hypot(bx - ax, by - ay);
      // Lane cells carry the traffic car's index, which track reads back to tell whose route was
      // crossed.
      lanes.addObstacle({(ax + bx) / 2, (ay + by) / 2, len / 2, 1.6, std::atan2(by - ay, bx - ax), t});
      lanes.addObstacle({ax, ay, 3.5, 3.5, 0, t});
      anyLane = true;
    }
  }
  lanes.finish();
  const std::vector<double> margins{0.4, 0.25, 0.12, 0.04};
  PlanResult plan = PathPlanner(grid, shape_, anyLane ? &lanes : nullptr).plan(now.pose, goals_, margins);
  // A bay beside the traffic's way: reach it anyway, yielding to the cars as they come.
  if (!plan.found && anyLane) plan = PathPlanner(grid, shape_).plan(now.pose, goals_, margins);
  // Moved only now, because the first planner was given a pointer to the local grid.
  if (anyLane) lanes_ = std::move(lanes);
  if (!plan.found) {
    result_ = Result::Blocked;
    // Values from kOffGround up are not object indices, so only smaller ones can name a culprit.
    culprit_ = plan.blocker < OccupancyGrid::kOffGround ? plan.blocker : kNoObject;
    why_ = plan.blocker == OccupancyGrid::kOffGround ? "no way in on the ground"
           : culprit_ != kNoObject                   ? "no way into the bay"
                                                     : "no way into the bay found";
    return false;
  }
  follower_ = PathFollower(shape_, std::move(plan.path));
  settle_ = 0;
  return true;
}

// Gives the rear axle's pose, the point the goals are set for. Position comes from the physics
// body if there is one, else from the scene; heading is always the scene's. Speed is taken along
// the nose, so it is negative in reverse.
CarReading Autopilot::reading(Scene& scene) const {
  CarReading r;
  Quat rot = scene.worldRotation(car_);
  Vec3 fwd = rot.rotate(Vec3::forward());
  double pos[3];
  if (!physics_.bodyPosition(car_, pos)) {
    Vec3 p = scene.worldPosition(car_);
    pos[0] = p.x, pos[1] = p.y, pos[2] = p.z;
  }
  r.pose.heading = headingOf(fwd);
  r.pose.x = pos[2] - originZ_ + fwd.z * rearAxle_;
  r.pose.y = pos[0] - originX_ + fwd.x * rearAxle_;
  const ObjectData& d = scene.data(car_);
  if (d.rigidBody) r.speed = dot(d.rigidBody->velocity, fwd);
  if (steerWheel_ != kNoObject && scene.data(steerWheel_).wheelCollider)
    r.wheelAngle = scene.data(steerWheel_).wheelCollider->steerAngle;
  if (const auto* car = vehicles_.car(car_)) r.steerLimit = vehicle::steerLimit(car->tune, float(r.speed));
  return r;
}

// Clears what an earlier run left before measuring and planning. Failure shows as result_ Blocked,
// not as a return value, and step and drive both check it.
void Autopilot::engage(Scene& scene) {
  engaged_ = true;
  result_ = Result::Driving;
  why_.clear();
  frames_ = 0;
  // Means nothing measured yet; report writes anything from 1e8 up as -1.
  closest_ = 1e9;
  driven_ = 0;
  reversals_ = 0;
  gear_ = 0;
  bayWidth_ = bayLength_ = 0;
  crossed_.clear();
  // A tiny grid with no lanes, so track can query it even if planFrom lays none.
  lanes_ = OccupancyGrid(0, 0, 1, 1, 1);
  culprit_ = kNoObject;
  replans_ = 0;
  SceneObject c = scene.find("completepanel", false), f = scene.find("failPanel", false);
  completeObj_ = c ? c.index() : kNoObject;
  failObj_ = f ? f.index() : kNoObject;
  if (!readCar(scene)) {
    result_ = Result::Blocked;
    why_ = "no player car with wheels to drive";
    return;
  }
  readLevel(scene);
  planFrom(scene);
  // Starts the distance count here, so the first step does not add a jump from an old position.
  CarReading now = reading(scene);
  lastX_ = now.pose.x, lastY_ = now.pose.y;
}

void Autopilot::track(const CarReading& now) {
  driven_ += std::hypot(now.pose.x - lastX_, now.pose.y - lastY_);
  lastX_ = now.pose.x, lastY_ = now.pose.y;
  // A change of gear counts once the car really moves the other way, not at a standstill.
  int gear = now.speed > 0.3 ? 1 : now.speed < -0.3 ? -1 : 0;
  if (gear && gear_ && gear != gear_) ++reversals_;
  // Standing still keeps the last gear: forward, stop, forward is no reversal, while 0.5 then -0.5
  // counts one.
  if (gear) gear_ = gear;
  Footprint body = carFootprint(shape_, now.pose);
  // Tests the body's middle only, so clipping a lane's edge does not count as crossing it.
  uint32_t t = lanes_.blocker(body.cx, body.cy);
  if (t < OccupancyGrid::kOffGround && std::find(crossed_.begin(), crossed_.end(), t) == crossed_.end())
    crossed_.push_back(t);
}

// Refills parts_, which mustYield reads later in the same step, so this has to run first. Gaps are
// taken on the plane, against the fixed obstacles and traffic of the latest plan, and the smallest
// is kept.
void Autopilot::measure(Scene& scene) {
  parts_.clear();
  physics_.solidParts(parts_);
  std::vector<Footprint> mine;
  for (auto& p : parts_)
    if (p.owner == car_) mine.push_back(footprintOf(p, nullptr, nullptr));
  for (auto& m : mine) {
    for (auto& f : fixed_) closest_ = std::min(closest_, footprintDistance(m, f));
    for (auto& p : parts_)
      if (std::find(traffic_.begin(), traffic_.end(), p.owner) != traffic_.end())
        closest_ = std::min(closest_, footprintDistance(m, footprintOf(p, nullptr, nullptr)));
  }
  (void)scene;
}

// Looks 3 s ahead in quarter seconds, moving traffic in a straight line at its present velocity.
// It yields only if driving on comes within 0.9 m and staying keeps 0.5 m clear; where standing
// still would be hit as well, stopping gains nothing and the car goes on.
bool Autopilot::mustYield(Scene& scene, const CarReading& now) {
  if (traffic_.empty() || follower_.finished()) return false;
  const Path& path = follower_.path();
  bool moveHits = false, stayHits = false;
  Footprint here = carFootprint(shape_, now.pose);
  for (auto& p : parts_) {
    if (std::find(traffic_.begin(), traffic_.end(), p.owner) == traffic_.end()) continue;
    Footprint t0 = footprintOf(p, nullptr, nullptr);
    const ObjectData& od = scene.data(p.owner);
    Vec3 v = od.rigidBody ? od.rigidBody->velocity : Vec3{};
    for (double t = 0; t <= 3.0; t += 0.25) {
      Footprint t1 = t0;
      t1.cx += v.z * t;
      t1.cy += v.x * t;
      // Path points are taken as 0.1 m apart: at 2 m/s and t = 1.5 the car is 30 points on. The
      // floor of 1.2 m/s makes a waiting car judge the move it is about to make, not the spot it
      // stands on; the end of the path caps the index.
      size_t k = std::min(path.size() - 1, follower_.nearest() + size_t(std::max(std::abs(now.speed), 1.2) * t / 0.1));
      if (footprintDistance(carFootprint(shape_, path[k].pose), t1) < 0.9) moveHits = true;
      if (footprintDistance(here, t1) < 0.5) stayHits = true;
    }
  }
  return moveHits && !stayHits;
}

// Outside a running drive the answer is no throttle and the handbrake on.
DriveInput Autopilot::step(Scene& scene, double dt) {
  if (!engaged_ || result_ != Result::Driving || car_ == kNoObject) return {0, 0, true};
  measure(scene);
  CarReading now = reading(scene);
  track(now);
  Controls c = follower_.step(now, dt);
  if (follower_.lost()) {
    // With the budget spent planFrom is not called and result_ is still Driving, which the check
    // below uses to add a reason; a failed plan has already set its own.
    if (++replans_ > kMaxReplans || !planFrom(scene)) {
      if (result_ == Result::Driving) {
        result_ = Result::Blocked;
        why_ = "lost the path too often";
      }
      return {0, 0, true};
    }
    // The earlier controls came from the follower just replaced, so the new one is asked with the
    // same reading.
    c = follower_.step(now, dt);
  }
  if (follower_.finished()) {
    // Stopped at the end: not square in the bay, or the meter not filling, go again.
    double off = 1e9, turned = 1e9;
    for (const Pose& g : goals_) {
      // Only the nearer goal matters, since the two headings lie half a turn apart.
      double d = std::hypot(now.pose.x - g.x, now.pose.y - g.y);
      if (d < off) off = d, turned = std::abs(wrapAngle(now.pose.heading - g.heading));
    }
    // Within 20 cm and 0.05 rad, about 3°.
    bool square = off < 0.2 && turned < 0.05;
    // settle_ counts only while the car is square: it then waits 300 steps, 5 s at drive's rate,
    // for the level to complete. Out of place it plans again as soon as it stands still. Once the
    // replans are used up it holds here until something else ends the run.
    if ((!square || ++settle_ > 300) && replans_ < kMaxReplans && std::abs(now.speed) < 0.05) {
      ++replans_;
      planFrom(scene);
    }
    return {0, 0, true};
  }
  // Steering still follows the path while the car waits, so the wheels are already turned when the
  // way clears.
  if (mustYield(scene, now)) return {0, c.steer, true};
  return {c.throttle, c.steer, c.handbrake};
}

// The pair may come in either order. closest_ drops to 0 because measure samples once a step and
// may still hold the gap from before the touch.
void Autopilot::collision(Scene& scene, uint32_t a, uint32_t b) {
  if (!engaged_ || result_ != Result::Driving) return;
  uint32_t other = a == car_ ? b : b == car_ ? a : kNoObject;
  if (other == kNoObject || !obstacle(scene, other)) return;
  result_ = Result::Crashed;
  culprit_ = other;
  closest_ = 0;
  why_ = "hit it";
}

void Autopilot::frameDone(Scene& scene) {
  if (!engaged_) return;
  ++frames_;
  if (result_ != Result::Driving) return;
  // Tested first, so completion wins if both panels are active. A crash noted earlier in the frame
  // stands, as the return above skips this.
  if (completeObj_ != kNoObject && scene.activeInHierarchy(completeObj_)) result_ = Result::Completed;
  else if (failObj_ != kNoObject && scene.activeInHierarchy(failObj_)) {
    result_ = Result::Failed;
    why_ = "the level failed";
  }
}

// Each pass sets the controls, runs a frame, then looks for a verdict. Time is counted in frames,
// so 10 seconds is 600 frames however long they take to run.
std::string Autopilot::drive(Engine& engine, const std::function<bool()>& runFrame,
                             const std::function<void(const DriveInput&)>& hold, double seconds) {
  Scene* scene = engine.scene();
  if (!scene) return "{}";
  engage(*scene);
  int64_t limit = int64_t(seconds * 60 + 0.5);
  while (result_ == Result::Driving && frames_ < limit) {
    hold(step(*scene, 1.0 / 60));
    // The frame may have replaced the scene, after which the old pointer may only be compared; so
    // the loop ends before frameDone, and report runs only if the scene is unchanged.
    if (!runFrame() || engine.scene() != scene) {
      if (result_ == Result::Driving) result_ = Result::Failed, why_ = "the scene ended";
      break;
    }
    frameDone(*scene);
  }
  if (result_ == Result::Driving) {
    result_ = Result::TimedOut;
    why_ = "time ran out";
  }
  engaged_ = false;
  // Hands over a default input, so the last controls are not held after the run.
  hold({});
  return engine.scene() == scene ? report(*scene) : "{\"result\":\"failed\"}";
}

std::string Autopilot::report(Scene& scene) const {
  nlohmann::ordered_json j;
  const level::Level* lv = scene.shownLevel();
  j["level"] = lv ? nlohmann::ordered_json(lv->number) : nlohmann::ordered_json(nullptr);
  j["car"] = car_ != kNoObject ? nlohmann::ordered_json(scene.data(car_).name) : nlohmann::ordered_json(nullptr);
  j["result"] = resultName(result_);
  j["frames"] = frames_;
  j["clearance"] = closest_ < 1e8 ? std::round(closest_ * 100) / 100 : -1.0;
  // Rounds to the centimetre but stays in metres: 3.14159 becomes 3.14.
  auto cm = [](double m) { return std::round(m * 100) / 100; };
  j["driven"] = cm(driven_);
  j["reversals"] = reversals_;
  j["traffic"] = crossed_.size();
  // The room the lines leave the car: the smaller of its spare width and spare length.
  if (bayWidth_ > 0) j["slack"] = cm(std::min(bayWidth_ - shape_.width, bayLength_ - shape_.length));
  if (result_ != Result::Completed) {
    if (culprit_ != kNoObject && culprit_ < scene.size()) j["object"] = scene.pathOf(culprit_);
    j["why"] = why_;
  }
  return j.dump();
}

}  // namespace pk::engine::autopilot

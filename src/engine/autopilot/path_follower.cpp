#include "engine/autopilot/path_follower.h"

#include <algorithm>
#include <cmath>

namespace pk::engine::autopilot {

namespace {
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kStopped = 0.05;  // m/s
}  // namespace

PathFollower::PathFollower(const CarShape& car, Path path) : car_(car), path_(std::move(path)) {
  along_.resize(path_.size());
  for (size_t i = 1; i < path_.size(); ++i)
    along_[i] = along_[i - 1] + std::hypot(path_[i].pose.x - path_[i - 1].pose.x,
                                           path_[i].pose.y - path_[i - 1].pose.y);
  // Legs of one direction; a leg's first point is the last of the one before.
  size_t b = 0;
  for (size_t i = 1; i <= path_.size(); ++i) {
    if (i == path_.size() || path_[i].direction != path_[i - 1].direction) {
      if (i - b >= 1) legs_.push_back({b, i, path_[std::min(i, path_.size()) - 1].direction});
      b = i - 1;
    }
  }
  // The first point carries the direction of what follows it.
  if (!legs_.empty() && legs_[0].end - legs_[0].begin <= 1 && legs_.size() > 1) legs_.erase(legs_.begin());
  finished_ = legs_.empty();
}

Controls PathFollower::step(const CarReading& car, double dt) {
  Controls c;
  if (finished_ || lost_) {
    c.handbrake = true;
    return c;
  }
  const Leg& leg = legs_[size_t(leg_)];
  const int dir = leg.direction;
  const Pose& p = car.pose;

  // Nearest point of the leg, searched a little way on from the last one.
  size_t from = std::max(nearest_, leg.begin), to = std::min(leg.end, from + 80);
  double bestD = 1e18;
  size_t best = from;
  for (size_t i = from; i < to; ++i) {
    double d = std::hypot(path_[i].pose.x - p.x, path_[i].pose.y - p.y);
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  }
  nearest_ = best;
  const Pose& np = path_[best].pose;
  double headErr = std::abs(wrapAngle(np.heading - p.heading));
  if (bestD > 0.7 || headErr > 0.45) {
    lost_ = true;
    c.handbrake = true;
    return c;
  }

  // How far to the leg's end, measured along the end's heading once near it.
  const Pose& endPose = path_[leg.end - 1].pose;
  double remaining = along_[leg.end - 1] - along_[best];
  double ex = std::cos(endPose.heading), ey = std::sin(endPose.heading);
  double past = dir * ((p.x - endPose.x) * ex + (p.y - endPose.y) * ey);  // > 0 beyond the end
  if (remaining < 1.0) remaining = std::max(0.0, -past);
  double along = car.speed * dir;

  if (remaining < 0.06) {
    c.handbrake = true;
    if (std::abs(car.speed) < kStopped) {
      ++leg_;
      integral_ = 0;
      settingOff_ = true;
      if (leg_ >= int(legs_.size())) finished_ = true;
      else nearest_ = legs_[size_t(leg_)].begin;
    }
    return c;
  }

  // Pure pursuit: the point a lookahead on, past the end along its heading.
  double look = 1.1 + 0.35 * std::abs(car.speed);
  double target = along_[best] + look;
  double tx, ty;
  if (target <= along_[leg.end - 1]) {
    size_t k = best;
    while (k + 1 < leg.end && along_[k] < target) ++k;
    tx = path_[k].pose.x;
    ty = path_[k].pose.y;
  } else {
    double over = target - along_[leg.end - 1];
    tx = endPose.x + dir * ex * over;
    ty = endPose.y + dir * ey * over;
  }
  double heading = dir > 0 ? p.heading : p.heading + kTau / 2;
  double dx = tx - p.x, dy = ty - p.y;
  double alpha = wrapAngle(std::atan2(dy, dx) - heading);
  double dist = std::max(0.3, std::hypot(dx, dy));
  double kappa = 2 * std::sin(alpha) / dist;
  double wheel = std::atan(kappa * car_.wheelbase) * kRadToDeg * dir;
  double limit = std::max(1.0, car.steerLimit);
  c.steer = float(std::clamp(wheel / limit, -1.0, 1.0));

  // Standing at a leg's start: turn the wheel first, then go.
  if (settingOff_) {
    double want = std::clamp(wheel, -limit, limit);
    if (std::abs(car.wheelAngle - want) > 6 && std::abs(car.speed) < 0.3) {
      c.handbrake = true;
      return c;
    }
    settingOff_ = false;
  }

  double top = dir > 0 ? maxSpeed : maxReverseSpeed;
  double wanted = std::min(top, 0.12 + std::sqrt(2 * 0.7 * std::max(0.0, remaining - 0.05)));
  // Sharp corners of the wheel want slower running.
  wanted = std::min(wanted, top * (1 - 0.4 * std::min(1.0, std::abs(wheel) / limit)));
  double err = wanted - along;
  integral_ = std::clamp(integral_ + err * dt, -1.0, 1.0);
  double u = 0.8 * err + 0.5 * integral_;
  if (along < -0.15) {
    // Rolling the wrong way: the pedal of this leg's direction brakes first.
    c.throttle = float(dir);
  } else if (u >= 0) {
    c.throttle = float(dir * std::min(1.0, u));
  } else if (along > 0.45) {
    c.throttle = float(-dir * std::min(1.0, -u));  // against the gear: the brake
  } else {
    c.throttle = 0;  // slow already: engine braking, never a pedal that would change gear
  }
  return c;
}

}  // namespace pk::engine::autopilot

#include "engine/app/crash_replay.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/render/renderer.h"

namespace pk::engine {

namespace {
constexpr int kRing = CrashReplay::kBefore + CrashReplay::kAfter + 1;
}  // namespace

void CrashReplay::sceneLoaded(Scene& scene) {
  scene_ = &scene;
  bodies_.clear();
  for (uint32_t i : scene.hierarchyOrder())
    if (scene.data(i).rigidBody && !scene.data(i).rigidBody->isStatic) bodies_.push_back(i);
  ring_.assign(bodies_.size() * kRing, Pose{});
  ringTick_.assign(kRing, -1);
  tick_ = 0;
  player_ = failPanel_ = kNoObject;
  if (SceneObject p = scene.find("failPanel", false)) failPanel_ = p.index();
  wasKinematic_ = shown_ = playing_ = false;
  lastContact_.reset();
  crash_.reset();
  afterLeft_ = 0;
  moment_ = 0;
}

void CrashReplay::sceneUnloading(Scene&) {
  scene_ = nullptr;
  playing_ = false;
  bodies_.clear();
}

void CrashReplay::contact(uint32_t a, uint32_t b, Vec3 point) {
  if (player_ == kNoObject || (a != player_ && b != player_)) return;
  lastContact_ = Crash{tick_, a == player_ ? b : a, point};
}

bool CrashReplay::input(const InputEvent& e) {
  using K = InputEvent::Kind;
  if (!playing_ || (e.kind != K::PointerDown && e.kind != K::KeyDown && e.kind != K::PadButtonDown)) return false;
  // The player's press was meant for the replay, not for the panel's buttons still unseen
  // under it; a script's tap names its element, so it goes on to it.
  playing_ = false;
  return !(e.kind == K::PointerDown && e.id == kScriptPointer);
}

void CrashReplay::record(Scene& scene) {
  size_t slot = size_t(tick_ % kRing);
  ringTick_[slot] = tick_;
  Pose* out = ring_.data() + slot * bodies_.size();
  for (size_t b = 0; b < bodies_.size(); ++b) out[b] = {scene.worldPosition(bodies_[b]), scene.worldRotation(bodies_[b])};
}

const CrashReplay::Pose* CrashReplay::kept(int64_t tick, size_t body) const {
  if (tick < 0) return nullptr;
  size_t slot = size_t(tick % kRing);
  if (ringTick_[slot] != tick) return nullptr;
  return &ring_[slot * bodies_.size() + body];
}

void CrashReplay::lateUpdate(Scene& scene, float) {
  if (&scene != scene_) return;
  if (player_ == kNoObject) {
    // The car choice happens as the scene loads: the player is whichever car is active now.
    if (SceneObject p = scene.findWithTag("Player"); p && scene.data(p.index()).rigidBody) player_ = p.index();
  }
  if (!crash_ || afterLeft_ > 0) record(scene);
  if (crash_ && afterLeft_ > 0) --afterLeft_;
  if (!crash_ && player_ != kNoObject) {
    // The game freezes the car in the tick of its crash, right after the collision.
    bool kinematic = scene.data(player_).rigidBody->kinematic;
    if (kinematic && !wasKinematic_ && lastContact_ && lastContact_->tick >= tick_ - 1) {
      crash_ = lastContact_;
      afterLeft_ = kAfter;
    }
    wasKinematic_ = kinematic;
  }
  if (crash_ && !shown_ && failPanel_ != kNoObject && scene.activeInHierarchy(failPanel_) && !(covered && covered())) {
    shown_ = playing_ = true;
    moment_ = double(std::max<int64_t>(crash_->tick - kBefore, 0));
    while (moment_ < double(crash_->tick) && !kept(int64_t(moment_), 0)) moment_ += 1;
    aimCamera(scene);
  } else if (playing_) {
    moment_ += 1.0 / kSlowdown;
    if (moment_ > double(crash_->tick + kAfter) || !kept(int64_t(std::ceil(moment_)), 0)) playing_ = false;
  }
  ++tick_;
}

std::optional<Vec3> CrashReplay::contactPoint() const {
  if (!crash_) return std::nullopt;
  return crash_->point;
}

std::optional<CrashReplay::Pose> CrashReplay::at(double moment, size_t body) const {
  int64_t t0 = int64_t(std::floor(moment));
  float f = float(moment - double(t0));
  const Pose *p = kept(t0, body), *q = kept(t0 + 1, body);
  if (!p) return std::nullopt;
  if (!q) q = p;
  return Pose{p->position * (1 - f) + q->position * f, nlerp(p->rotation, q->rotation, f)};
}

CrashReplay::Ball CrashReplay::ballOf(Scene& scene, uint32_t object) const {
  Ball ball;
  for (size_t i = 0; i < bodies_.size(); ++i)
    if (bodies_[i] == object) ball.body = i;
  bool moves = ball.body != SIZE_MAX;
  SolidBounds b = solidBounds(scene, object, moves);
  if (b.empty()) {  // nothing solid to measure: a car's size round its origin
    ball.center = moves ? Vec3{0, 0.7f, 0} : scene.worldPosition(object);
    ball.radius = 2.5f;
    return ball;
  }
  ball.center = (b.lo + b.hi) * 0.5f;
  ball.radius = (b.hi - b.lo).length() * 0.5f;
  return ball;
}

bool CrashReplay::balls(double moment, Vec3& a, float& ra, Vec3& b, float& rb) const {
  auto place = [&](const Ball& ball, Vec3& out) {
    if (ball.body == SIZE_MAX) {
      out = ball.center;
      return true;
    }
    auto p = at(moment, ball.body);
    if (p) out = p->position + p->rotation.rotate(ball.center);
    return p.has_value();
  };
  ra = car_.radius;
  rb = other_.radius;
  return place(car_, a) && place(other_, b);
}

CrashReplay::Pose CrashReplay::eyeAt(double moment, Vec3 direction, bool underCeiling) const {
  Vec3 a, b;
  float ra = 0, rb = 0;
  if (!balls(moment, a, ra, b, rb)) return {};
  // The smallest ball round both parties, held in the middle of the view.
  Vec3 d = b - a;
  float len = d.length();
  Vec3 c = a;
  float r = ra;
  if (len + rb <= ra) {
  } else if (len + ra <= rb) {
    c = b, r = rb;
  } else {
    r = (len + ra + rb) / 2;
    c = a + d * ((r - ra) / len);
  }
  float far = r / std::sin(halfFov_ * kFill);
  Vec3 eye = c + direction * far;
  if (underCeiling && ceiling_ && eye.y > *ceiling_) {
    // As far off, but lower: under the ceiling, looking across.
    float dy = std::max(*ceiling_ - c.y, 0.0f);
    Vec3 flat{direction.x, 0, direction.z};
    flat = flat.length() > 1e-3f ? flat.normalized() : Vec3{1, 0, 0};
    eye = c + flat * std::sqrt(std::max(far * far - dy * dy, 0.0f)) + Vec3::up() * dy;
  }
  return {eye, Quat::lookRotation(c - eye)};
}

void CrashReplay::aimCamera(Scene& scene) {
  car_ = ballOf(scene, player_);
  other_ = ballOf(scene, crash_->other);
  if (other_.body == SIZE_MAX && other_.radius > 3) other_ = {crash_->point, 1.0f, SIZE_MAX};  // a long wall: where it was hit
  if (auto cam = activeCamera(scene); cam && scene.data(*cam).camera)
    halfFov_ = std::clamp(scene.data(*cam).camera->fov, 20.0f, 120.0f) * 0.5f * kDegToRad;
  ceiling_.reset();
  if (SceneObject c = scene.find("ceiling"); c && c.position().y > crash_->point.y) ceiling_ = c.position().y - 0.4f;

  // Start where the parties were close enough to share the view at a size one can read.
  Vec3 a, b;
  float ra, rb;
  while (moment_ < double(crash_->tick) && balls(moment_, a, ra, b, rb) && distance(a, b) - ra - rb > kApproach)
    moment_ += 1;

  // From the side of the line between them, or whichever way round sees them past the
  // pillars, walls and parked cars in between.
  Vec3 along{1, 0, 0};
  if (balls(double(crash_->tick), a, ra, b, rb)) along = b - a;
  along.y = 0;
  if (along.length() < 0.1f) along = scene.worldRotation(player_).rotate(Vec3::forward());
  along.y = 0;
  Vec3 side = along.length() > 1e-3f ? cross(Vec3::up(), along).normalized() : Vec3{1, 0, 0};
  const Physics* physics = scene.services() ? scene.services()->physics : nullptr;
  auto belongs = [&](SceneObject o, uint32_t party) {
    for (uint32_t i = o.index(); o && i != kNoObject; i = scene.data(i).parent)
      if (i == party) return true;
    return false;
  };
  auto blocked = [&](Vec3 from, Vec3 to) {
    Vec3 span = to - from;
    RaycastHit hit;
    if (!physics || span.length() < 0.1f || !physics->raycast(from, span, span.length(), &hit)) return false;
    return !belongs(hit.object, player_) && !belongs(hit.object, crash_->other);
  };
  // Under a basement's ceiling first; where pillars hide them there, from above it, which
  // the ceiling does not hide (it shows only its underside).
  static constexpr float kTurns[] = {0, 180, 35, -35, 145, -145, 70, -70, 110, -110};
  int best = INT32_MAX;
  double first = moment_, last = double(crash_->tick + kAfter);
  for (bool under : {true, false}) {
    if (!under && !ceiling_) break;
    for (float up : {35.0f, 60.0f, 80.0f})
      for (float turn : kTurns) {
        Vec3 flat = Quat::fromEuler({0, turn, 0}).rotate(side);
        Vec3 dir = (flat * std::cos(up * kDegToRad) + Vec3::up() * std::sin(up * kDegToRad)).normalized();
        int hidden = 0;
        for (int k = 0; k <= 7 && physics; ++k) {
          double m = first + (last - first) * k / 7;
          if (!balls(m, a, ra, b, rb)) continue;
          Pose eye = eyeAt(m, dir, under);
          // A camera behind a wall sees nothing; one that sees a party past something, less.
          // The car counts at both its ends as well as its middle.
          hidden += 3 * blocked((a + b) * 0.5f, eye.position) + blocked(eye.position, a) + blocked(eye.position, b);
          if (auto car = at(m, car_.body)) {
            Vec3 reach = car->rotation.rotate(Vec3::forward()) * (car_.radius * 0.7f);
            hidden += blocked(eye.position, a + reach) + blocked(eye.position, a - reach);
          }
        }
        if (hidden < best) {
          best = hidden;
          view_ = dir;
          underCeiling_ = under;
        }
      }
  }
}

void CrashReplay::beforeDraw(Scene& scene, FrameView& view) {
  if (!playing_) return;
  apply(scene);
  view.replayingCrash = true;
  view.mark = contactPoint();
}

void CrashReplay::apply(Scene& scene) {
  saved_.clear();
  if (!playing_ || &scene != scene_) return;
  for (size_t i = 0; i < bodies_.size(); ++i) {
    auto p = at(moment_, i);
    if (!p) continue;
    uint32_t o = bodies_[i];
    saved_.push_back({o, {scene.data(o).localPosition, scene.data(o).localRotation}});
    scene.setWorldPosition(o, p->position, false);
    scene.setWorldRotation(o, p->rotation, false);
  }
  if (auto cam = activeCamera(scene)) {
    Pose eye = eyeAt(moment_, view_, underCeiling_);
    saved_.push_back({*cam, {scene.data(*cam).localPosition, scene.data(*cam).localRotation}});
    scene.setWorldPosition(*cam, eye.position, false);
    scene.setWorldRotation(*cam, eye.rotation, false);
  }
}

void CrashReplay::restore(Scene& scene) {
  if (&scene == scene_)
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      scene.data(it->first).localPosition = it->second.position;
      scene.data(it->first).localRotation = it->second.rotation;
    }
  saved_.clear();
}

}  // namespace pk::engine

#include "engine/app/crash_replay.h"

#include <cmath>

#include "engine/render/renderer.h"

namespace pk::engine {

namespace {
constexpr int kRing = CrashReplay::kBefore + CrashReplay::kAfter + 1;

Quat blend(Quat p, Quat q, float t) {
  float dot = p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w;
  float s = dot < 0 ? -t : t, u = 1 - t;
  return Quat{p.x * u + q.x * s, p.y * u + q.y * s, p.z * u + q.z * s, p.w * u + q.w * s}.normalized();
}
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

void CrashReplay::aimCamera(Scene& scene) {
  // From the side of the line between the two parties, far enough back to hold both.
  Vec3 a = scene.worldPosition(player_), b = crash_->point;
  for (size_t i = 0; i < bodies_.size(); ++i)
    if (const Pose* p = kept(crash_->tick, i)) {
      if (bodies_[i] == player_) a = p->position;
      if (bodies_[i] == crash_->other) b = p->position;  // a moving party: its body, not the point
    }
  Vec3 mid = (a + b) * 0.5f, along = b - a;
  along.y = 0;
  Vec3 side = along.length() > 0.1f ? cross(Vec3::up(), along).normalized() : Vec3{1, 0, 0};
  float reach = std::max(7.0f, along.length() * 1.4f + 5.0f);
  Vec3 eye = mid + side * reach + Vec3::up() * (reach * 0.55f);
  eye_ = {eye, Quat::lookRotation(mid - eye)};
}

void CrashReplay::apply(Scene& scene) {
  saved_.clear();
  if (!playing_ || &scene != scene_) return;
  int64_t t0 = int64_t(std::floor(moment_));
  float f = float(moment_ - double(t0));
  for (size_t i = 0; i < bodies_.size(); ++i) {
    const Pose *p = kept(t0, i), *q = kept(t0 + 1, i);
    if (!p) continue;
    if (!q) q = p;
    uint32_t o = bodies_[i];
    saved_.push_back({o, {scene.data(o).localPosition, scene.data(o).localRotation}});
    scene.setWorldPosition(o, p->position * (1 - f) + q->position * f, false);
    scene.setWorldRotation(o, blend(p->rotation, q->rotation, f), false);
  }
  if (auto cam = activeCamera(scene)) {
    saved_.push_back({*cam, {scene.data(*cam).localPosition, scene.data(*cam).localRotation}});
    scene.setWorldPosition(*cam, eye_.position, false);
    scene.setWorldRotation(*cam, eye_.rotation, false);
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

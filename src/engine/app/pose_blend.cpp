#include "engine/app/pose_blend.h"

#include <cmath>

namespace pk::engine {

namespace {
// Farther than this in one tick is a teleport, drawn where it landed.
constexpr float kJump = 5.0f;
}  // namespace

void PoseBlend::capture(const Engine& engine) {
  scene_ = engine.scene();
  loads_ = engine.loads();
  before_.clear();
  if (!scene_) return;
  // Only what is drawn: a gameplay scene holds every level, all but one inactive.
  scene_->activeObjects(active_, stack_);
  for (uint32_t i : active_) before_.push_back({i, {scene_->data(i).localPosition, scene_->data(i).localRotation}});
}

void PoseBlend::apply(Engine& engine, double alpha) {
  blended_.clear();
  Scene* scene = engine.scene();
  // A tick that loaded a scene has nothing to blend from.
  if (!scene || scene != scene_ || engine.loads() != loads_ || alpha >= 1) return;
  float t = float(alpha), u = 1 - t;
  for (const auto& [i, b] : before_) {
    if (i >= scene->size()) continue;
    ObjectData& d = scene->data(i);
    if (!d.alive || (d.localPosition == b.position && d.localRotation == b.rotation)) continue;
    if ((d.localPosition - b.position).length() > kJump) continue;
    blended_.push_back({i, {d.localPosition, d.localRotation}});
    d.localPosition = b.position * u + d.localPosition * t;
    d.localRotation = nlerp(b.rotation, d.localRotation, t);
  }
}

void PoseBlend::restore(Engine& engine) {
  Scene* scene = engine.scene();
  if (scene && scene == scene_)
    for (const Blended& b : blended_) {
      scene->data(b.object).localPosition = b.own.position;
      scene->data(b.object).localRotation = b.own.rotation;
    }
  blended_.clear();
}

}  // namespace pk::engine

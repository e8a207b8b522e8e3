#pragma once
// The moment of a crash, shown again: every moving body's pose is kept for the last few
// seconds, tick by tick; when the fail panel comes up after the player car's crash, the
// drawn scene replays them in slow motion from a camera that keeps both parties in view in
// every frame, with the point of contact marked, until it ends or the player presses anything.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/app/run_parts.h"
#include "engine/core/engine.h"
#include "engine/core/input_event.h"

namespace pk::engine {

class CrashReplay final : public System, public FrameOverlay {
 public:
  static constexpr int kBefore = 150;  // ticks shown before the contact: two and a half seconds
  static constexpr int kAfter = 30;    // and after it
  static constexpr int kSlowdown = 4;  // ticks of the game per replayed tick
  // The replay starts once the parties were this close (metres between their outlines), so
  // a long run-up does not shrink them to specks.
  static constexpr float kApproach = 8;
  // The share of the camera's half-height that the two parties fill at most.
  static constexpr float kFill = 0.75f;

  void sceneLoaded(Scene& scene) override;
  void sceneUnloading(Scene& scene) override;
  // Once a tick, after everything moved: keeps the poses, spots the crash and the panel.
  void lateUpdate(Scene& scene, float scaledDt) override;

  // A collision begins (from physics): a, b and where they touch.
  void contact(uint32_t a, uint32_t b, Vec3 point);
  // An input event of the game: any press while replaying skips the rest, and is taken
  // (but for a script's tap, which goes on to the element it names).
  bool input(const InputEvent& e) override;
  // While playing, the frame shows the replayed moment with the contact marked.
  void beforeDraw(Scene& scene, FrameView& view) override;
  void afterDraw(Scene& scene) override { restore(scene); }

  // True while something covers the whole screen (a full-screen ad): the replay waits for it.
  std::function<bool()> covered;

  bool playing() const { return playing_; }
  // The replayed moment, in ticks since the scene loaded (fractions between ticks).
  double moment() const { return moment_; }
  // The tick the replay ends at, once there is a crash to show.
  double lastMoment() const { return crash_ ? double(crash_->tick + kAfter) : 0; }
  std::optional<Vec3> contactPoint() const;
  // While playing, puts the kept poses of the replayed moment and the replay camera on the
  // scene for drawing; restore() puts the tick's own back.
  void apply(Scene& scene);
  void restore(Scene& scene);

 private:
  struct Pose {
    Vec3 position;
    Quat rotation;
  };
  struct Crash {
    int64_t tick = 0;
    uint32_t other = kNoObject;
    Vec3 point;
  };
  // A party's ball in its own frame (a moving body) or in the world (what stands still).
  struct Ball {
    Vec3 center;
    float radius = 0;
    size_t body = SIZE_MAX;  // its index in bodies_, when it moves
  };
  void record(Scene& scene);
  const Pose* kept(int64_t tick, size_t body) const;
  std::optional<Pose> at(double moment, size_t body) const;
  Ball ballOf(Scene& scene, uint32_t object) const;
  // Where each party's ball is at that moment of the replay, in the world.
  bool balls(double moment, Vec3& a, float& ra, Vec3& b, float& rb) const;
  Pose eyeAt(double moment, Vec3 direction, bool underCeiling) const;
  void aimCamera(Scene& scene);

  const Scene* scene_ = nullptr;
  std::vector<uint32_t> bodies_;  // every body that can move
  std::vector<Pose> ring_;        // kRing ticks of bodies_.size() poses
  std::vector<int64_t> ringTick_;
  int64_t tick_ = 0;
  uint32_t player_ = kNoObject, failPanel_ = kNoObject;
  bool wasKinematic_ = false, shown_ = false, playing_ = false;
  std::optional<Crash> lastContact_, crash_;
  int afterLeft_ = 0;
  double moment_ = 0;
  Ball car_, other_;
  Vec3 view_{0, 0.5f, 1};           // from the parties towards the camera, a unit vector
  float halfFov_ = 30 * kDegToRad;  // the camera's vertical half-angle
  std::optional<float> ceiling_;    // the height of a basement's ceiling, less a margin
  bool underCeiling_ = true;        // the camera keeps below it
  std::vector<std::pair<uint32_t, Pose>> saved_;
};

}  // namespace pk::engine

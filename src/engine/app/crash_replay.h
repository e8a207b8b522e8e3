#pragma once
// The moment of a crash, shown again: every moving body's pose is kept for the last few
// seconds, tick by tick; when the fail panel comes up after the player car's crash, the
// drawn scene replays them in slow motion from a camera that sees both parties, with the
// point of contact marked, until it ends or the player presses anything.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/input_event.h"

namespace pk::engine {

class CrashReplay final : public System {
 public:
  static constexpr int kBefore = 150;  // ticks shown before the contact: two and a half seconds
  static constexpr int kAfter = 30;    // and after it
  static constexpr int kSlowdown = 4;  // ticks of the game per replayed tick

  void sceneLoaded(Scene& scene) override;
  void sceneUnloading(Scene& scene) override;
  // Once a tick, after everything moved: keeps the poses, spots the crash and the panel.
  void lateUpdate(Scene& scene, float scaledDt) override;

  // A collision begins (from physics): a, b and where they touch.
  void contact(uint32_t a, uint32_t b, Vec3 point);
  // An input event of the game: any press while replaying skips the rest, and is taken
  // (but for a script's tap, which goes on to the element it names).
  bool input(const InputEvent& e);

  // True while something covers the whole screen (a full-screen ad): the replay waits for it.
  std::function<bool()> covered;

  bool playing() const { return playing_; }
  // The replayed moment, in ticks since the scene loaded (fractions between ticks).
  double moment() const { return moment_; }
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
  void record(Scene& scene);
  const Pose* kept(int64_t tick, size_t body) const;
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
  Pose eye_;
  std::vector<std::pair<uint32_t, Pose>> saved_;
};

}  // namespace pk::engine

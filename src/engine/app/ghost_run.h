#pragma once
// The ghost of the player's best run of a level: while a level is played, the car's pose is
// kept at a fixed rate of game time; a completed run quicker than the kept one replaces it
// in the data folder. Played again, a see-through copy of the car of that run drives it
// alongside. The copy has no body, collider, tag or sound: it changes nothing in the game.
// Poses are kept rather than the run's input, so a ghost outlives a change to the cars'
// tuning and needs no second simulation.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace pk::engine {

struct GhostTrack {
  static constexpr int kRate = 30;                    // poses a second of game time
  static constexpr size_t kMaxPoses = kRate * 900;    // a quarter of an hour
  static constexpr uintmax_t kMaxFileBytes = 4 << 20;  // the file, before it is read
  struct Pose {
    Vec3 position;
    Quat rotation;
  };
  int level = 0;
  int car = 0;         // 1..9: the car the run was driven with
  double seconds = 0;  // from the level's start to its completion
  std::vector<Pose> poses;

  // The pose `t` seconds into the run, between the kept ones; the last one after the end.
  Pose at(double t) const;
  std::string format() const;
  // A track from a file's text, or nothing with the reason.
  static std::optional<GhostTrack> parse(const std::string& text, std::string* why);
};

class GhostRun final : public System {
 public:
  static constexpr float kOpacity = 0.45f;

  // Where tracks are kept (one file a level); empty keeps none (a replay, a test).
  std::filesystem::path folder;
  // Whether the player wants the ghost (a setting); kept runs are saved either way.
  std::function<bool()> enabled;

  // Must run before physics, vehicles and sound see the scene: the ghost cars lose their
  // colliders, bodies and tags here.
  void sceneLoaded(Scene& scene) override;
  void sceneStarted(Scene& scene) override;
  void sceneUnloading(Scene& scene) override;
  void lateUpdate(Scene& scene, float scaledDt) override;

  // The ghost car shown this run (kNoObject when none) and the track it drives.
  uint32_t ghost() const { return ghost_; }
  const std::optional<GhostTrack>& shown() const { return shown_; }
  std::filesystem::path fileOf(int level) const { return folder / ("lv" + std::to_string(level) + ".ghost"); }

 private:
  void save();

  const Scene* scene_ = nullptr;
  uint32_t player_ = kNoObject, ghost_ = kNoObject;
  uint32_t completePanel_ = kNoObject, failPanel_ = kNoObject;
  int level_ = 0, car_ = 0;
  double time_ = 0;  // scaled seconds since the scene started
  bool running_ = false;
  GhostTrack recording_;
  std::optional<GhostTrack> shown_;
};

}  // namespace pk::engine

#pragma once
// The services game behaviours receive from the engine, one small interface each.
// Tests build the same struct from headless parts.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets.h"
#include "platform/math.h"
#include "platform/scene_object.h"

namespace pk {

// The game clock. Game logic reads time only from here.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual float deltaTime() const = 0;         // this frame's real delta (clamped) x scale, seconds
  virtual float unscaledDeltaTime() const = 0; // this frame's real delta (clamped), seconds
  virtual float timeScale() const = 0;
  virtual void setTimeScale(float scale) = 0;  // outlives scene loads
  virtual int64_t frameCount() const = 0;      // frames run since launch
  virtual double time() const = 0;             // scaled seconds since launch
};

// The scene catalogue and the current scene.
class Scenes {
 public:
  virtual ~Scenes() = default;
  // Requests a load by catalogue name; it takes effect after the current frame.
  virtual void load(std::string_view name) = 0;
  // Requests a load by build index; it takes effect after the current frame.
  virtual void load(int buildIndex) = 0;
  virtual int activeBuildIndex() const = 0;
  virtual std::string activeName() const = 0;
  // First active object with that name / tag in hierarchy order; empty if none.
  virtual SceneObject find(std::string_view name) const = 0;
  virtual SceneObject findWithTag(std::string_view tag) const = 0;
  // Every active object with that tag, in hierarchy order.
  virtual std::vector<SceneObject> findAllWithTag(std::string_view tag) const = 0;
  virtual void setSkybox(const Material& material) = 0;
  virtual Material skybox() const = 0;
};

class Input {
 public:
  virtual ~Input() = default;
  // The Escape key / the phone's back key is held in the current frame.
  virtual bool backHeld() const = 0;
  // The back key went down for this frame (a fresh press, not one held on from before).
  virtual bool backPressed() const = 0;
};

class App {
 public:
  virtual ~App() = default;
  // Opens an http(s) address with the system's handler; anything else is refused and logged.
  virtual void openUrl(std::string_view url) = 0;
  // Asks the application to end after the current frame.
  virtual void quit() = 0;
  // One line on the debug log.
  virtual void debugPrint(std::string_view message) = 0;
};

// Persistent integers by key. A key never written reads 0.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual int32_t getInt(std::string_view key) = 0;
  virtual void setInt(std::string_view key, int32_t value) = 0;
};

// A level's best finish: the most stars earned and the shortest time, each on its own.
struct LevelRecord {
  int32_t stars = 0;   // 0 (never finished) to 3
  int32_t bestMs = 0;  // milliseconds; 0: no time yet
  bool operator==(const LevelRecord&) const = default;

  static constexpr int32_t kMaxStars = 3;
  // What to keep of a kept record and a new finish.
  static constexpr LevelRecord better(LevelRecord kept, LevelRecord run) {
    if (run.stars < 0) run.stars = 0;
    if (run.stars > kMaxStars) run.stars = kMaxStars;
    if (run.bestMs < 0) run.bestMs = 0;
    LevelRecord out = kept;
    if (run.stars > out.stars) out.stars = run.stars;
    if (run.bestMs > 0 && (out.bestMs == 0 || run.bestMs < out.bestMs)) out.bestMs = run.bestMs;
    return out;
  }
};

// Each level's record, kept beside the progress store (same file, same commits), never in its keys.
class LevelRecords {
 public:
  virtual ~LevelRecords() = default;
  virtual LevelRecord get(int32_t level) = 0;  // never finished: {0, 0}
  // A finish: the record keeps the better of what it held and this (LevelRecord::better).
  virtual void finish(int32_t level, LevelRecord run) = 0;
};

struct RaycastHit {
  Vec3 point;
  Vec3 normal;
  float distance = 0;
  SceneObject object;  // the object that carries the collider hit
};

class Physics {
 public:
  virtual ~Physics() = default;
  // Casts a ray against every layer but layer 2; triggers count only if the world says so.
  virtual bool raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hit) const = 0;
  // The gap in metres, seen from above, between the body's colliders and the nearest obstacle
  // (layer 8) or traffic car at their height; maxDistance when nothing is nearer.
  virtual float clearance(SceneObject body, float maxDistance) const {
    (void)body;
    return maxDistance;
  }
};

// Overlay drawing for looking at routes and other helpers; a no-op when nothing draws.
class EditorDraw {
 public:
  virtual ~EditorDraw() = default;
  virtual void setColor(Color c) = 0;
  virtual void drawLine(Vec3 from, Vec3 to) = 0;
  virtual void drawWireSphere(Vec3 center, float radius) = 0;
};

// The player's own settings (sound, steering, overlays); kept apart from the progress store.
struct PlayerSettings {
  enum class Steering { Wheel, Buttons };
  float volume = 0.8f;        // 0..1, over all sound
  float musicVolume = 0.4f;   // 0..1, the music's share of it: under the effects, which tell the driver something
  float effectsVolume = 0.8f; // 0..1, the effects' share
  bool muted = false;
  Steering steering = Steering::Wheel;  // the on-screen steering: a wheel or left/right buttons
  float sensitivity = 1.0f;   // 0.5..2: how far the on-screen steering turns the wheels
  bool frameOverlay = false;  // the frame-time overlay
  bool ghost = true;          // the ghost of the level's best run drives beside the player

  static constexpr float kMinSensitivity = 0.5f, kMaxSensitivity = 2.0f;
  bool operator==(const PlayerSettings&) const = default;
};

class Preferences {
 public:
  virtual ~Preferences() = default;
  virtual const PlayerSettings& get() const = 0;
  // Applies the settings at once and keeps them for later runs (values are clamped).
  virtual void set(const PlayerSettings& settings) = 0;
};

struct Services {
  Clock* clock = nullptr;
  Scenes* scenes = nullptr;
  Input* input = nullptr;
  App* app = nullptr;
  SettingsStore* store = nullptr;
  Physics* physics = nullptr;
  Preferences* prefs = nullptr;
  LevelRecords* records = nullptr;
};

}  // namespace pk

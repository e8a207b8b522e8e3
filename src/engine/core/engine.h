#pragma once
// The engine core: the game clock, the scene catalogue and loader, input state, app
// services and the frame loop that runs behaviours and engine systems.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/catalogue.h"
#include "engine/core/loader.h"
#include "engine/core/memory_store.h"
#include "engine/core/menu_focus.h"
#include "engine/core/preferences_file.h"
#include "engine/core/scene.h"
#include "engine/core/ui.h"
#include "platform/registry.h"
#include "platform/services.h"

namespace pk::engine {

// An engine module that follows the scene: physics, vehicles, traffic, cameras, render.
class System {
 public:
  virtual ~System() = default;
  virtual void sceneLoaded(Scene&) {}     // objects exist; no behaviour has run yet
  virtual void sceneStarted(Scene&) {}    // after every awake, onEnable and start
  virtual void sceneUnloading(Scene&) {}  // before the scene's objects go
  virtual void objectDestroyed(Scene&, uint32_t) {}
  // Physics: simulate dt seconds of scaled time (in fixed steps) and raise events.
  virtual void physicsUpdate(Scene&, double /*scaledDt*/) {}
  // After every update and timed sequence: cameras, visuals.
  virtual void lateUpdate(Scene&, float /*scaledDt*/) {}
  // A tap landed on a UI element with no button to press (a lock over a level).
  virtual void tapSwallowed(Scene&, uint32_t /*element*/) {}
};

class GameClock final : public Clock {
 public:
  float deltaTime() const override { return delta_ * scale_; }
  float unscaledDeltaTime() const override { return delta_; }
  float timeScale() const override { return scale_; }
  void setTimeScale(float s) override { scale_ = s < 0 ? 0 : s; }
  int64_t frameCount() const override { return frames_; }
  double time() const override { return time_; }

  // Starts a frame of `realDelta` seconds (the app always passes one tick).
  void beginFrame(float realDelta) {
    delta_ = realDelta;
    time_ += double(delta_) * scale_;
    ++frames_;
  }

 private:
  float delta_ = 0;
  float scale_ = 1;
  int64_t frames_ = 0;
  double time_ = 0;
};

struct DriveInput {
  float throttle = 0;  // -1..1, negative reverses
  float steer = 0;     // -1..1, negative is left
  bool brake = false;  // handbrake / space
};

// Keys that work the menus: arrows (or a stick) move the focus, Enter (A) presses, Back
// (Escape, B) is the back key, Pause (P, Start) pauses and resumes play.
enum class MenuKey { Up, Down, Left, Right, Enter, Back, Pause };

// Input of the current frame, fed by the window, the script runner or tests.
class InputState final : public Input {
 public:
  bool backHeld() const override { return back_; }
  bool backPressed() const override;
  void setBack(bool held) { back_ = held; }
  // A key press, delivered with the next frame.
  void pressKey(MenuKey key) { queued_.push_back(key); }
  // Starts a frame: the keys pressed since the last one become this frame's.
  void beginFrame() {
    frameKeys_.swap(queued_);
    queued_.clear();
  }
  const std::vector<MenuKey>& frameKeys() const { return frameKeys_; }
  DriveInput drive;  // the one driving input all controls feed

 private:
  bool back_ = false;
  std::vector<MenuKey> queued_, frameKeys_;
};

// What the app does with openUrl and quit; tests and headless runs record instead.
class AppServices final : public App {
 public:
  void openUrl(std::string_view url) override;
  void quit() override { quitRequested = true; }
  void debugPrint(std::string_view message) override;

  // Says, in one line, when a page could not be opened; cheap while nothing is launching.
  void reapLaunches();
  bool launching() const { return !launches_.empty(); }

  bool launchBrowser = true;       // false: record the address only
  std::string launcher = "xdg-open";  // the program given the address
  bool quitRequested = false;
  std::vector<std::string> opened; // every address accepted, in order
  std::string notice;              // shown over the game while not empty (progress not saved)

 private:
  struct Launch {
    int pid;
    std::string url;
  };
  std::vector<Launch> launches_;
};

// Only http and https addresses with no control characters go to the system.
bool isOpenableUrl(std::string_view url);

class Engine final : public Scenes {
 public:
  Engine(std::filesystem::path assetsDir, const Registry& registry, SettingsStore& store);
  ~Engine() override;

  // Scenes service.
  void load(std::string_view name) override;
  void load(int buildIndex) override;
  int activeBuildIndex() const override;
  std::string activeName() const override;
  SceneObject find(std::string_view name) const override;
  SceneObject findWithTag(std::string_view tag) const override;
  std::vector<SceneObject> findAllWithTag(std::string_view tag) const override;
  void setSkybox(const Material& material) override;
  Material skybox() const override;

  // Loads a scene now (launch, tests); throws ContentError on bad content.
  void loadNow(int buildIndex);
  // Loads a scene built from a JSON document in hand (tests); throws ContentError.
  void loadDocument(const nlohmann::json& doc, const std::string& name, int buildIndex);
  // One frame: physics, starts, updates, sequences, late systems, then a requested load.
  void frame(float realDelta);
  // One game tick: a frame of exactly 1/60 s.
  void tick();
  // Scene loads so far; a new value means every pointer and press of the old scene is gone.
  int64_t loads() const { return loads_; }
  // A tap at a screen point (window pixels), routed to the topmost UI element there.
  bool tap(Vec2 screenPoint);
  // Ends the current scene (onDisable for all, then the systems let go of it).
  void shutdown();
  // Checks every catalogue scene builds; throws ContentError for the first bad one.
  void validateAllScenes() const;

  void addSystem(System* system) { systems_.push_back(system); }
  Scene* scene() { return scene_.get(); }
  const Scene* scene() const { return scene_.get(); }
  GameClock& clock() { return clock_; }
  InputState& input() { return input_; }
  AppServices& app() { return app_; }
  SettingsStore& store() { return store_; }
  const Services& services() const { return services_; }
  void setPhysics(Physics* physics) { services_.physics = physics; }
  // The levels' records; in memory until the app gives the store's (null: back to memory).
  void setRecords(LevelRecords* records) { services_.records = records ? records : &memoryRecords_; }
  UiLayout& ui() { return ui_; }
  MenuFocus& focus() { return focus_; }
  // The player's settings; in memory until the app gives it a file.
  PreferencesFile& preferences() { return prefs_; }
  const SceneLoader& loader() const { return loader_; }
  // The component schemas scenes are read with; modules add theirs before the first load.
  ComponentRegistry& components() { return components_; }
  // Called after each store-touching frame so writes commit at the frame's end.
  std::function<void()> endOfFrame;

 private:
  void switchTo(int buildIndex);
  void install(std::unique_ptr<Scene> next);

  GameClock clock_;
  InputState input_;
  AppServices app_;
  SettingsStore& store_;
  Services services_;
  ComponentRegistry components_;
  SceneLoader loader_;
  std::unique_ptr<Scene> scene_;
  std::optional<int> pendingLoad_;
  int64_t loads_ = 0;
  std::vector<System*> systems_;
  UiLayout ui_;
  MenuFocus focus_;
  PreferencesFile prefs_;
  MemoryRecords memoryRecords_;
};

// A physics stand-in that hits nothing; tests replace it with a fixture.
class NoPhysics final : public Physics {
 public:
  bool raycast(Vec3, Vec3, float, RaycastHit*) const override { return false; }
};

}  // namespace pk::engine

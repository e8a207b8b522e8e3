/*
 * Runs the game frame by frame: it advances the clock, delivers input, lets systems and the
 * scene's behaviours act in a fixed order, and swaps scenes. A load requested through the Scenes
 * service is only noted in pendingLoad_ and carried out once the frame has finished with the
 * scene, whereas loadNow and loadDocument swap at once. Each route ends in install, which takes
 * the old scene down before starting the new one. Systems are raw pointers called again at
 * shutdown, so they must outlive the loaded scene.
 */
#include "engine/core/engine.h"

#include <cctype>

#include "engine/core/log.h"
#include "engine/core/tick_clock.h"
#include "engine/os/launcher.h"

namespace pk::engine {

bool isOpenableUrl(std::string_view url) {
  if (url.size() > 2048) return false;
  auto starts = [&](std::string_view p) {
    if (url.size() < p.size()) return false;
    for (size_t i = 0; i < p.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
    return true;
  };
  size_t rest;
  if (starts("https://")) rest = 8;
  else if (starts("http://")) rest = 7;
  else return false;
  if (url.size() == rest) return false;
  for (char ch : url)
    if (static_cast<unsigned char>(ch) <= 0x20 || ch == 0x7f) return false;
  return true;
}

void AppServices::openUrl(std::string_view url) {
  if (!isOpenableUrl(url)) {
    Log::write("refused to open \"" + std::string(url) + "\": only http and https addresses open");
    return;
  }
  // Recorded ahead of the launchBrowser test, so runs without a browser still see the address.
  opened.emplace_back(url);
  if (!launchBrowser) return;
  reapLaunches();
  std::string arg(url);
  int pid;
  if (!launchUrl(launcher, arg, &pid)) {
    Log::write("cannot open " + arg + ": " + launcher + " is not installed");
    return;
  }
  if (pid >= 0) launches_.push_back({pid, arg});
}

void AppServices::reapLaunches() {
  // An empty answer keeps the entry for the next frame; true drops it silently, false drops it
  // after logging the failure.
  std::erase_if(launches_, [](const Launch& l) {
    std::optional<bool> ended = launchEnded(l.pid);
    if (ended && !*ended) Log::write("cannot open " + l.url + ": no web browser answered");
    return ended.has_value();
  });
}

void AppServices::debugPrint(std::string_view message) { Log::write(message); }

Engine::Engine(std::filesystem::path assetsDir, const Registry& registry, SettingsStore& store)
    : store_(store), loader_(std::move(assetsDir), registry, components_) {
  // One static instance serves every engine, so services_.physics points at something before
  // setPhysics is called.
  static NoPhysics noPhysics;
  services_.clock = &clock_;
  services_.scenes = this;
  services_.input = &input_;
  services_.app = &app_;
  services_.store = &store_;
  services_.physics = &noPhysics;
  services_.prefs = &prefs_;
  services_.records = &memoryRecords_;
}

bool InputState::backPressed() const {
  for (MenuKey k : frameKeys_)
    if (k == MenuKey::Back) return true;
  return false;
}

Engine::~Engine() { shutdown(); }

void Engine::shutdown() {
  // Makes a second call do nothing, so the destructor can follow an explicit shutdown.
  if (!scene_) return;
  for (System* s : systems_) s->sceneUnloading(*scene_);
  scene_->end();
  scene_.reset();
}

void Engine::load(std::string_view name) {
  auto index = buildIndexOf(name);
  if (!index) {
    Log::write("error: no scene named \"" + std::string(name) + "\" in the catalogue; load ignored");
    return;
  }
  // A later valid request in the same frame replaces this one; a refused name leaves an earlier
  // request standing.
  pendingLoad_ = *index;
}

void Engine::load(int buildIndex) {
  if (buildIndex < 0 || size_t(buildIndex) >= kSceneCatalogue.size()) {
    Log::write("error: no scene with build index " + std::to_string(buildIndex) + "; load ignored");
    return;
  }
  pendingLoad_ = buildIndex;
}

int Engine::activeBuildIndex() const { return scene_ ? scene_->buildIndex() : -1; }
std::string Engine::activeName() const { return scene_ ? scene_->name() : std::string(); }
SceneObject Engine::find(std::string_view name) const {
  return scene_ ? scene_->find(name, true) : SceneObject();
}
SceneObject Engine::findWithTag(std::string_view tag) const {
  return scene_ ? scene_->findWithTag(tag) : SceneObject();
}
std::vector<SceneObject> Engine::findAllWithTag(std::string_view tag) const {
  return scene_ ? scene_->findAllWithTag(tag) : std::vector<SceneObject>();
}
void Engine::setSkybox(const Material& m) {
  if (scene_) scene_->skybox = m.name;
}
Material Engine::skybox() const { return {scene_ ? scene_->skybox : std::string()}; }

void Engine::loadNow(int buildIndex) { switchTo(buildIndex); }

void Engine::switchTo(int buildIndex) {
  // Cleared before building, so a scene that throws is not retried every frame, and a load
  // requested while the new scene begins survives to the end of a later frame.
  pendingLoad_.reset();
  std::string name(kSceneCatalogue[size_t(buildIndex)]);
  // Build the new scene first: bad content fails before the old scene is torn down.
  install(loader_.load(name, buildIndex, &services_));
}

void Engine::loadDocument(const nlohmann::json& doc, const std::string& name, int buildIndex) {
  pendingLoad_.reset();
  install(loader_.build(doc, "<" + name + ">", name, buildIndex, &services_));
}

void Engine::install(std::unique_ptr<Scene> next) {
  if (scene_) {
    for (System* s : systems_) s->sceneUnloading(*scene_);
    scene_->end();
    scene_.reset();
  }
  scene_ = std::move(next);
  ++loads_;
  Scene* sc = scene_.get();
  // The raw sc is enough here because the callback is stored in the scene it points to.
  sc->onDestroy = [this, sc](uint32_t i) {
    for (System* s : systems_) s->objectDestroyed(*sc, i);
  };
  for (System* s : systems_) s->sceneLoaded(*sc);
  sc->begin();
  for (System* s : systems_) s->sceneStarted(*sc);
}

void Engine::frame(float realDelta) {
  clock_.beginFrame(realDelta);
  input_.beginFrame();
  if (scene_) {
    Scene& sc = *scene_;
    // Menu keys act between frames, as taps do.
    for (MenuKey k : input_.frameKeys()) focus_.key(sc, ui_, k);
    for (System* s : systems_) s->physicsUpdate(sc, clock_.deltaTime());
    sc.runStarts();
    sc.update();
    // deltaTime is read again, so a time scale changed in update counts here at once: at 1/60 s
    // with the scale going from 1 to 0, physics has already been given 1/60 s but sequences
    // advance 0.
    sc.tickSequences(clock_.deltaTime());
    for (System* s : systems_) s->lateUpdate(sc, clock_.deltaTime());
    sc.flushDestroyed();
  }
  if (pendingLoad_) switchTo(*pendingLoad_);
  app_.reapLaunches();
  if (endOfFrame) endOfFrame();
}

void Engine::tick() { frame(float(kTickSeconds)); }

bool Engine::tap(Vec2 point) {
  if (!scene_) return false;
  focus_.hide();
  auto element = ui_.hit(*scene_, point);
  if (!element) return false;
  auto button = ui_.buttonFor(*scene_, *element);
  if (!button) {  // an overlay without a button swallows the tap
    for (System* s : systems_) s->tapSwallowed(*scene_, *element);
    return false;
  }
  scene_->press(*button);
  return true;
}

// Each scene is built and dropped without install, so the running scene stays in place and no
// system hears of it.
void Engine::validateAllScenes() const {
  for (size_t i = 0; i < kSceneCatalogue.size(); ++i)
    loader_.load(std::string(kSceneCatalogue[i]), int(i), &services_);
}

}  // namespace pk::engine

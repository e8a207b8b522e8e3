#include "engine/core/engine.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>

#include "engine/core/log.h"

extern char** environ;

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
  opened.emplace_back(url);
  if (!launchBrowser) return;
  // Collect earlier launches (the launcher returns quickly), and only those: other children
  // of the process are not ours to reap.
  std::erase_if(launched_, [](int pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
  std::string arg(url);
  std::string prog = launcher;
  char* argv[] = {prog.data(), arg.data(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, environ) != 0)
    Log::write("could not start " + prog + " to open " + arg);
  else
    launched_.push_back(pid);
}

void AppServices::debugPrint(std::string_view message) { Log::write(message); }

Engine::Engine(std::filesystem::path assetsDir, const Registry& registry, SettingsStore& store)
    : store_(store), loader_(std::move(assetsDir), registry) {
  static NoPhysics noPhysics;
  services_.clock = &clock_;
  services_.scenes = this;
  services_.input = &input_;
  services_.app = &app_;
  services_.store = &store_;
  services_.physics = &noPhysics;
}

Engine::~Engine() { shutdown(); }

void Engine::shutdown() {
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
  Scene* sc = scene_.get();
  sc->onDestroy = [this, sc](uint32_t i) {
    for (System* s : systems_) s->objectDestroyed(*sc, i);
  };
  for (System* s : systems_) s->sceneLoaded(*sc);
  sc->begin();
  for (System* s : systems_) s->sceneStarted(*sc);
}

void Engine::frame(float realDelta) {
  clock_.beginFrame(realDelta);
  if (scene_) {
    Scene& sc = *scene_;
    for (System* s : systems_) s->physicsUpdate(sc, clock_.deltaTime());
    sc.runStarts();
    sc.update();
    sc.tickSequences(clock_.deltaTime());
    for (System* s : systems_) s->lateUpdate(sc, clock_.deltaTime());
    sc.flushDestroyed();
  }
  if (pendingLoad_) switchTo(*pendingLoad_);
  if (endOfFrame) endOfFrame();
}

bool Engine::tap(Vec2 point) {
  if (!scene_) return false;
  auto element = ui_.hit(*scene_, point);
  if (!element) return false;
  auto button = ui_.buttonFor(*scene_, *element);
  if (!button) return false;  // an overlay without a button swallows the tap
  scene_->press(*button);
  return true;
}

void Engine::validateAllScenes() const {
  for (size_t i = 0; i < kSceneCatalogue.size(); ++i)
    loader_.load(std::string(kSceneCatalogue[i]), int(i), &services_);
}

}  // namespace pk::engine

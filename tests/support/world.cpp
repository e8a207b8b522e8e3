/*
 * Drives the engine by hand for tests: scenes load at once, time moves only through frames, and
 * input or physics events are put in directly. Objects are looked up by path through obj, which
 * records a non-fatal failure and returns an empty handle, so tap, trigger and collide check the
 * handle before using its index.
 */
#include "support/world.h"

#include <gtest/gtest.h>

#include "engine/app/engine_components.h"

namespace pk::test {

TestWorld::TestWorld(bool gameBehaviours, const std::filesystem::path& assets)
    : engine_(assets.empty() ? engine::findAssetsDir() : assets, registry_, store_) {
  // The registry has to be filled before a scene that names these behaviours is loaded.
  if (gameBehaviours) registerGameBehaviours(registry_);
  engine::registerEngineComponents(engine_.components());
  // Keeps a test that follows a link from starting a real browser.
  engine_.app().launchBrowser = false;
}

void TestWorld::load(const std::string& sceneName) {
  auto index = engine::buildIndexOf(sceneName);
  if (!index) {
    ADD_FAILURE() << "no scene " << sceneName;
    // The scene that was loaded before, if any, stays in place.
    return;
  }
  engine_.loadNow(*index);
}

void TestWorld::loadJson(const nlohmann::json& doc, const std::string& name, int buildIndex) {
  engine_.loadDocument(doc, name, buildIndex);
}

void TestWorld::frames(int n) {
  // The constant step makes game time independent of how fast the test runs.
  for (int i = 0; i < n; ++i) engine_.frame(1.0f / 60.0f);
}

void TestWorld::back(int n) {
  engine_.input().setBack(true);
  // The press is sent once, however many frames the held state lasts.
  engine_.input().pressKey(engine::MenuKey::Back);
  frames(n);
  engine_.input().setBack(false);
}

SceneObject TestWorld::obj(const std::string& path) {
  SceneObject o = engine_.scene() ? engine_.scene()->findPath(path, false) : SceneObject();
  if (!o) ADD_FAILURE() << "no object " << path << " in scene " << engine_.activeName();
  return o;
}

bool TestWorld::tap(const std::string& path) {
  SceneObject o = obj(path);
  if (!o) return false;
  auto r = engine_.ui().rectOf(scene(), o.index());
  if (!r) {
    ADD_FAILURE() << path << " is not a UI element";
    return false;
  }
  // The tap goes to a screen point, not to the object, so the result is the engine's answer for
  // whatever is there.
  return engine_.tap(r->center());
}

void TestWorld::trigger(const std::string& zone, const std::string& other, bool enter) {
  SceneObject z = obj(zone), o = obj(other);
  if (!z || !o) return;
  if (enter) {
    // Both objects get the event, the zone first; positions are not checked, so the two need not
    // overlap.
    scene().sendTriggerEnter(z.index(), o.index());
    scene().sendTriggerEnter(o.index(), z.index());
  } else {
    scene().sendTriggerExit(z.index(), o.index());
    scene().sendTriggerExit(o.index(), z.index());
  }
}

void TestWorld::collide(const std::string& object, const std::string& other) {
  SceneObject a = obj(object), b = obj(other);
  if (!a || !b) return;
  scene().sendCollisionEnter(a.index(), b.index());
  scene().sendCollisionEnter(b.index(), a.index());
}

std::vector<std::string> TestWorld::clicks() {
  // Uses find instead of obj, so a scene with no "Click" object gives an empty list and no test
  // failure.
  SceneObject c = engine_.scene() ? engine_.scene()->find("Click", false) : SceneObject();
  if (!c || !scene().data(c.index()).audioSource) return {};
  return scene().data(c.index()).audioSource->played;
}

}  // namespace pk::test

/*
 * Answers the page's questions about the running game as JSON text. attach() records the engine
 * and store, and drawn() the latest 3D scale, in file-level variables that the exported C
 * functions share. parking_probe() reads them to describe the whole scene or one object;
 * parking_store_set() writes one integer to the store.
 */
#include "engine/app/page_probe.h"

#include <emscripten.h>
#include <nlohmann/json.hpp>

#include <string>

#include "engine/ads/house_ad_service.h"
#include "engine/core/menu_focus.h"

namespace pk::engine {

namespace {
Engine* gEngine = nullptr;
StoreHandle* gStore = nullptr;
float gScale3d = 1;
}  // namespace

void PageProbe::drawn(float scale3d) { gScale3d = scale3d; }

void PageProbe::attach(Engine& engine, StoreHandle& store) {
  gEngine = &engine;
  gStore = &store;
}

}  // namespace pk::engine

extern "C" EMSCRIPTEN_KEEPALIVE const char* parking_probe(const char* name) {
  using nlohmann::json;
  using namespace pk::engine;
  // Static, because the caller gets a pointer into it after the function returns.
  static std::string out;
  json j;
  Scene* scene = gEngine ? gEngine->scene() : nullptr;
  std::string n = name ? name : "";
  // Before attach() gEngine is null, so this also answers early calls, with the text null.
  if (!scene) {
    j = nullptr;
  } else if (n.empty()) {
    j["scene"] = gEngine->activeName();
    j["frame"] = gEngine->clock().frameCount();
    json store = json::object();
    for (auto& [k, v] : gStore->all()) store[k] = v;
    j["store"] = store;
    HouseAdService* ads = HouseAdService::current();
    j["adCovers"] = ads && ads->coversScreen();
    j["scale"] = gScale3d;
    json buttons = json::array();
    for (uint32_t i : MenuFocus::reachable(*scene, gEngine->ui()))
      if (auto r = gEngine->ui().rectOf(*scene, i)) buttons.push_back({scene->pathOf(i), r->x, r->y, r->w, r->h});
    j["buttons"] = buttons;
  } else {
    pk::SceneObject o = scene->findPath(n, false);
    if (!o) {
      j = nullptr;
    } else {
      j["name"] = n;
      j["active"] = o.activeInHierarchy();
      // An inactive object still reports its position and angles, but its rect is null.
      auto r = o.activeInHierarchy() ? gEngine->ui().rectOf(*scene, o.index()) : std::nullopt;
      j["rect"] = r ? json::array({r->x, r->y, r->w, r->h}) : json(nullptr);
      pk::Vec3 p = o.position(), e = o.eulerAngles();
      j["position"] = {p.x, p.y, p.z};
      j["euler"] = {e.x, e.y, e.z};
      const ObjectData& d = *scene->resolve(o);
      if (d.image) j["fill"] = d.image->fill;
      if (d.label) j["text"] = d.label->text;
    }
  }
  out = j.dump();
  return out.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE int parking_store_set(const char* key, int value) {
  // Before attach() there is no store, so nothing is written.
  if (!pk::engine::gStore || !key || !*key) return 0;
  pk::engine::gStore->store->setInt(key, value);
  return 1;
}

/*
 * Finds the three panels by name once per scene load, then answers each call from their remembered
 * indices.
 */
#include "engine/app/ad_moment.h"

#include "engine/app/crash_replay.h"

namespace pk::engine {

AdMoment AdMomentReader::operator()() {
  Scene* scene = engine_.scene();
  if (!scene) return AdMoment::other;
  // The load count is compared too, since a newly loaded scene could sit at the old one's address.
  if (scene != scene_ || engine_.loads() != loads_) {
    scene_ = scene;
    loads_ = engine_.loads();
    auto index = [&](const char* name) {
      SceneObject o = scene->find(name, false);
      return o ? o.index() : kNoObject;
    };
    pause_ = index("pasuePanel");
    complete_ = index("completepanel");
    fail_ = index("failPanel");
  }
  auto shown = [&](uint32_t i) { return i != kNoObject && scene->activeInHierarchy(i); };
  // The pause panel can stand over a completed level: the pause wins.
  if (shown(pause_)) return AdMoment::pause;
  // The replay is reported only while the fail panel is shown.
  if (shown(fail_)) return crash_.playing() ? AdMoment::crashReplay : AdMoment::failure;
  if (shown(complete_)) return AdMoment::completion;
  return AdMoment::other;
}

}  // namespace pk::engine

#include "engine/app/modules.h"

#include "engine/ads/house_ad_service.h"

namespace pk::engine {

Modules createModules(Engine& engine, Registry& registry, bool windowed) {
  (void)registry;
  Modules m;

  // The advertising service outlives every scene; hooks reach it through AdService.
  std::shared_ptr<HouseAdService> ads = createAdService(!windowed);
  AdService::install(ads.get());
  HouseAdService* a = ads.get();
  m.keep.push_back(ads);
  m.onFrame = [a](float dt) { a->update(dt); };
  m.overlayTap = [a, &engine](Vec2 p) {
    return a->handleTap(p, engine.ui().width(), engine.ui().height());
  };
  m.overlayBack = [a] { return a->handleBack(); };
  m.banners = [a] {
    std::vector<std::string> names;
    for (BannerSlot s : a->visibleBanners()) names.emplace_back(bannerSlotName(s));
    return names;
  };
  m.interstitials = [a] { return a->interstitialsShown(); };

  // Scene systems, in the order they run in a frame.
  for (auto& s : m.systems) engine.addSystem(s.get());
  return m;
}

}  // namespace pk::engine

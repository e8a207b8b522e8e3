#include "game/ads/placement_hooks.h"

namespace pk {

// The service is fetched anew for every call: it outlives the scene, the hook does not.
void ADs_Script::onEnable() {
  AdService::instance().showBanner(BannerSlot::topLeft);
  AdService::instance().showBanner(BannerSlot::topRight);
}

void ADs_Script::onDisable() {
  AdService::instance().hideBanner(BannerSlot::topLeft);
  AdService::instance().hideBanner(BannerSlot::topRight);
}

}  // namespace pk

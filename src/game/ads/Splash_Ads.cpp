/*
 * Shows banners in four slots, both top and both large bottom ones, without an interstitial break;
 * disabling hides the same four, so the two lists must be kept in step.
 */
#include "game/ads/placement_hooks.h"

namespace pk {

void Splash_Ads::onEnable() {
  AdService::instance().showBanner(BannerSlot::topLeft);
  AdService::instance().showBanner(BannerSlot::topRight);
  AdService::instance().showBanner(BannerSlot::bottomLeftLarge);
  AdService::instance().showBanner(BannerSlot::bottomRightLarge);
}

void Splash_Ads::onDisable() {
  AdService::instance().hideBanner(BannerSlot::topLeft);
  AdService::instance().hideBanner(BannerSlot::topRight);
  AdService::instance().hideBanner(BannerSlot::bottomLeftLarge);
  AdService::instance().hideBanner(BannerSlot::bottomRightLarge);
}

}  // namespace pk

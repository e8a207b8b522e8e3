/*
 * Shows the two large bottom banners, then asks for an interstitial break; disabling hides the
 * same two banners and nothing else.
 */
#include "game/ads/placement_hooks.h"

namespace pk {

void Loading_Ads::onEnable() {
  AdService::instance().showBanner(BannerSlot::bottomLeftLarge);
  AdService::instance().showBanner(BannerSlot::bottomRightLarge);
  AdService::instance().interstitialBreak();
}

void Loading_Ads::onDisable() {
  AdService::instance().hideBanner(BannerSlot::bottomLeftLarge);
  AdService::instance().hideBanner(BannerSlot::bottomRightLarge);
}

}  // namespace pk

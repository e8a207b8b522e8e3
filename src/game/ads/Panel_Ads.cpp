/*
 * Shows both top banners and the large bottom-right one, then asks for an interstitial break;
 * disabling hides those three, leaving the large bottom-left slot untouched.
 */
#include "game/ads/placement_hooks.h"

namespace pk {

void Panel_Ads::onEnable() {
  AdService::instance().showBanner(BannerSlot::topLeft);
  AdService::instance().showBanner(BannerSlot::topRight);
  AdService::instance().showBanner(BannerSlot::bottomRightLarge);
  AdService::instance().interstitialBreak();
}

void Panel_Ads::onDisable() {
  AdService::instance().hideBanner(BannerSlot::topLeft);
  AdService::instance().hideBanner(BannerSlot::topRight);
  AdService::instance().hideBanner(BannerSlot::bottomRightLarge);
}

}  // namespace pk

#include "platform/ads.h"

namespace pk {

std::string_view bannerSlotName(BannerSlot slot) {
  switch (slot) {
    case BannerSlot::topLeft: return "topLeft";
    case BannerSlot::topRight: return "topRight";
    case BannerSlot::bottomLeftLarge: return "bottomLeftLarge";
    case BannerSlot::bottomRightLarge: return "bottomRightLarge";
  }
  return "?";
}

namespace {
// Stands in until the app installs its service, so early calls are harmless.
class QuietAdService final : public AdService {
 public:
  void showBanner(BannerSlot) override {}
  void hideBanner(BannerSlot) override {}
  void interstitialBreak() override {}
};
QuietAdService quiet;
AdService* current = &quiet;
}  // namespace

AdService& AdService::instance() { return *current; }
void AdService::install(AdService* service) { current = service ? service : &quiet; }

}  // namespace pk

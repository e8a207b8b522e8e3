#pragma once
// The advertising service: one instance for the whole run, reached through static access.
#include <array>
#include <string_view>

namespace pk {

enum class BannerSlot { topLeft, topRight, bottomLeftLarge, bottomRightLarge };
inline constexpr std::array<BannerSlot, 4> kAllBannerSlots = {
    BannerSlot::topLeft, BannerSlot::topRight, BannerSlot::bottomLeftLarge,
    BannerSlot::bottomRightLarge};
std::string_view bannerSlotName(BannerSlot slot);

class AdService {
 public:
  virtual ~AdService() = default;
  // The banner of that slot becomes visible and stays so until hideBanner(slot).
  virtual void showBanner(BannerSlot slot) = 0;
  virtual void hideBanner(BannerSlot slot) = 0;
  // Shows a ready full-screen ad at once, else nothing; then starts loading the next.
  virtual void interstitialBreak() = 0;

  // The run's service. The app installs the real one at start; before that a quiet default.
  static AdService& instance();
  static void install(AdService* service);
};

}  // namespace pk

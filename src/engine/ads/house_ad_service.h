#pragma once
// The run's advertising service: banners in four corner slots and a full-screen ad over
// the game, served by an ad network (our own house network unless told otherwise).
// It runs on real time, so ads go on while the game clock is frozen.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ads/ad_network.h"
#include "engine/core/ui.h"
#include "platform/ads.h"

namespace pk::engine {

// What the game shows when it asks for a full-screen ad, as the app reads it from the scene.
enum class AdMoment { other, pause, completion, failure, crashReplay };

struct AdSettings {
  // Banner sizes in reference pixels of the 1920x1080 layout, scaled like the game's UI.
  Vec2 standardBanner{480, 75};   // topLeft, topRight
  Vec2 largeBanner{480, 150};     // bottomLeftLarge, bottomRightLarge
  float readySeconds = 4;   // from start, and from each close, until the network has an ad loaded
  float gapSeconds = 180;   // seconds of play from start, and from each close, before the next may show
  float panelSeconds = 2;   // a completion or fail panel is seen this long before an ad covers it
  float closeSeconds = 3;   // until the close button shows; headless, until the ad closes itself
  float rotateSeconds = 6;  // a banner shows one ad this long before the next
};

// One thing to draw over the game, in screen pixels. Without text it is a filled
// rectangle (the texture, if named, tinted by the colour); with text it is that text in
// the colour, centred in the rectangle, textSize pixels high, with no fill.
struct AdQuad {
  ScreenRect rect;
  Color color;
  std::string text;
  float textSize = 0;
  std::string texture;
};

class HouseAdService final : public AdService {
 public:
  // headless: nothing is drawn and a full-screen ad closes itself after closeSeconds.
  // A null network means the house network.
  explicit HouseAdService(bool headless = false, AdSettings settings = {},
                          std::unique_ptr<AdNetwork> network = nullptr);
  ~HouseAdService() override;
  HouseAdService(const HouseAdService&) = delete;
  HouseAdService& operator=(const HouseAdService&) = delete;

  // The installed service when it is one of these, else nullptr.
  static HouseAdService* current();

  void showBanner(BannerSlot slot) override;
  void hideBanner(BannerSlot slot) override;
  void interstitialBreak() override;

  // Once per frame with the frame's real seconds, whether or not the game clock runs.
  void update(float realDt);
  // What the game shows now (unset: always `other`). Never over the pause panel; over a
  // completion or fail panel only once it has been seen panelSeconds (after the crash
  // replay, for a fail panel), the break waiting that long while its panel stays.
  std::function<AdMoment()> moment;
  // A full-screen ad would show at a break now: one is loaded and the gap has passed.
  bool interstitialReady() const;
  // A full-screen ad is over the game: it takes every tap and key.
  bool coversScreen() const;
  // A tap in screen pixels; true when an ad took it (the game must not see it).
  bool handleTap(Vec2 p, float screenW, float screenH);
  // Call in every frame the back key is held; true when an ad took it. A hold that
  // closed a full-screen ad stays with the ad until it is let go.
  bool handleBack();

  // Everything to draw over the game, back to front; without banners while the game shows
  // something they must not cover (the crash replay).
  std::vector<AdQuad> drawList(float screenW, float screenH, bool banners = true) const;
  std::vector<BannerSlot> visibleBanners() const;  // in BannerSlot order
  int interstitialsShown() const { return shown_; }

  // Where a slot's banner sits on a screen of that size.
  ScreenRect bannerRect(BannerSlot slot, float screenW, float screenH) const;
  // The full-screen ad's close button, once it shows.
  std::optional<ScreenRect> closeButton(float screenW, float screenH) const;
  // The full-screen ad's own button ("PLAY NOW"): a house ad has no page to open, so it closes.
  std::optional<ScreenRect> actionButton(float screenW, float screenH) const;
  const AdSettings& settings() const { return settings_; }

 private:
  struct Open {
    AdCreative creative;
    double shownFor = 0;  // real seconds
  };
  void close();
  bool show();
  AdMoment momentNow() const { return moment ? moment() : AdMoment::other; }
  void drawBanner(BannerSlot slot, float w, float h, std::vector<AdQuad>& out) const;
  void drawInterstitial(float w, float h, std::vector<AdQuad>& out) const;

  bool headless_;
  AdSettings settings_;
  std::unique_ptr<AdNetwork> network_;
  std::array<bool, 4> visible_{};
  std::optional<Open> open_;
  int shown_ = 0;
  double played_ = 0;             // real seconds without a full-screen ad, since start or the last close
  AdMoment seen_ = AdMoment::other;
  double seenFor_ = 0;            // real seconds the game has shown seen_
  std::optional<AdMoment> waiting_;  // a break held for its panel (completion or failure)
  uint64_t frame_ = 0;            // update() calls so far
  uint64_t lastBackFrame_ = 0;
  bool backHeldByAd_ = false;
};

// The service the app installs for the run.
std::unique_ptr<HouseAdService> createAdService(bool headless);

}  // namespace pk::engine

// The house advertising service on its own: readiness, covering, closing, taps and keys.
#include <gtest/gtest.h>

#include "engine/ads/house_ad_service.h"

namespace pk::engine {
namespace {

constexpr float W = 1920, H = 1080;

// Runs the service for that many real seconds in 1/60 s frames.
void run(HouseAdService& ads, float seconds) {
  for (int i = 0, n = int(std::lround(seconds * 60)); i < n; ++i) ads.update(1.0f / 60);
}

class AdServiceTest : public testing::Test {
 protected:
  AdSettings settings;  // defaults: loaded after 4 s, one per 180 s of play, close after 3 s
  // Windowed and ready: a full-screen ad shows on the next break.
  std::unique_ptr<HouseAdService> showing(bool headless = false) {
    auto ads = std::make_unique<HouseAdService>(headless, settings);
    run(*ads, settings.gapSeconds);
    ads->interstitialBreak();
    return ads;
  }
};

TEST_F(AdServiceTest, OneFullScreenAdPerGapOfPlayFromStartAndFromEachClose) {
  for (float gap : {settings.gapSeconds, 1.0f}) {
    // A gap shorter than the network's load: the load decides.
    SCOPED_TRACE(gap);
    settings.gapSeconds = gap;
    float ready = std::max(gap, settings.readySeconds);
    HouseAdService ads(false, settings);
    run(ads, ready - 0.5f);
    ads.interstitialBreak();
    EXPECT_FALSE(ads.coversScreen()) << "not ready yet: the break returns at once";
    EXPECT_FALSE(ads.interstitialReady());
    EXPECT_EQ(ads.interstitialsShown(), 0);

    run(ads, 0.5f);
    EXPECT_TRUE(ads.interstitialReady());
    ads.interstitialBreak();
    EXPECT_TRUE(ads.coversScreen());
    EXPECT_EQ(ads.interstitialsShown(), 1);
    ads.interstitialBreak();  // while one shows, no second one queues up
    EXPECT_EQ(ads.interstitialsShown(), 1);

    run(ads, 600);  // time under the ad is not play: the gap counts from its close
    ASSERT_TRUE(ads.handleBack());
    run(ads, ready - 0.5f);
    ads.interstitialBreak();
    EXPECT_FALSE(ads.coversScreen());
    run(ads, 0.5f);
    ads.interstitialBreak();
    EXPECT_EQ(ads.interstitialsShown(), 2);
  }
}

// The service told what the game shows; breaks asked for in each moment.
class AdMomentTest : public AdServiceTest {
 protected:
  AdMoment now = AdMoment::other;
  std::unique_ptr<HouseAdService> ready() {
    now = AdMoment::other;
    auto ads = std::make_unique<HouseAdService>(false, settings);
    ads->moment = [this] { return now; };
    run(*ads, settings.gapSeconds);
    EXPECT_TRUE(ads->interstitialReady());
    return ads;
  }
};

TEST_F(AdMomentTest, NeverOverThePausePanel) {
  auto ads = ready();
  now = AdMoment::pause;
  for (int i = 0; i < 5; ++i) {
    ads->interstitialBreak();
    run(*ads, 10);
  }
  EXPECT_EQ(ads->interstitialsShown(), 0);
  now = AdMoment::other;  // resumed: the next break elsewhere gets the ad still ready
  ads->interstitialBreak();
  EXPECT_EQ(ads->interstitialsShown(), 1);
}

TEST_F(AdMomentTest, APanelIsSeenFirstAndAnAdComesOnlyWhileItStays) {
  struct Case {
    const char* what;
    std::vector<std::pair<AdMoment, float>> then;  // what shows, for how long, after the break
    bool shown;
  };
  using M = AdMoment;
  const float seen = settings.panelSeconds;
  const std::vector<Case> table = {
      {"completion seen long enough", {{M::completion, seen + 0.05f}}, true},
      {"completion left just before", {{M::completion, seen - 0.1f}, {M::other, 10}}, false},
      {"completion paused over", {{M::completion, 1}, {M::pause, 10}, {M::completion, 10}}, false},
      {"a fail panel after its crash replay", {{M::crashReplay, 9}, {M::failure, seen + 0.05f}}, true},
      {"a fail panel while its replay plays", {{M::crashReplay, 60}}, false},
      {"a fail panel left as the replay ends", {{M::crashReplay, 9}, {M::failure, seen - 0.1f}, {M::other, 5}},
       false},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.what);
    auto ads = ready();
    now = c.then.front().first == M::crashReplay ? M::failure : c.then.front().first;
    ads->interstitialBreak();  // the panel's hook, as the panel shows
    EXPECT_FALSE(ads->coversScreen()) << "the panel is seen first";
    for (auto [moment, seconds] : c.then) {
      now = moment;
      run(*ads, seconds);
    }
    EXPECT_EQ(ads->interstitialsShown(), c.shown ? 1 : 0);
  }
}

TEST_F(AdMomentTest, AWaitingBreakStillNeedsTheGapToHavePassed) {
  settings.gapSeconds = 60;
  auto ads = std::make_unique<HouseAdService>(false, settings);
  ads->moment = [this] { return now; };
  run(*ads, settings.gapSeconds - 1);
  now = AdMoment::completion;
  ads->interstitialBreak();
  run(*ads, settings.panelSeconds);  // ready meanwhile: the gap passed while the panel was seen
  EXPECT_EQ(ads->interstitialsShown(), 1);

  ASSERT_TRUE(ads->handleBack());
  ads->interstitialBreak();  // the next panel, long before the next gap has passed
  run(*ads, 30);
  EXPECT_EQ(ads->interstitialsShown(), 1) << "not ready when its panel had been seen: no ad";
}

TEST_F(AdServiceTest, ItsOwnButtonClosesAHouseAdAtOnce) {
  auto ads = showing();
  ASSERT_TRUE(ads->coversScreen());
  auto action = ads->actionButton(W, H);
  ASSERT_TRUE(action);
  EXPECT_FALSE(ads->closeButton(W, H)) << "before the close button shows";
  // The button is drawn where it takes the tap, with its text.
  auto quads = ads->drawList(W, H);
  EXPECT_TRUE(std::any_of(quads.begin(), quads.end(), [&](const AdQuad& q) {
    return !q.text.empty() && action->contains(q.rect.center());
  }));
  EXPECT_TRUE(ads->handleTap(action->center(), W, H));
  EXPECT_FALSE(ads->coversScreen());
  EXPECT_FALSE(ads->actionButton(W, H));
}

TEST_F(AdServiceTest, CloseButtonAppearsAfterItsDelayAndCloses) {
  auto ads = showing();
  const Vec2 corner{W - 60, 60};
  run(*ads, settings.closeSeconds - 0.5f);
  EXPECT_FALSE(ads->closeButton(W, H));
  EXPECT_TRUE(ads->handleTap(corner, W, H)) << "swallowed, but nothing to close yet";
  EXPECT_TRUE(ads->coversScreen());

  run(*ads, 0.5f);
  auto button = ads->closeButton(W, H);
  ASSERT_TRUE(button);
  EXPECT_TRUE(button->contains(corner));
  // A finger-sized target on the smallest phone's landscape, in CSS pixels.
  auto small = ads->closeButton(640, 360);
  EXPECT_TRUE(small && small->w >= 48 && small->h >= 48);
  EXPECT_TRUE(ads->handleTap({button->x - 10, button->y + button->h + 10}, W, H));
  EXPECT_TRUE(ads->coversScreen()) << "a tap beside the button does not close";
  EXPECT_TRUE(ads->handleTap(button->center(), W, H));
  EXPECT_FALSE(ads->coversScreen());
  EXPECT_FALSE(ads->handleTap({W / 2, H / 2}, W, H)) << "the game gets taps again";
}

TEST_F(AdServiceTest, WindowedAdWaitsForThePlayerHeadlessClosesItself) {
  auto windowed = showing(false);
  run(*windowed, 120);
  EXPECT_TRUE(windowed->coversScreen());

  auto headless = showing(true);
  run(*headless, settings.closeSeconds - 0.5f);
  EXPECT_TRUE(headless->coversScreen());
  run(*headless, 0.5f);
  EXPECT_FALSE(headless->coversScreen());
  EXPECT_EQ(headless->interstitialsShown(), 1);
}

TEST_F(AdServiceTest, BackKeyClosesAndItsHoldStaysWithTheAd) {
  auto ads = showing();
  EXPECT_TRUE(ads->handleBack());
  EXPECT_FALSE(ads->coversScreen());
  // Still held in the next frames: the screen underneath must not see it.
  for (int i = 0; i < 3; ++i) {
    ads->update(1.0f / 60);
    EXPECT_TRUE(ads->handleBack());
  }
  ads->update(1.0f / 60);  // let go for a frame
  ads->update(1.0f / 60);
  EXPECT_FALSE(ads->handleBack()) << "a new press belongs to the game";
}

TEST_F(AdServiceTest, FullScreenAdTakesEveryTapBannersNone) {
  HouseAdService ads(false, settings);
  ads.showBanner(BannerSlot::topLeft);
  ScreenRect banner = ads.bannerRect(BannerSlot::topLeft, W, H);
  EXPECT_FALSE(ads.handleTap(banner.center(), W, H)) << "a banner lets the game have the tap";
  EXPECT_FALSE(ads.handleTap({W / 2, H / 2}, W, H));
  EXPECT_FALSE(ads.handleBack());

  run(ads, settings.gapSeconds);
  ads.interstitialBreak();
  for (Vec2 p : {Vec2{0, 0}, Vec2{W / 2, H / 2}, Vec2{W - 1, H - 1}})
    EXPECT_TRUE(ads.handleTap(p, W, H));
  EXPECT_TRUE(ads.coversScreen());
}

TEST_F(AdServiceTest, BannersSitInTheirCornersAtTheSizesOfTheSettings) {
  settings.standardBanner = {400, 50};
  settings.largeBanner = {500, 150};
  HouseAdService ads(false, settings);
  for (BannerSlot s : kAllBannerSlots) ads.showBanner(s);
  ads.hideBanner(BannerSlot::topRight);
  ads.hideBanner(BannerSlot::topRight);  // hiding twice is harmless
  EXPECT_EQ(ads.visibleBanners(), (std::vector{BannerSlot::topLeft, BannerSlot::bottomLeftLarge,
                                               BannerSlot::bottomRightLarge}));

  struct Case { BannerSlot slot; float x, y, w, h; };
  for (Case c : {Case{BannerSlot::topLeft, 0, 0, 400, 50},
                 Case{BannerSlot::topRight, W - 400, 0, 400, 50},
                 Case{BannerSlot::bottomLeftLarge, 0, H - 150, 500, 150},
                 Case{BannerSlot::bottomRightLarge, W - 500, H - 150, 500, 150}}) {
    ScreenRect r = ads.bannerRect(c.slot, W, H);
    EXPECT_FLOAT_EQ(r.x, c.x);
    EXPECT_FLOAT_EQ(r.y, c.y);
    EXPECT_FLOAT_EQ(r.w, c.w);
    EXPECT_FLOAT_EQ(r.h, c.h);
  }
  // Half the reference screen: half the size, still in the corner.
  ScreenRect small = ads.bannerRect(BannerSlot::bottomRightLarge, W / 2, H / 2);
  EXPECT_FLOAT_EQ(small.w, 250);
  EXPECT_FLOAT_EQ(small.x + small.w, W / 2);
  EXPECT_FLOAT_EQ(small.y + small.h, H / 2);

  // Drawn: every quad of the visible banners inside a visible slot, with some text.
  auto quads = ads.drawList(W, H);
  ASSERT_FALSE(quads.empty());
  bool anyText = false;
  for (const AdQuad& q : quads) {
    anyText |= !q.text.empty();
    bool inside = false;
    for (BannerSlot s : ads.visibleBanners()) {
      ScreenRect r = ads.bannerRect(s, W, H);
      inside |= q.rect.x >= r.x - 0.01f && q.rect.y >= r.y - 0.01f &&
                q.rect.x + q.rect.w <= r.x + r.w + 0.01f && q.rect.y + q.rect.h <= r.y + r.h + 0.01f;
    }
    EXPECT_TRUE(inside) << q.text;
  }
  EXPECT_TRUE(anyText);
  // Left out while the game shows what they must not cover; still shown as far as the hooks know.
  EXPECT_TRUE(ads.drawList(W, H, false).empty());
  EXPECT_FALSE(ads.visibleBanners().empty());
}

TEST_F(AdServiceTest, FullScreenAdIsDrawnOverEverything) {
  auto ads = showing();
  ads->showBanner(BannerSlot::topLeft);
  auto quads = ads->drawList(W, H);
  // After the banner's quads an opaque quad covers the whole screen.
  auto cover = std::find_if(quads.begin(), quads.end(), [](const AdQuad& q) {
    return q.text.empty() && q.rect.x <= 0 && q.rect.y <= 0 && q.rect.w >= W && q.rect.h >= H &&
           q.color.a >= 1;
  });
  ASSERT_NE(cover, quads.end());
  EXPECT_NE(cover, quads.begin()) << "the banner is drawn first, under the ad";
  EXPECT_FALSE(ads->drawList(W, H, false).empty()) << "a full-screen ad is drawn without the banners";
}

}  // namespace
}  // namespace pk::engine

// The placement hooks against a recording ad service, and with the house service.
#include <gtest/gtest.h>

#include "engine/ads/house_ad_service.h"
#include "support/world.h"

namespace pk {
namespace {

using nlohmann::json;
using Calls = std::vector<std::string>;

// Records every call and keeps the slots' visibility as the calls leave it.
class RecordingAds final : public AdService {
 public:
  Calls calls;
  std::array<bool, 4> visible{};
  void showBanner(BannerSlot s) override {
    calls.push_back("show " + std::string(bannerSlotName(s)));
    visible[size_t(s)] = true;
  }
  void hideBanner(BannerSlot s) override {
    calls.push_back("hide " + std::string(bannerSlotName(s)));
    visible[size_t(s)] = false;
  }
  void interstitialBreak() override { calls.push_back("break"); }
  bool shown(BannerSlot s) const { return visible[size_t(s)]; }
  int breaks() const { return int(std::count(calls.begin(), calls.end(), "break")); }
};

json hooked(const std::string& name, const std::string& hook, bool active = true,
            json children = json::array()) {
  return {{"name", name},
          {"active", active},
          {"behaviours", {{{"class", hook}}}},
          {"children", children}};
}

class PlacementHooks : public testing::Test {
 protected:
  PlacementHooks() { AdService::install(&ads); }
  ~PlacementHooks() override { AdService::install(nullptr); }
  RecordingAds ads;
  test::TestWorld world;
};

struct HookCase {
  const char* hook;
  Calls onEnable;
  Calls onDisable;
};

TEST_F(PlacementHooks, EachHookShowsItsBannersAndHidesExactlyThose) {
  const std::vector<HookCase> table = {
      {"ADs_Script", {"show topLeft", "show topRight"}, {"hide topLeft", "hide topRight"}},
      {"Splash_Ads",
       {"show topLeft", "show topRight", "show bottomLeftLarge", "show bottomRightLarge"},
       {"hide topLeft", "hide topRight", "hide bottomLeftLarge", "hide bottomRightLarge"}},
      {"Panel_Ads",
       {"show topLeft", "show topRight", "show bottomRightLarge", "break"},
       {"hide topLeft", "hide topRight", "hide bottomRightLarge"}},
      {"Loading_Ads",
       {"show bottomLeftLarge", "show bottomRightLarge", "break"},
       {"hide bottomLeftLarge", "hide bottomRightLarge"}},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.hook);
    ads.calls.clear();
    // Under an inactive parent the hook stays quiet until the parent shows.
    world.loadJson({{"objects", {{{"name", "Screen"}, {"active", false},
                                  {"children", {hooked("Panel", c.hook)}}}}}});
    world.frames(2);
    EXPECT_EQ(ads.calls, Calls{});
    world.obj("Screen").setActive(true);
    EXPECT_EQ(ads.calls, c.onEnable);
    ads.calls.clear();
    world.frames(2);
    EXPECT_EQ(ads.calls, Calls{}) << "the hooks do nothing per frame";
    world.obj("Screen").setActive(false);
    EXPECT_EQ(ads.calls, c.onDisable);

    // Active at load: enabled with the scene, disabled as the scene goes.
    ads.calls.clear();
    world.loadJson({{"objects", {hooked("Panel", c.hook)}}});
    EXPECT_EQ(ads.calls, c.onEnable);
    ads.calls.clear();
    world.loadJson({{"objects", json::array()}}, "Other", 2);
    EXPECT_EQ(ads.calls, c.onDisable);
  }
}

TEST_F(PlacementHooks, HooksDoNotCountOneAnother) {
  world.loadJson({{"objects", {hooked("Screen", "ADs_Script", true,
                                      json::array({hooked("PausePanel", "Panel_Ads", false)}))}}});
  world.obj("PausePanel").setActive(true);
  world.obj("PausePanel").setActive(false);
  // The screen's hook is still active, yet the shared banners went with the panel.
  EXPECT_FALSE(ads.shown(BannerSlot::topLeft));
  EXPECT_FALSE(ads.shown(BannerSlot::topRight));
  EXPECT_FALSE(ads.shown(BannerSlot::bottomRightLarge));
  EXPECT_FALSE(ads.shown(BannerSlot::bottomLeftLarge)) << "never shown, stays hidden";
}

TEST_F(PlacementHooks, OneBreakPerShowing) {
  world.loadJson({{"objects", {hooked("PausePanel", "Panel_Ads", false),
                               hooked("Cover", "Loading_Ads", false)}}});
  for (int i = 0; i < 3; ++i) {
    world.obj("PausePanel").setActive(true);
    world.frames(1);
    world.obj("PausePanel").setActive(false);
  }
  EXPECT_EQ(ads.breaks(), 3);
  world.obj("Cover").setActive(true);
  world.obj("Cover").setActive(true);  // already active: no second showing
  EXPECT_EQ(ads.breaks(), 4);
}

// With the house service: a loading cover asks for a full-screen ad; whether one shows
// depends only on readiness, and the banners come either way.
TEST_F(PlacementHooks, LoadingCoverWithAndWithoutAReadyFullScreenAd) {
  engine::HouseAdService house(true);
  AdService::install(&house);
  ASSERT_EQ(engine::HouseAdService::current(), &house);
  json doc = {{"objects", {hooked("Cover", "Loading_Ads", false)}}};
  world.loadJson(doc);

  world.obj("Cover").setActive(true);  // at start: nothing ready yet
  EXPECT_FALSE(house.coversScreen());
  EXPECT_EQ(house.interstitialsShown(), 0);
  EXPECT_EQ(house.visibleBanners(),
            (std::vector{BannerSlot::bottomLeftLarge, BannerSlot::bottomRightLarge}));
  world.obj("Cover").setActive(false);

  house.update(house.settings().gapSeconds + 0.1f);
  world.obj("Cover").setActive(true);
  EXPECT_TRUE(house.coversScreen());
  EXPECT_EQ(house.interstitialsShown(), 1);

  // The ad outlives the scene that asked for it; the scene's banners do not.
  world.loadJson({{"objects", json::array()}}, "Next", 2);
  EXPECT_TRUE(house.coversScreen());
  EXPECT_TRUE(house.visibleBanners().empty());
  EXPECT_EQ(engine::HouseAdService::current(), &house);
}

}  // namespace
}  // namespace pk

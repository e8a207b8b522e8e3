/*
 * Decides when a full-screen ad may cover the game, and turns ads into rectangles and text for the
 * caller to draw. interstitialBreak() either tries show() at once or leaves a break in waiting_,
 * which update() later shows or drops as the panel on screen changes. While open_ is set, play
 * time stands still and the ad takes taps and the back key, until close() restarts the gap and
 * asks the network for the next ad. update() has to run every frame, since the timers and the back
 * key's hold both count on it.
 */
#include "engine/ads/house_ad_service.h"

#include <algorithm>
#include <cmath>

#include "engine/ads/house_network.h"
#include "engine/core/log.h"

namespace pk::engine {

namespace {

// Frame deltas summed never land exactly on a whole second; this much short still counts.
constexpr double kTimeSlack = 1e-4;

// Uses a fresh layout on each call, so a rectangle depends only on the size passed in, and taps
// and drawing agree for the same size.
float uiScale(float w, float h) {
  UiLayout layout;
  layout.setScreen(w, h);
  return layout.scale();
}

bool isLarge(BannerSlot slot) {
  return slot == BannerSlot::bottomLeftLarge || slot == BannerSlot::bottomRightLarge;
}

AdQuad fill(ScreenRect r, Color c) { return AdQuad{r, c, {}, 0, {}}; }
AdQuad text(ScreenRect r, Color c, std::string t, float size) {
  return AdQuad{r, c, std::move(t), size, {}};
}

}  // namespace

HouseAdService::HouseAdService(bool headless, AdSettings settings, std::unique_ptr<AdNetwork> network)
    : headless_(headless), settings_(settings), network_(std::move(network)) {
  // readySeconds and rotateSeconds reach only the house network; a network passed in is not given
  // them.
  if (!network_)
    network_ = std::make_unique<HouseAdNetwork>(settings_.readySeconds, settings_.rotateSeconds);
  network_->loadInterstitial();  // the first full-screen ad gets ready shortly after start
  if (headless_) Log::write("ads: headless, nothing drawn; full-screen ads close themselves");
}

HouseAdService::~HouseAdService() {
  // Never leave the game calling a service that is gone.
  if (&AdService::instance() == this) AdService::install(nullptr);
}

HouseAdService* HouseAdService::current() {
  return dynamic_cast<HouseAdService*>(&AdService::instance());
}

void HouseAdService::showBanner(BannerSlot slot) {
  if (size_t(slot) < visible_.size()) visible_[size_t(slot)] = true;
}
void HouseAdService::hideBanner(BannerSlot slot) {
  if (size_t(slot) < visible_.size()) visible_[size_t(slot)] = false;
}

// The slack lowers the limit a little: with gapSeconds 180, a summed 179.99995 already passes.
bool HouseAdService::interstitialReady() const {
  return !open_ && network_->interstitialReady() && played_ >= settings_.gapSeconds - kTimeSlack;
}

// Tries once and keeps nothing for later: if no ad may show now, this break passes without one.
bool HouseAdService::show() {
  if (!interstitialReady()) return false;
  auto creative = network_->takeInterstitial();
  if (!creative) return false;
  Log::write("ads: full-screen ad \"" + creative->headline + "\" after " + std::to_string(int(played_)) +
             " s of play");
  open_ = Open{std::move(*creative), 0};
  ++shown_;
  return true;
}

void HouseAdService::interstitialBreak() {
  if (open_) return;  // the next one loads when this one closes
  waiting_.reset();
  switch (AdMoment now = momentNow()) {
    case AdMoment::pause: break;  // a pause is the player's own break, not the ad's
    case AdMoment::completion:
    case AdMoment::failure:
    case AdMoment::crashReplay:
      // The player sees the result first; the break waits for its moment in update(),
      // counted from this showing of the panel.
      waiting_ = now == AdMoment::crashReplay ? AdMoment::failure : now;
      seen_ = now;
      seenFor_ = 0;
      break;
    case AdMoment::other: show(); break;
  }
  if (!open_) network_->loadInterstitial();
}

void HouseAdService::update(float realDt) {
  if (!(realDt > 0)) realDt = 0;  // negative or NaN: no time passed
  // Counted before the early return, as handleBack() compares frames while an ad is open too.
  ++frame_;
  network_->update(realDt);
  if (open_) {
    open_->shownFor += realDt;
    if (headless_ && open_->shownFor >= settings_.closeSeconds - kTimeSlack) close();
    return;
  }
  // Reached only with no ad open, so time spent looking at an ad does not count towards the gap.
  played_ += realDt;
  AdMoment now = momentNow();
  if (now == seen_) {
    seenFor_ += realDt;
  } else {
    seen_ = now;
    seenFor_ = 0;
  }
  if (!waiting_) return;
  // A crash replay counts as the fail panel here, so the break survives it but cannot show during
  // it. When the replay ends, the moment changes to failure and seenFor_ drops to 0, so with
  // panelSeconds 2 the ad comes two seconds after the replay, not after the crash.
  AdMoment panel = now == AdMoment::crashReplay ? AdMoment::failure : now;
  if (panel != *waiting_) {
    waiting_.reset();  // its panel is gone (or paused over): that break is over
  } else if (now != AdMoment::crashReplay && seenFor_ >= settings_.panelSeconds - kTimeSlack) {
    // Cleared whether or not show() succeeds: a panel gets one try, not one each frame until the
    // gap has passed.
    waiting_.reset();
    show();
  }
}

void HouseAdService::close() {
  open_.reset();
  played_ = 0;
  network_->loadInterstitial();
}

bool HouseAdService::coversScreen() const { return open_.has_value(); }

bool HouseAdService::handleTap(Vec2 p, float screenW, float screenH) {
  if (open_) {
    auto button = closeButton(screenW, screenH);
    auto action = actionButton(screenW, screenH);
    if ((button && button->contains(p)) || (action && action->contains(p))) close();
    return true;  // nothing under a full-screen ad is pressed
  }
  // House banners open nothing, so a tap on one goes on to the game beneath.
  return false;
}

// A held key calls this on consecutive frames, so a skipped frame means it was let go. If the ad
// closes on frame 10, a call on frame 11 still belongs to it (10 + 1 >= 11); with no call on 11,
// one on frame 12 goes to the game. Otherwise the press that closed the ad would also act in the
// game.
bool HouseAdService::handleBack() {
  bool sameHold = backHeldByAd_ && lastBackFrame_ + 1 >= frame_;
  lastBackFrame_ = frame_;
  if (open_) {
    close();
    backHeldByAd_ = true;
    return true;
  }
  backHeldByAd_ = sameHold;
  return sameHold;
}

std::vector<BannerSlot> HouseAdService::visibleBanners() const {
  std::vector<BannerSlot> out;
  for (BannerSlot slot : kAllBannerSlots)
    if (visible_[size_t(slot)]) out.push_back(slot);
  return out;
}

// At scale 1 on 1920x1080, bottomRightLarge is 480 by 150 at x 1440, y 930. The size is cut to the
// screen, so a right or bottom banner cannot start at a negative position.
ScreenRect HouseAdService::bannerRect(BannerSlot slot, float w, float h) const {
  float s = uiScale(w, h);
  Vec2 size = isLarge(slot) ? settings_.largeBanner : settings_.standardBanner;
  float bw = std::min(size.x * s, w), bh = std::min(size.y * s, h);
  bool right = slot == BannerSlot::topRight || slot == BannerSlot::bottomRightLarge;
  bool bottom = isLarge(slot);
  return {right ? w - bw : 0, bottom ? h - bh : 0, bw, bh};
}

std::optional<ScreenRect> HouseAdService::closeButton(float w, float h) const {
  if (!open_ || open_->shownFor < settings_.closeSeconds - kTimeSlack) return std::nullopt;
  float s = uiScale(w, h), b = 150 * s, m = 24 * s;  // a finger-sized target, as every button
  return ScreenRect{w - b - m, m, b, b};
}

namespace {
ScreenRect interstitialCard(float w, float h) { return {w * 0.1f, h * 0.12f, w * 0.8f, h * 0.76f}; }
// Centred across the card: 0.32 on each side of a 0.36 width.
ScreenRect actionOn(ScreenRect card) {
  return {card.x + card.w * 0.32f, card.y + card.h * 0.70f, card.w * 0.36f, card.h * 0.14f};
}
}  // namespace

std::optional<ScreenRect> HouseAdService::actionButton(float w, float h) const {
  if (!open_ || open_->creative.callToAction.empty()) return std::nullopt;
  return actionOn(interstitialCard(w, h));
}

std::vector<AdQuad> HouseAdService::drawList(float w, float h, bool banners) const {
  std::vector<AdQuad> out;
  for (BannerSlot slot : kAllBannerSlots)
    if (banners && visible_[size_t(slot)]) drawBanner(slot, w, h, out);
  if (open_) drawInterstitial(w, h, out);
  return out;
}

void HouseAdService::drawBanner(BannerSlot slot, float w, float h, std::vector<AdQuad>& out) const {
  AdCreative ad = network_->banner(slot);
  ScreenRect r = bannerRect(slot, w, h);
  float stripe = std::max(4.0f, r.h * 0.08f), pad = r.h * 0.12f;
  // Height or width limits the headline, whichever is tighter: a 480 by 75 banner gives min(25.5,
  // 33.6) = 25.5, a 480 by 150 one min(51, 33.6) = 33.6.
  float head = std::min(r.h * 0.34f, r.w * 0.07f), tag = r.h * 0.2f;
  // The text keeps clear of the accent stripe on the left and the "AD" mark on the right.
  ScreenRect body{r.x + stripe + pad, r.y, r.w - stripe - 2 * pad - 2.5f * tag, r.h};
  out.push_back(fill(r, ad.background));
  out.push_back(fill({r.x, r.y, stripe, r.h}, ad.accent));
  out.push_back(text({body.x, r.y + r.h * 0.08f, body.w, r.h * 0.46f}, ad.text, ad.headline, head));
  out.push_back(text({body.x, r.y + r.h * 0.54f, body.w, r.h * 0.36f}, ad.text, ad.subline, head * 0.55f));
  out.push_back(text({r.x + r.w - 2.5f * tag, r.y, 2.5f * tag, 1.4f * tag}, ad.accent, "AD", tag));
}

// Reads open_ unchecked, so call it only while an ad is open, as drawList() does.
void HouseAdService::drawInterstitial(float w, float h, std::vector<AdQuad>& out) const {
  const AdCreative& ad = open_->creative;
  float s = uiScale(w, h);
  out.push_back(fill({0, 0, w, h}, {0.02f, 0.02f, 0.04f, 1}));  // opaque: the game is hidden
  ScreenRect card = interstitialCard(w, h);
  out.push_back(fill(card, ad.background));
  ScreenRect band{card.x, card.y, card.w, card.h * 0.12f};
  out.push_back(fill(band, ad.accent));
  out.push_back(text({band.x + 20 * s, band.y, 120 * s, band.h}, ad.background, "AD", band.h * 0.5f));
  float head = std::min(card.h * 0.16f, card.w * 0.09f);
  out.push_back(text({card.x, card.y + card.h * 0.24f, card.w, card.h * 0.22f}, ad.text, ad.headline, head));
  out.push_back(text({card.x, card.y + card.h * 0.48f, card.w, card.h * 0.12f}, ad.text, ad.subline, head * 0.4f));
  if (auto cta = actionButton(w, h)) {
    out.push_back(fill(*cta, ad.accent));
    out.push_back(text(*cta, ad.background, ad.callToAction, cta->h * 0.4f));
  }

  if (auto button = closeButton(w, h)) {
    out.push_back(fill(*button, {0, 0, 0, 0.7f}));
    out.push_back(text(*button, {1, 1, 1, 1}, "X", button->h * 0.6f));
  } else {
    // Seconds left until the close button, where it will appear.
    float b = 96 * s, m = 24 * s;
    // Rounded up: with closeSeconds 3 it reads 3 at first, 2 from one second on and 1 from two.
    // The slack keeps a sum just short of a second from holding the old number.
    int left = int(std::ceil(settings_.closeSeconds - open_->shownFor - kTimeSlack));
    out.push_back(text({w - b - m, m, b, b}, {1, 1, 1, 0.6f}, std::to_string(std::max(left, 1)), b * 0.45f));
  }
}

std::unique_ptr<HouseAdService> createAdService(bool headless) {
  return std::make_unique<HouseAdService>(headless);
}

}  // namespace pk::engine

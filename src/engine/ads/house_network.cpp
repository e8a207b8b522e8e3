/*
 * Imitates a network with two clocks: one counts a pretend load until the full-screen ad is ready,
 * the other turns the banners. Both kinds draw on the same catalogue, but full-screen ads step
 * through it by count and banners by elapsed time. The caller goes round in a fixed order: load,
 * update until ready, take, then load again.
 */
#include "engine/ads/house_network.h"

#include <cmath>

namespace pk::engine {

namespace {

// Frame deltas summed never land exactly on a whole second; this much short still counts.
constexpr double kTimeSlack = 1e-4;

AdCreative car(int number, int price, Color body) {
  AdCreative c;
  c.headline = "CAR " + std::to_string(number);
  c.subline = price == 0 ? "Yours from the first day. Take it for a spin."
                         : std::to_string(price) + " coins in the garage";
  c.callToAction = price == 0 ? "DRIVE" : "OPEN THE GARAGE";
  c.background = {0.08f, 0.09f, 0.12f, 1};
  c.accent = body;
  return c;
}

AdCreative mode(std::string name, std::string line, Color bg, Color accent) {
  AdCreative c;
  c.headline = std::move(name);
  c.subline = std::move(line);
  c.callToAction = "PLAY NOW";
  c.background = bg;
  c.accent = accent;
  return c;
}

}  // namespace

const std::vector<AdCreative>& HouseAdNetwork::catalogue() {
  // Modes and cars take turns so neither kind shows twice in a row.
  static const std::vector<AdCreative> ads = {
      mode("PRACTICE MODE", "21 levels to learn the bay", {0.10f, 0.35f, 0.18f, 1}, {0.55f, 0.95f, 0.45f, 1}),
      car(4, 12000, {0.85f, 0.15f, 0.12f, 1}),
      mode("BASEMENT MODE", "21 tight levels under the city", {0.16f, 0.16f, 0.22f, 1}, {0.95f, 0.75f, 0.15f, 1}),
      car(2, 8000, {0.15f, 0.45f, 0.90f, 1}),
      mode("ROAD MODE", "21 levels in live traffic", {0.12f, 0.22f, 0.42f, 1}, {1.00f, 0.55f, 0.10f, 1}),
      car(9, 30000, {0.95f, 0.80f, 0.10f, 1}),
      car(1, 0, {0.85f, 0.85f, 0.88f, 1}),
      car(6, 17000, {0.20f, 0.75f, 0.40f, 1}),
      car(3, 10000, {0.60f, 0.20f, 0.75f, 1}),
      car(8, 25000, {0.10f, 0.10f, 0.10f, 1}),
      car(5, 15000, {0.95f, 0.45f, 0.10f, 1}),
      car(7, 20000, {0.30f, 0.80f, 0.85f, 1}),
  };
  return ads;
}

// A rotation time of zero or less becomes 1, because banner() divides by it.
HouseAdNetwork::HouseAdNetwork(float loadSeconds, float rotateSeconds)
    : loadSeconds_(loadSeconds), rotateSeconds_(rotateSeconds > 0 ? rotateSeconds : 1) {}

// Expects realDt of zero or more, as HouseAdService::update() passes; elapsed_ must not go
// negative, since banner() turns it into an unsigned index.
void HouseAdNetwork::update(float realDt) {
  elapsed_ += realDt;
  if (loading_) {
    loadedFor_ += realDt;
    if (loadedFor_ >= loadSeconds_ - kTimeSlack) {
      loading_ = false;
      ready_ = true;
    }
  }
}

void HouseAdNetwork::loadInterstitial() {
  if (loading_ || ready_) return;
  loading_ = true;
  loadedFor_ = 0;
  // With no load time the ad is ready within this call, without waiting for an update().
  if (loadSeconds_ <= 0) {
    loading_ = false;
    ready_ = true;
  }
}

bool HouseAdNetwork::interstitialReady() const { return ready_; }

std::optional<AdCreative> HouseAdNetwork::takeInterstitial() {
  if (!ready_) return std::nullopt;
  ready_ = false;
  const auto& ads = catalogue();
  AdCreative c = ads[nextInterstitial_ % ads.size()];
  nextInterstitial_ += 1;
  return c;
}

AdCreative HouseAdNetwork::banner(BannerSlot slot) const {
  // Each slot starts at its own place in the turn so two banners rarely match.
  const auto& ads = catalogue();
  // With 6 seconds an ad, 13 seconds gives turn 2; the slot of value 1 then shows entry (2 + 3) %
  // 12 = 5, CAR 9.
  auto turn = size_t(std::floor(elapsed_ / rotateSeconds_));
  return ads[(turn + size_t(slot) * 3) % ads.size()];
}

}  // namespace pk::engine

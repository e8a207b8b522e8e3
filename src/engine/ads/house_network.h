#pragma once
// Our own ad network: no connection, the game's cars and modes as its ads.
#include <vector>

#include "engine/ads/ad_network.h"

namespace pk::engine {

class HouseAdNetwork final : public AdNetwork {
 public:
  // loadSeconds: how long a full-screen ad takes to become ready once asked for;
  // rotateSeconds: how long a banner shows one ad before the next.
  HouseAdNetwork(float loadSeconds, float rotateSeconds);

  void update(float realDt) override;
  void loadInterstitial() override;
  bool interstitialReady() const override;
  std::optional<AdCreative> takeInterstitial() override;
  AdCreative banner(BannerSlot slot) const override;

  // Every ad of the house, in the order they take turns.
  static const std::vector<AdCreative>& catalogue();

 private:
  float loadSeconds_, rotateSeconds_;
  double elapsed_ = 0;
  bool loading_ = false, ready_ = false;
  double loadedFor_ = 0;
  size_t nextInterstitial_ = 0;
};

}  // namespace pk::engine

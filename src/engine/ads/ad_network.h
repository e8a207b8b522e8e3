#pragma once
// Where ads come from. The house network serves the game's own cars and modes; a real
// network's adapter can take its place behind the same few calls.
#include <optional>
#include <string>

#include "platform/ads.h"
#include "platform/math.h"

namespace pk::engine {

// One ad as the service draws it: text and colours, an optional texture by name.
struct AdCreative {
  std::string headline;     // "CAR 4", "ROAD MODE"
  std::string subline;      // one short line under the headline
  std::string callToAction; // the full-screen ad's button text, e.g. "PLAY NOW"
  Color background{0.1f, 0.1f, 0.12f, 1};
  Color accent{1, 0.8f, 0.1f, 1};
  Color text{1, 1, 1, 1};
  std::string texture;      // empty: colours only
};

class AdNetwork {
 public:
  virtual ~AdNetwork() = default;
  // Advances loading and banner rotation by realDt real seconds.
  virtual void update(float realDt) = 0;
  // Starts loading a full-screen ad; does nothing while one is loading or ready.
  virtual void loadInterstitial() = 0;
  virtual bool interstitialReady() const = 0;
  // Hands over the ready full-screen ad (none if not ready); not ready afterwards.
  virtual std::optional<AdCreative> takeInterstitial() = 0;
  // What the banner in that slot shows right now.
  virtual AdCreative banner(BannerSlot slot) const = 0;
};

}  // namespace pk::engine

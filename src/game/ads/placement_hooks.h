#pragma once
// The advertising placement hooks: enabling a hook shows its banners (and, for panels and
// loading covers, asks for a full-screen ad); disabling it hides exactly those banners.
// Hooks hold no state and do not count one another.
#include "platform/ads.h"
#include "platform/behaviour.h"

namespace pk {

class ADs_Script : public Behaviour {
 public:
  void onEnable() override;
  void onDisable() override;
};

class Splash_Ads : public Behaviour {
 public:
  void onEnable() override;
  void onDisable() override;
};

class Panel_Ads : public Behaviour {
 public:
  void onEnable() override;
  void onDisable() override;
};

class Loading_Ads : public Behaviour {
 public:
  void onEnable() override;
  void onDisable() override;
};

}  // namespace pk

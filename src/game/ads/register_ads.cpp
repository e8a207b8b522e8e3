/*
 * Registers the four placement hooks, each under a string equal to its class name.
 */
#include "game/ads/placement_hooks.h"
#include "game/register_all.h"

namespace pk {

void registerAdsBehaviours(Registry& registry) {
  registry.add<ADs_Script>("ADs_Script");
  registry.add<Splash_Ads>("Splash_Ads");
  registry.add<Panel_Ads>("Panel_Ads");
  registry.add<Loading_Ads>("Loading_Ads");
}

}  // namespace pk

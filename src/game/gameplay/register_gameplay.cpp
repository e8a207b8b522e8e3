#include "game/gameplay/BasementModeController.h"
#include "game/gameplay/BayDisplay.h"
#include "game/gameplay/LevelStars.h"
#include "game/gameplay/ParkingZone.h"
#include "game/gameplay/PlayHud.h"
#include "game/gameplay/PlayerDetection.h"
#include "game/gameplay/PracticeModeController.h"
#include "game/gameplay/RoadModeController.h"
#include "game/register_all.h"

namespace pk {

void registerGameplayBehaviours(Registry& registry) {
  registry.add<PracticeModeController>("PracticeModeController");
  registry.add<BasementModeController>("BasementModeController");
  registry.add<RoadModeController>("RoadModeController");
  registry.add<parkingPoint>("parkingPoint");
  registry.add<parkingPoint1>("parkingPoint1");
  registry.add<parkingPoint2>("parkingPoint2");
  registry.add<parkingPoint3>("parkingPoint3");
  registry.add<PlayerDetection>("PlayerDetection");
  registry.add<BayDisplay>("BayDisplay");
  registry.add<PlayHud>("PlayHud");
  registry.add<LevelStars>("LevelStars");
}

}  // namespace pk

/*
 * Gives the registry the behaviours used in play, each under a fixed name, and then one placement
 * for each row of the level table.
 */
#include "game/gameplay/BasementModeController.h"
#include "game/gameplay/BayDisplay.h"
#include "game/gameplay/LevelStars.h"
#include "game/gameplay/ParkingZone.h"
#include "game/gameplay/PlayHud.h"
#include "game/gameplay/PlayerDetection.h"
#include "game/gameplay/PracticeModeController.h"
#include "game/gameplay/RoadModeController.h"
#include "game/gameplay/level_placement.h"
#include "game/register_all.h"

namespace pk {

void registerGameplayBehaviours(Registry& registry) {
  // The string is the name scene files use, so renaming a class must leave it as it is.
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
  // Each level file is built where the placement table starts its car, in the look of its skybox.
  for (const LevelPlacement& row : kLevelPlacements) {
    // The last branch takes whatever is neither Practice nor Basement, so a new mode would land in
    // "road/" until it has a case here.
    const char* folder = row.mode == ParkingMode::Practice   ? "practice/"
                         : row.mode == ParkingMode::Basement ? "basement/"
                                                             : "road/";
    // Level 7 becomes "practice/7" with "skybox2", and level 43 becomes "road/43" with "skybox1".
    registry.placeLevel(folder + std::to_string(row.level),
                        {row.position, row.heading, row.level, "skybox" + std::to_string(row.skybox)});
  }
}

}  // namespace pk

/*
 * Enters the screen behaviours in the given registry, each under its own class name. The level
 * lists go in as their concrete per-mode classes, not as the template, because BasementLevels and
 * RoadLevels add the instance pointer that the shared base lacks.
 */
#include "game/register_all.h"
#include "game/screens/BootInfo.h"
#include "game/screens/LevelMark.h"
#include "game/screens/LoadingCover.h"
#include "game/screens/Loading.h"
#include "game/screens/Menu.h"
#include "game/screens/ModeSelection.h"
#include "game/screens/SettingsPanel.h"
#include "game/screens/WaitBar.h"
#include "game/screens/level_selection.h"

namespace pk {

void registerScreensBehaviours(Registry& registry) {
  registry.add<Loading>("Loading");
  registry.add<Menu>("Menu");
  registry.add<ModeSelection>("ModeSelection");
  registry.add<SettingsPanel>("SettingsPanel");
  registry.add<PracticeLevels>("PracticeLevels");
  registry.add<BasementLevels>("BasementLevels");
  registry.add<RoadLevels>("RoadLevels");
  registry.add<WaitBar>("WaitBar");
  registry.add<LevelMark>("LevelMark");
  registry.add<LoadingCover>("LoadingCover");
  registry.add<BootInfo>("BootInfo");
}

}  // namespace pk

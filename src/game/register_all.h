#pragma once
// Each game folder registers its own behaviours; registerGameBehaviours calls them all.
#include "platform/registry.h"

namespace pk {
void registerGameplayBehaviours(Registry& registry);
void registerScreensBehaviours(Registry& registry);
void registerGarageBehaviours(Registry& registry);
void registerSceneryBehaviours(Registry& registry);
void registerAdsBehaviours(Registry& registry);
}  // namespace pk

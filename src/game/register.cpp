// Every behaviour class of the game, under the name the scene files use.
#include "game/register_all.h"

namespace pk {

void registerGameBehaviours(Registry& registry) {
  registerGameplayBehaviours(registry);
  registerScreensBehaviours(registry);
  registerGarageBehaviours(registry);
  registerSceneryBehaviours(registry);
  registerAdsBehaviours(registry);
}

}  // namespace pk

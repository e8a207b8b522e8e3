// Every behaviour class of the game, under the name the scene files use.
#include "platform/registry.h"

namespace pk {

void registerGameBehaviours(Registry& registry) {
  (void)registry;
}

}  // namespace pk

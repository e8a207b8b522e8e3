#include "game/register_all.h"

namespace pk {

void registerGameplayBehaviours(Registry& registry) {
  (void)registry;
}

}  // namespace pk

#include "game/register_all.h"

namespace pk {

void registerSceneryBehaviours(Registry& registry) {
  (void)registry;
}

}  // namespace pk

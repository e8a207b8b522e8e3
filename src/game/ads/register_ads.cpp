#include "game/register_all.h"

namespace pk {

void registerAdsBehaviours(Registry& registry) {
  (void)registry;
}

}  // namespace pk

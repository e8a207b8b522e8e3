#include "game/register_all.h"

namespace pk {

void registerGarageBehaviours(Registry& registry) {
  (void)registry;
}

}  // namespace pk

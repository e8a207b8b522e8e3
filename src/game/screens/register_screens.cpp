#include "game/register_all.h"

namespace pk {

void registerScreensBehaviours(Registry& registry) {
  (void)registry;
}

}  // namespace pk

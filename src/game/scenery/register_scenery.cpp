/*
 * Registers the three scenery behaviours under the names by which scene files refer to them.
 */
#include "game/register_all.h"
#include "game/scenery/AIWheelScript.h"
#include "game/scenery/PathScript.h"
#include "game/scenery/watertire.h"

namespace pk {

void registerSceneryBehaviours(Registry& registry) {
  registry.add<AIWheelScript>("AIWheelScript");
  registry.add<PathScript>("PathScript");
  registry.add<watertire>("watertire");
}

}  // namespace pk

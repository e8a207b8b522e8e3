/*
 * Registers the garage's one behaviour under its scene-file name.
 */
#include "game/garage/car_selection.h"
#include "game/register_all.h"

namespace pk {

void registerGarageBehaviours(Registry& registry) { registry.add<CarSelection>("CarSelection"); }

}  // namespace pk

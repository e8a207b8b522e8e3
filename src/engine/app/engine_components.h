#pragma once
// Every engine module's component schemas, for whoever builds an engine (the app, tests).
#include "engine/audio/audio_components.h"
#include "engine/core/schema.h"
#include "engine/traffic/traffic_components.h"
#include "engine/ui/ui_components.h"
#include "engine/vehicle/vehicle_components.h"

namespace pk::engine {

inline void registerEngineComponents(ComponentRegistry& r) {
  registerAudioComponents(r);
  traffic::registerTrafficComponents(r);
  registerUiComponents(r);
  vehicle::registerVehicleComponents(r);
}

}  // namespace pk::engine

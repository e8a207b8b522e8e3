#pragma once
// What a full-screen ad would cover now, read from the scene for the ad service: the
// gameplay scene's pause, completion and fail panels by name, and the crash replay.
#include <cstdint>

#include "engine/ads/house_ad_service.h"
#include "engine/core/engine.h"

namespace pk::engine {

class CrashReplay;

class AdMomentReader {
 public:
  AdMomentReader(Engine& engine, const CrashReplay& crash) : engine_(engine), crash_(crash) {}
  AdMoment operator()();

 private:
  Engine& engine_;
  const CrashReplay& crash_;
  const Scene* scene_ = nullptr;
  int64_t loads_ = -1;
  uint32_t pause_ = kNoObject, complete_ = kNoObject, fail_ = kNoObject;
};

}  // namespace pk::engine

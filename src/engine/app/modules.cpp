#include "engine/app/modules.h"

namespace pk::engine {

Modules createModules(Engine& engine, Registry& registry, bool windowed) {
  (void)registry;
  (void)windowed;
  Modules m;
  // Each module adds itself here, in frame order.
  for (auto& s : m.systems) engine.addSystem(s.get());
  return m;
}

}  // namespace pk::engine

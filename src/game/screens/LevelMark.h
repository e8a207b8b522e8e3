#pragma once
// The tick on a level's button: shown once the store marks that level finished.
#include "platform/behaviour.h"
#include "platform/registry.h"

namespace pk {

class LevelMark : public Behaviour {
 public:
  void start() override;

  static void describe(ClassBuilder<LevelMark>& c) {
    c.field("level", &LevelMark::level).field("mark", &LevelMark::mark);
  }

  int32_t level = 0;
  SceneObject mark;
};

}  // namespace pk

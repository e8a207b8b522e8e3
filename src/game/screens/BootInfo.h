#pragma once
// What the boot screen shows over its wait: the player's stars and coins so far, and a tip.
#include "platform/behaviour.h"
#include "platform/registry.h"

namespace pk {

class BootInfo : public Behaviour {
 public:
  void start() override;

  static void describe(ClassBuilder<BootInfo>& c) {
    c.field("progress", &BootInfo::progress).field("tip", &BootInfo::tip);
  }

  Label progress;
  Label tip;
};

}  // namespace pk

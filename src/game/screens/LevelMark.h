#pragma once
// The stars on a level's button: shown once the level is finished, lit as many as its
// record holds (a level finished before stars were kept has its one for parking).
#include <vector>

#include "platform/behaviour.h"
#include "platform/registry.h"

namespace pk {

class LevelMark : public Behaviour {
 public:
  void start() override;

  static void describe(ClassBuilder<LevelMark>& c) {
    c.field("level", &LevelMark::level).field("mark", &LevelMark::mark).field("stars", &LevelMark::stars);
  }

  int32_t level = 0;
  SceneObject mark;                // the row of stars
  std::vector<SceneObject> stars;  // its three lit stars
};

}  // namespace pk

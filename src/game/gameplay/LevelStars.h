#pragma once
// Times the level and watches how near the car comes to what would fail it; when the
// completion panel shows, awards the stars, keeps the level's record and shows both on
// the panel, with what the next star asks for.
#include <cstdint>
#include <vector>

#include "game/state/stars.h"
#include "platform/behaviour.h"
#include "platform/registry.h"

namespace pk {

class LevelStars : public Behaviour {
 public:
  void start() override;
  void update() override;

  static void describe(ClassBuilder<LevelStars>& c) {
    c.field("completepanel", &LevelStars::completepanel)
        .field("stars", &LevelStars::stars)
        .field("timeText", &LevelStars::timeText)
        .field("bestText", &LevelStars::bestText)
        .field("hint", &LevelStars::hint);
  }

  SceneObject completepanel;
  std::vector<SceneObject> stars;  // the three lit stars, first to third
  Label timeText;
  Label bestText;
  Label hint;

  static constexpr float kLookAround = 5;  // metres: nearer than this is measured

  // The level played in this gameplay scene (0: none).
  int32_t level() const;
  const RunResult& run() const { return run_; }

 private:
  void finish();

  SceneObject player_;
  RunResult run_;
  bool finished_ = false;
};

}  // namespace pk

#pragma once
// Mode selection: the level list of Practice, Basement or Road.
#include "platform/behaviour.h"
#include "platform/registry.h"

namespace pk {

class ModeSelection : public Behaviour {
 public:
  ~ModeSelection() override;
  void start() override;
  void update() override;

  void roadParking();
  void basementParking();
  void practiceParking();
  void back();

  static ModeSelection* Instance() { return instance; }
  static void describe(ClassBuilder<ModeSelection>& c);

  AudioClip click;

 private:
  void clickFeedback();

  SceneObject ausioSource;
  static inline ModeSelection* instance = nullptr;
};

}  // namespace pk

#pragma once
// The three level-selection screens: one behaviour parameterised by mode.
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "game/state/parking_mode.h"
#include "platform/behaviour.h"
#include "platform/registry.h"

namespace pk {

template <ParkingMode M> class LevelSelection : public Behaviour {
 public:
  static constexpr int32_t first = firstLevel(M);
  static constexpr int32_t last = lastLevel(M);
  static constexpr int locks = last - first;  // every level but the first has one
  static constexpr double loadSeconds = 5.0;

  void start() override;
  void update() override;

  // level<N> is the operation "levelN" of a button of level N.
  template <int32_t N> void level() { choose(N); }
  void back();

  template <class T> static void describe(ClassBuilder<T>& c);

  // The scene this screen belongs to, and the gameplay scene its levels load.
  static const char* sceneName();
  static const char* gameplayScene();

  AudioClip click;
  SceneObject ausioSource;
  // The chosen level, carried into the mode's gameplay scene; 0 when none.
  static inline int32_t levelNo = 0;
  SceneObject Loading;
  SceneObject Buttons;
  // The lock over level first+1+i, named by its level number ("44"); fields l44...
  std::array<SceneObject, locks> lock;

 protected:
  // Basement and Road keep the screen as their scene's singleton; Practice does not.
  virtual void keepInstance() {}

 private:
  void choose(int32_t n);
  void clickFeedback();
  TimedSequence levelLoad();

  // "lv1".."lv20": the mark that opens the lock after it, built once.
  std::array<std::string, locks> markKey;
};

class PracticeLevels : public LevelSelection<ParkingMode::Practice> {};

class BasementLevels : public LevelSelection<ParkingMode::Basement> {
 public:
  ~BasementLevels() override {
    if (instance == this) instance = nullptr;
  }
  static BasementLevels* Instance() { return instance; }

 protected:
  void keepInstance() override { instance = this; }

 private:
  static inline BasementLevels* instance = nullptr;
};

class RoadLevels : public LevelSelection<ParkingMode::Road> {
 public:
  ~RoadLevels() override {
    if (instance == this) instance = nullptr;
  }
  static RoadLevels* Instance() { return instance; }

 protected:
  void keepInstance() override { instance = this; }

 private:
  static inline RoadLevels* instance = nullptr;
};

template <ParkingMode M>
template <class T>
void LevelSelection<M>::describe(ClassBuilder<T>& c) {
  using Self = LevelSelection<M>;
  c.field("click", &Self::click)
      .field("ausioSource", &Self::ausioSource)
      .field("Loading", &Self::Loading)
      .field("Buttons", &Self::Buttons);
  for (int i = 0; i < locks; ++i)
    c.field("l" + std::to_string(first + 1 + i), &Self::lock, size_t(i));
  [&]<int32_t... I>(std::integer_sequence<int32_t, I...>) {
    (c.op(("level" + std::to_string(first + I)).c_str(), &Self::template level<first + I>), ...);
  }(std::make_integer_sequence<int32_t, last - first + 1>{});
  c.op("back", &Self::back);
}

extern template class LevelSelection<ParkingMode::Practice>;
extern template class LevelSelection<ParkingMode::Basement>;
extern template class LevelSelection<ParkingMode::Road>;

}  // namespace pk

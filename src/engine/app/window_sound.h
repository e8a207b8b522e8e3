#pragma once
// The game's sound while a window shows it: the sound device installed for clips and music,
// the player's volumes, the listener riding on the player's car, quiet while minimised.
// Headless runs have none of it: every clip is silent there.
#include <memory>

#include "engine/core/engine.h"

namespace pk::engine {

class MixerAudio;

class WindowSound {
 public:
  // Opens the sound device; without one the game is silent, and says so once.
  explicit WindowSound(Engine& engine);
  ~WindowSound();
  WindowSound(const WindowSound&) = delete;
  WindowSound& operator=(const WindowSound&) = delete;

  // The player's master, music and effects volumes, muted or not.
  void apply(const PlayerSettings& settings);
  // Every sound holds while the window is away, and goes on where it was.
  void pause(bool paused);
  // Once a drawn frame: spatial clips fade with their distance from the player's car.
  void followListener();

 private:
  Engine& engine_;
  std::unique_ptr<MixerAudio> audio_;
};

}  // namespace pk::engine

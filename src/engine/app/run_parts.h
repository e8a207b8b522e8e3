#pragma once
// The parts of a run that the game loop and the script runner reach beyond the engine and the
// window: one interface each, gathered in one struct (Doom 3's gameImport_t). The app fills it
// from the run's modules; a test fills what it uses. A null part is one the run does not have.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/app/window.h"
#include "engine/core/input_event.h"

namespace pk::engine {

class HouseAdService;
namespace autopilot {
class Autopilot;
}

// Sees every event the game takes, with the tick it belongs to (the recording, bug reports).
class InputTap {
 public:
  virtual ~InputTap() = default;
  virtual void took(int64_t tick, const InputEvent& e) = 0;
};

// Supplies the events of each tick in place of the window's (a replay); ticks come in order.
class InputSource {
 public:
  virtual ~InputSource() = default;
  virtual void eventsOf(int64_t tick, std::vector<InputEvent>& out) = 0;
};

// A layer above the game (the crash shown again): it sees every event first, recorded, posted
// or replayed alike, and may change what a drawn frame shows.
class FrameOverlay {
 public:
  virtual ~FrameOverlay() = default;
  // True keeps the event from the game.
  virtual bool input(const InputEvent& e) = 0;
  // Before a frame is drawn: what it shows beyond the ticks' own scene; after it: undone.
  virtual void beforeDraw(Scene& scene, FrameView& view) = 0;
  virtual void afterDraw(Scene& scene) = 0;
};

// What the app keeps of the run.
class RunHost {
 public:
  virtual ~RunHost() = default;
  // Once a frame, after its ticks (the recording reaches its file, the bug-report key is served).
  virtual void frameDone() = 0;
  // Saves a bug report of the run so far, as F9 does: its path, or empty and why not.
  virtual std::string saveBugReport(std::string* why) = 0;
  // Every value of the settings store.
  virtual std::map<std::string, int32_t> storeValues() = 0;
};

struct RunParts {
  InputTap* tap = nullptr;
  InputSource* source = nullptr;
  FrameOverlay* overlay = nullptr;
  // Ticked once a tick before the engine, after the tick's input; its banners and
  // interstitials are what scripts print.
  HouseAdService* ads = nullptr;
  // Parks the level's car for a script's autopark.
  autopilot::Autopilot* autopilot = nullptr;
  RunHost* host = nullptr;
};

}  // namespace pk::engine

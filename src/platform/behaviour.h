#pragma once
// The base of every game behaviour. The engine calls, in this order for a scene load:
// awake and onEnable for each behaviour of an active object in hierarchy order, then
// every start, then once per frame every update. Activation calls awake (first time
// only) and onEnable; deactivation and the end of the scene call onDisable.
// Trigger and collision handlers run in the physics step, between frames.
#include <memory>
#include <utility>
#include <vector>

#include "platform/scene_object.h"
#include "platform/sequence.h"
#include "platform/services.h"

namespace pk {

class Behaviour {
 public:
  virtual ~Behaviour() = default;

  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  virtual void update() {}
  virtual void onDisable() {}
  virtual void onTriggerEnter(SceneObject /*other*/) {}
  virtual void onTriggerExit(SceneObject /*other*/) {}
  virtual void onCollisionEnter(SceneObject /*other*/) {}
  // Called when an overlay wants this behaviour's helper drawing (routes and the like).
  virtual void onDrawGizmos(EditorDraw& /*draw*/) {}

  SceneObject gameObject() const { return self_; }
  const Services& services() const { return *services_; }
  Clock& clock() const { return *services_->clock; }
  Scenes& scenes() const { return *services_->scenes; }
  Input& input() const { return *services_->input; }
  App& app() const { return *services_->app; }
  SettingsStore& store() const { return *services_->store; }
  Physics& physics() const { return *services_->physics; }
  Preferences& prefs() const { return *services_->prefs; }
  LevelRecords& records() const { return *services_->records; }

  // Starts a timed sequence owned by this behaviour; its first step runs now.
  void startSequence(TimedSequence seq) {
    sequences_.push_back(std::make_unique<TimedSequence>(std::move(seq)));
    TimedSequence* started = sequences_.back().get();
    bool wasTicking = std::exchange(ticking_, true);
    started->begin(currentTick());
    ticking_ = wasTicking;
    if (!wasTicking && stopRequested_) {
      stopRequested_ = false;
      sequences_.clear();
    }
  }
  // Ends every running sequence of this behaviour.
  void stopSequences() {
    // Inside a tick the running step must finish first; the tick drops them after.
    if (ticking_) stopRequested_ = true;
    else sequences_.clear();
  }
  int runningSequences() const {
    int n = 0;
    for (auto& s : sequences_) n += s->done() ? 0 : 1;
    return n;
  }

  // Engine side: attach to an object, and advance the sequences by dt scaled seconds.
  void attach(SceneObject self, const Services* services) {
    self_ = self;
    services_ = services;
  }
  void tickSequences(double dt) {
    // Index loop: a step may start further sequences on this behaviour.
    ticking_ = true;
    for (size_t i = 0; i < sequences_.size() && !stopRequested_; ++i) {
      TimedSequence* s = sequences_[i].get();
      s->advance(dt, currentTick());
    }
    ticking_ = false;
    if (stopRequested_) {
      stopRequested_ = false;
      sequences_.clear();
    }
    std::erase_if(sequences_, [](const auto& s) { return s->done(); });
  }

 private:
  // Behaviours made outside an engine (tests) count every sequence from the next advance.
  int64_t currentTick() const {
    return services_ && services_->clock ? services_->clock->frameCount() : TimedSequence::kUnknownTick;
  }
  SceneObject self_;
  const Services* services_ = nullptr;
  std::vector<std::unique_ptr<TimedSequence>> sequences_;
  bool ticking_ = false;
  bool stopRequested_ = false;  // stable while a step starts more
};

}  // namespace pk

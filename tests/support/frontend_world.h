#pragma once
// A headless world on the real front-end scenes, with every click heard as it plays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/audio.h"
#include "game/garage/car_selection.h"
#include "game/screens/level_selection.h"
#include "support/world.h"

namespace pk::test {

// Every clip played, with what the app had been asked to do by then.
struct HeardClick {
  std::string clip;
  std::string scene;
  bool quitRequested = false;
  size_t urlsOpened = 0;
};

class FrontEnd : public ::testing::Test, public engine::AudioBackend {
 protected:
  void SetUp() override {
    // Statics outlive scenes, and so tests: start each from a fresh launch's values.
    CarSelection::Counter = 0;
    PracticeLevels::levelNo = BasementLevels::levelNo = RoadLevels::levelNo = 0;
    engine::AudioOut::setBackend(this);
  }
  void TearDown() override { engine::AudioOut::setBackend(nullptr); }

  void play(std::string_view clip, Vec3, float, bool) override {
    heard.push_back({std::string(clip), w.engine().activeName(), w.engine().app().quitRequested,
                     w.engine().app().opened.size()});
  }

  std::string scene() { return w.engine().activeName(); }
  bool shown(const std::string& path) { return w.obj(path).activeInHierarchy(); }
  int64_t frame() { return w.engine().clock().frameCount(); }

  // Runs a named operation of the scene's controller as its button would.
  void op(const std::string& cls, const std::string& name) {
    bool ran = false;
    w.scene().forEachBehaviour([&](uint32_t, engine::BehaviourSlot& slot) {
      if (ran || slot.info->name != cls) return;
      auto it = slot.info->operations.find(name);
      ASSERT_NE(it, slot.info->operations.end()) << cls << " has no operation " << name;
      it->second(*slot.behaviour);
      ran = true;
    });
    EXPECT_TRUE(ran) << "no " << cls << " in " << scene();
  }

  // Runs frames up to `seconds` of game time after frame `from`, at 60 frames a second.
  void until(int64_t from, double seconds) {
    while (double(frame() - from) / 60.0 < seconds) w.frames(1);
  }

  TestWorld w;
  std::vector<HeardClick> heard;
};

}  // namespace pk::test

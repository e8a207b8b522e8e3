// Generated sounds, the engine note's pitch, and the sound component's triggers.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/audio/audio_components.h"
#include "engine/audio/clips.h"
#include "engine/audio/mixer.h"
#include "engine/core/log.h"
#include "engine/audio/sound_system.h"
#include "engine/core/audio.h"
#include "support/world.h"

namespace pk::engine {
namespace {

// Checks sound at several levels without needing a sound card: clips as raw samples, the engine
// note's pitch and rendered buffer, the sound component, the tone read from object data, and the
// mixer on a dummy driver. In the component tests a world event passes through the sound system to
// AudioOut and ends in a Recorder, which keeps the clip names in order. AudioOut's backend is
// shared by the whole process, so the fixture sets it before loading a scene and resets it before
// its Recorder is destroyed.
TEST(Clips, EveryClipIsAudibleShortAndUnclipped) {
  for (const std::string& name : clipNames()) {
    SCOPED_TRACE(name);
    auto s = synthesizeClip(name);
    ASSERT_TRUE(s);
    EXPECT_GT(s->size(), size_t(kClipRate / 50));  // at least 20 ms
    EXPECT_LT(s->size(), size_t(kClipRate * 2));   // at most 2 s
    int peak = 0;
    for (int16_t v : *s) peak = std::max(peak, std::abs(int(v)));
    EXPECT_GT(peak, 8000);
    EXPECT_LT(peak, 32000);
    EXPECT_LT(std::abs(int(s->back())), 200);  // ends quietly, no click
  }
  EXPECT_FALSE(synthesizeClip("fanfare"));
  auto wav = wavFile({1, -1, 2});
  // A 44-byte header and three 16-bit samples make 50 bytes.
  ASSERT_EQ(wav.size(), 44u + 6u);
  EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
  EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVE", 4), 0);
}

TEST(EngineNote, PitchRisesWithSpeedAndStaysInRange) {
  EngineTone t;
  EXPECT_FLOAT_EQ(t.pitch(0), t.idlePitch);
  EXPECT_FLOAT_EQ(t.pitch(t.topSpeed), t.maxPitch);
  EXPECT_FLOAT_EQ(t.pitch(t.topSpeed * 3), t.maxPitch);
  EXPECT_FLOAT_EQ(t.pitch(-5), t.pitch(5));  // reversing revs the same
  // Strictly rising at each step, so a pitch that levelled off before top speed would fail even
  // with the right end points.
  for (float v = 0; v < t.topSpeed; v += 1) EXPECT_LT(t.pitch(v), t.pitch(v + 1));
  EngineVoice voice;
  // 4410 samples at 44100 Hz are a tenth of a second.
  std::vector<float> buf(4410);
  voice.render(buf.data(), int(buf.size()), 44100, 2.0f, 1.0f);
  float peak = 0;
  for (float f : buf) peak = std::max(peak, std::abs(f));
  EXPECT_GT(peak, 0.05f);
  EXPECT_LE(peak, 1.0f);
}

class Recorder final : public AudioBackend {
 public:
  // The name arrives as a view, so a copy is stored that stays valid after the call.
  void play(std::string_view clip, Vec3, float, bool) override { played.emplace_back(clip); }
  std::vector<std::string> played;
};

class SoundComponent : public ::testing::Test {
 protected:
  void SetUp() override {
    AudioOut::setBackend(&rec);
    // The engine gets a pointer to the system. Members are destroyed in reverse order, so world,
    // declared last, goes before the sounds and rec it works with.
    world.engine().addSystem(&sounds);
    world.loadJson(nlohmann::json::parse(R"({"objects": [
      {"name": "completepanel", "active": false, "components": {"sound": {"onEnable": "complete"}}},
      {"name": "car", "components": {"sound": {"onCollision": "crash", "layers": [8], "tags": ["Traffic Car"]}}},
      {"name": "wall", "layer": 8},
      {"name": "traffic", "tag": "Traffic Car"},
      {"name": "kerb"}
    ]})"));
  }
  void TearDown() override { AudioOut::setBackend(nullptr); }
  Recorder rec;
  SoundSystem sounds;
  test::TestWorld world{false};
};

TEST_F(SoundComponent, PlaysWhenItsObjectBecomesActive) {
  world.frames(2);
  // The panel starts inactive, so loading it and running frames must not trigger its onEnable
  // clip.
  EXPECT_TRUE(rec.played.empty());
  world.obj("completepanel").setActive(true);
  // No frame runs in between: the clip has to play within setActive itself.
  EXPECT_EQ(rec.played, std::vector<std::string>{"complete"});
  world.obj("completepanel").setActive(false);
  world.obj("completepanel").setActive(true);
  EXPECT_EQ(rec.played.size(), 2u);
}

TEST_F(SoundComponent, PlaysOnCollisionsWithTheLayersAndTagsItNames) {
  // The kerb has neither the listed layer nor the listed tag. The wall matches by layer alone and
  // the traffic by tag alone, so either one is enough.
  world.collide("car", "kerb");
  EXPECT_TRUE(rec.played.empty());
  world.collide("car", "wall");
  world.collide("car", "traffic");
  EXPECT_EQ(rec.played, (std::vector<std::string>{"crash", "crash"}));
}

TEST(EngineSoundComponent, TunesOrSilencesTheNote) {
  ObjectData car;
  EngineTone t;
  // A car without the component still has an engine note; only a disabled component, as at the
  // end, turns it off.
  EXPECT_TRUE(readEngineTone(car, &t));
  EngineSoundData tuned;
  tuned.maxPitch = 3.0f;
  tuned.topSpeed = 10;
  car.components.add("engineSound", tuned);
  EXPECT_TRUE(readEngineTone(car, &t));
  EXPECT_FLOAT_EQ(t.maxPitch, 3.0f);
  EXPECT_FLOAT_EQ(t.pitch(10), 3.0f);
  // Removes the tuned entry first, so that the disabled one is the only engineSound on the car.
  car.components.clear();
  EngineSoundData off;
  off.enabled = false;
  car.components.add("engineSound", off);
  EXPECT_FALSE(readEngineTone(car, &t));
}

}  // namespace
}  // namespace pk::engine

namespace pk::engine {
namespace {

// SDL's dummy driver stands in for a sound card: the clips load and play without one.
TEST(Mixer, OpensPlaysAndTellsOfUnknownClipsOnce) {
  // SDL reads this variable when audio is opened, so it must be set before open(); it is removed
  // straight after so that later tests don't inherit it.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string why;
  auto mixer = MixerAudio::open(&why);
  unsetenv("SDL_AUDIODRIVER");
  if (!mixer) GTEST_SKIP() << "no dummy sound driver: " << why;
  LogCapture log;
  for (const std::string& clip : clipNames()) mixer->play(clip, {}, 1, false);
  mixer->play("click", {100, 0, 0}, 1, true);  // far away: silent but fine
  mixer->setVolumes(0.5f, 0.5f);
  mixer->play("horn", {}, 1, false);
  mixer->play("horn", {}, 1, false);
  int said = 0;
  // Each line naming the clip adds one. Two plays of the unknown "horn" must leave a single line,
  // so a repeated mistake can't flood the log.
  for (auto& l : log.lines()) said += l.find("\"horn\"") != std::string::npos;
  EXPECT_EQ(said, 1);
}

}  // namespace
}  // namespace pk::engine

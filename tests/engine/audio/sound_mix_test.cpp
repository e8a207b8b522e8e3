// The music and the mix: pieces that loop without a seam, a limiter nothing gets past,
// ducking, the two volumes, the meter's ticks, and the director's reading of the car.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio_components.h"
#include "engine/audio/music.h"
#include "engine/audio/sound_director.h"
#include "engine/audio/sound_mix.h"
#include "support/world.h"

namespace pk::engine {
namespace {

constexpr int kRate = 11025;  // plenty to hear a fault by, and quick

std::vector<float> renderMix(SoundMix& mix, double seconds, int block = 367) {
  std::vector<float> out(size_t(seconds * mix.rate()) * 2);
  for (size_t at = 0; at < out.size() / 2; at += size_t(block)) {
    int n = int(std::min<size_t>(size_t(block), out.size() / 2 - at));
    mix.render(&out[at * 2], n);
  }
  return out;
}

float rms(const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX) {
  to = std::min(to, x.size());
  double s = 0;
  for (size_t i = from; i < to; ++i) s += double(x[i]) * x[i];
  return float(std::sqrt(s / double(std::max<size_t>(1, to - from))));
}

TEST(Music, EveryPieceRepeatsExactlyAcrossItsLoopWithoutAJump) {
  for (const std::string& name : trackNames()) {
    SCOPED_TRACE(name);
    Track t = composeTrack(name, kRate);
    ASSERT_GT(t.notes.size(), 100u);  // chords, bass, melody and drums
    MusicPlayer player(&t);
    size_t loop = size_t(t.loopLength);
    std::vector<float> l(loop * 3, 0.0f), r(loop * 3, 0.0f);
    for (size_t at = 0; at < l.size(); at += 1000)
      player.render(&l[at], &r[at], int(std::min<size_t>(1000, l.size() - at)), 1.0f);
    // The second pass and the third are the same sound: the tails of one pass ring on into
    // the next exactly as they will for ever after.
    float worst = 0, step = 0, seam = 0;
    for (size_t i = 0; i < loop; ++i) worst = std::max(worst, std::abs(l[loop + i] - l[2 * loop + i]));
    for (size_t i = loop + 1; i < 2 * loop; ++i) step = std::max(step, std::abs(l[i] - l[i - 1]));
    seam = std::abs(l[2 * loop] - l[2 * loop - 1]);
    EXPECT_LT(worst, 1e-3f);
    EXPECT_LE(seam, step);
    // Loud enough to carry, well inside full scale before the mix's own level.
    float level = rms(l, loop, 2 * loop);
    EXPECT_GT(level, 0.08f);
    EXPECT_LT(level, 0.4f);
  }
  EXPECT_TRUE(composeTrack("polka", kRate).notes.empty());
}

TEST(SoundMixTest, NothingPassesTheCeilingWithEverythingAtOnce) {
  SoundMix mix(kRate);
  mix.setVolumes(1, 1);
  SoundScene s;
  s.track = 3;
  s.ambience = Ambience::Carpark;
  s.engineGain = 1;
  s.engineLoad = 1;
  s.enginePitch = 2.5f;
  s.tyres = 1;
  s.reversing = true;
  s.meterFilling = true;
  s.meterFill = 0.8f;
  mix.setScene(s);
  float peak = 0;
  for (int k = 0; k < 30; ++k) {
    for (const std::string& c : clipNames()) mix.play(c, 1);
    for (float v : renderMix(mix, 0.1)) peak = std::max(peak, std::abs(v));
  }
  EXPECT_LE(peak, SoundMix::kCeiling);
  EXPECT_GT(peak, 0.5f * SoundMix::kCeiling);
  EXPECT_FALSE(mix.play("fanfare", 1));
}

TEST(SoundMixTest, MusicDucksUnderAdsAndPanelsAndEachVolumeRulesItsOwnSounds) {
  auto level = [](float music, float effects, bool duck, bool engine) {
    SoundMix mix(kRate);
    mix.setVolumes(music, effects);
    SoundScene s;
    s.track = engine ? -1 : 1;
    s.engineGain = engine ? 0.5f : 0;
    s.duck = duck;
    mix.setScene(s);
    std::vector<float> x = renderMix(mix, 6);
    return rms(x, x.size() / 3);  // after the fades settle
  };
  float music = level(1, 1, false, false), ducked = level(1, 1, true, false);
  EXPECT_GT(ducked, 0.2f * music);
  EXPECT_LT(ducked, 0.45f * music);
  EXPECT_NEAR(level(1, 1, true, true), level(1, 1, false, true), 1e-4f);  // effects stay
  EXPECT_LT(level(0, 1, false, false), 1e-5f);
  EXPECT_NEAR(level(1, 0, false, false), music, 1e-4f);
  EXPECT_LT(level(1, 0, false, true), 1e-5f);
  EXPECT_NEAR(level(0.5f, 1, false, false), 0.5f * music, 0.05f * music);
}

TEST(SoundMixTest, TheMeterTicksFasterAsItFills) {
  auto ticksPerSecond = [](float fill) {
    SoundMix mix(kRate);
    SoundScene s;
    s.track = -1;
    s.meterFilling = true;
    s.meterFill = fill;
    mix.setScene(s);
    std::vector<float> x = renderMix(mix, 3);
    int ticks = 0;
    bool loud = false;
    for (size_t i = 0; i < x.size(); i += 2) {
      bool now = std::abs(x[i]) > 0.1f;
      if (now && !loud) ++ticks;
      if (now) loud = true;
      else if (std::abs(x[i]) < 0.005f) loud = false;
    }
    return ticks / 3.0f;
  };
  float slow = ticksPerSecond(0.05f), fast = ticksPerSecond(0.95f);
  EXPECT_GT(slow, 2.0f);
  EXPECT_GT(fast, 2.5f * slow);
}

// The level of one frequency in the left channel (Goertzel), as an amplitude.
float toneLevel(const std::vector<float>& x, float hz, int rate) {
  double w = 2 * std::cos(2 * 3.141592653589793 * hz / rate), s1 = 0, s2 = 0;
  size_t n = x.size() / 2;
  for (size_t i = 0; i < n; ++i) {
    double s0 = x[2 * i] + w * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return float(std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - w * s1 * s2)) * 2 / double(n));
}

// The places' backgrounds are noise shaped at the device's rate: heard at that rate.
TEST(SoundMixTest, EachPlaceHasItsOwnBackgroundAndTheCarParkEchoes) {
  constexpr int kFull = 44100;
  auto place = [](Ambience a) {
    SoundMix mix(kFull);
    SoundScene s;
    s.track = -1;
    s.ambience = a;
    mix.setScene(s);
    renderMix(mix, 2);  // faded in
    return renderMix(mix, 3);
  };
  std::vector<float> yard = place(Ambience::Yard), park = place(Ambience::Carpark), street = place(Ambience::Street);
  std::vector<float> none = place(Ambience::None);
  EXPECT_LT(rms(none), 1e-6f);
  for (const auto* x : {&yard, &park, &street}) EXPECT_GT(rms(*x), 0.005f);
  // The street's traffic rumbles loudest; the car park hums at the mains' 50 Hz.
  EXPECT_GT(rms(street), 1.3f * rms(yard));
  EXPECT_GT(toneLevel(park, 50, kFull), 4 * toneLevel(park, 37, kFull));
  EXPECT_GT(toneLevel(park, 50, kFull), 4 * toneLevel(street, 50, kFull));
  // A knock rings on in the car park after the clip itself has ended: the same run with and
  // without it differs only by the knock and what comes back of it.
  auto tail = [](Ambience a) {
    std::vector<float> runs[2];
    for (int knock = 0; knock < 2; ++knock) {
      SoundMix mix(kFull);
      SoundScene s;
      s.track = -1;
      s.ambience = a;
      mix.setScene(s);
      renderMix(mix, 2);
      if (knock) mix.knock(1);
      runs[knock] = renderMix(mix, 0.7);
    }
    std::vector<float> d(runs[0].size());
    for (size_t i = 0; i < d.size(); ++i) d[i] = runs[1][i] - runs[0][i];
    return std::pair{rms(d, 0, size_t(0.2 * kFull) * 2), rms(d, size_t(0.3 * kFull) * 2)};  // past the clip's 0.25 s
  };
  auto [parkKnock, parkTail] = tail(Ambience::Carpark);
  auto [yardKnock, yardTail] = tail(Ambience::Yard);
  EXPECT_GT(yardKnock, 0.05f);
  EXPECT_GT(parkTail, 0.1f * parkKnock);
  EXPECT_LT(yardTail, 1e-4f);
}

TEST(SoundDirectorTest, TheCarsReadingsMakeItsSounds) {
  using R = SoundDirector::CarReading;
  struct Case {
    const char* what;
    R now, before;
    float load, tyresAtLeast, tyresAtMost;
    bool reversing, knock;
  };
  const float dt = 1 / 60.0f;
  for (const Case& c : {
           Case{"standing", {}, {}, 0, 0, 0, false, false},
           Case{"pulling away", {2, 2, 0, 0, 1}, {1.9f, 1.9f}, 1, 0, 0, false, false},
           Case{"half throttle", {6, 6, 0, 0, 0.5f}, {6, 6}, 0.5f, 0, 0, false, false},
           Case{"braking hard", {8, 8, 0, 0, -1}, {8.15f, 8.15f}, 0, 0.9f, 1, false, false},
           Case{"braking gently", {8, 8, 0, 0, -0.3f}, {8.03f, 8.03f}, 0, 0, 0, false, false},
           Case{"a tight turn", {8, 8, 1.0f, 0, 1}, {8, 8, 1.0f}, 1, 0.9f, 1, false, false},
           Case{"a gentle turn", {3, 3, 0.3f, 0, 1}, {3, 3, 0.3f}, 1, 0, 0, false, false},
           Case{"a slow full lock", {1, 1, 1.5f, 0, 1}, {1, 1, 1.5f}, 1, 0, 0, false, false},
           Case{"handbrake at speed", {7, 7, 0, 0, 0, true}, {7, 7}, 0, 0.6f, 1, false, false},
           Case{"backing up", {2, -2, 0, 0, -1}, {2, -2}, 1, 0, 0, true, false},
           Case{"a bump", {3, 3, 0, 0.8f, 0}, {3, 3, 0, -0.9f}, 0, 0, 0, false, true},
           Case{"rolling on", {3, 3, 0, 0.1f, 0}, {3, 3, 0, -0.1f}, 0, 0, 0, false, false},
       }) {
    SCOPED_TRACE(c.what);
    SoundDirector::CarSound s = SoundDirector::carSound(c.now, c.before, dt);
    EXPECT_NEAR(s.load, c.load, 1e-5f);
    EXPECT_GE(s.tyres, c.tyresAtLeast);
    EXPECT_LE(s.tyres, c.tyresAtMost);
    EXPECT_EQ(s.reversing, c.reversing);
    EXPECT_EQ(s.knock > 0, c.knock);
  }
}

TEST(SoundDirectorTest, TheSceneNamesItsPieceAndItsPanelsDuckAndTheMeterTicks) {
  SoundMix mix(kRate);
  SoundDirector director;
  bool adShows = false;
  director.covered = [&] { return adShows; };
  SoundDirector::setOutput(&mix);
  test::TestWorld world{false};
  world.engine().addSystem(&director);
  world.loadJson(nlohmann::json::parse(R"({"objects": [
    {"name": "Music", "components": {"music": {"track": "street", "ambience": "street"}}},
    {"name": "pasuePanel", "active": false, "components": {"sound": {"ducksMusic": true}}},
    {"name": "parkImg", "components": {"image": {"fill": 0}, "sound": {"meter": true}}}
  ]})"));
  world.frames(1);
  EXPECT_EQ(director.last().track, 3);
  EXPECT_EQ(director.last().ambience, Ambience::Street);
  EXPECT_FALSE(director.last().duck);
  EXPECT_FALSE(director.last().meterFilling);
  world.obj("pasuePanel").setActive(true);
  world.frames(1);
  EXPECT_TRUE(director.last().duck);
  world.obj("pasuePanel").setActive(false);
  adShows = true;
  world.frames(1);
  EXPECT_TRUE(director.last().duck);
  adShows = false;
  world.obj("parkImg").image().setFillAmount(0.4f);
  world.frames(1);
  EXPECT_TRUE(director.last().meterFilling);
  EXPECT_FLOAT_EQ(director.last().meterFill, 0.4f);
  world.frames(1);  // held, not filling
  EXPECT_FALSE(director.last().meterFilling);
  // A scene without a piece of its own plays the menus'.
  world.loadJson(nlohmann::json::parse(R"({"objects": [{"name": "title"}]})"), "Other", 2);
  world.frames(1);
  EXPECT_EQ(director.last().track, 0);
  EXPECT_EQ(director.last().ambience, Ambience::None);
  SoundDirector::setOutput(nullptr);
}

}  // namespace
}  // namespace pk::engine

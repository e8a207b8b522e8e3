#include "engine/render/render_scale.h"

#include <gtest/gtest.h>

namespace pk::engine {
namespace {

float run(RenderScale& s, float ms, int frames) {
  for (int i = 0; i < frames; ++i) s.update(ms);
  return s.scale();
}

TEST(RenderScale, SlowFramesLowerItStepByStepToTheFloorAndFastOnesRaiseItBack) {
  RenderScale s;
  EXPECT_FLOAT_EQ(run(s, 16, 1000), 1);     // on budget: full resolution stays
  EXPECT_FLOAT_EQ(run(s, 40, 1), 1);        // one slow frame is no trend
  EXPECT_LT(run(s, 25, 40), 1);             // a run of slow ones steps down
  EXPECT_FLOAT_EQ(run(s, 60, 2000), RenderScale::kMin);
  EXPECT_FLOAT_EQ(run(s, 14, 2000), RenderScale::kMin);  // within budget but not spare: it holds
  EXPECT_NEAR(run(s, 5, 5000), 1, 1e-4);
}

TEST(RenderScale, AFixedScaleHoldsWhateverTheFrameTime) {
  struct Case {
    const char* env;
    bool taken;
    float scale;
  };
  for (const Case& c : {Case{"1", true, 1}, Case{"0.75", true, 0.75f}, Case{"0.1", true, RenderScale::kMin},
                        Case{"0", false, 1}, Case{"1.5", false, 1}, Case{"half", false, 1}, Case{"0.7x", false, 1},
                        Case{"", false, 1}}) {
    RenderScale s;
    EXPECT_EQ(s.readEnvironment(c.env), c.taken) << c.env;
    EXPECT_FLOAT_EQ(run(s, 80, 600), c.taken ? c.scale : RenderScale::kMin) << c.env;
  }
  RenderScale s;
  s.setFixed(0.8f);
  EXPECT_FLOAT_EQ(run(s, 80, 600), 0.8f);
  s.setFixed(0);  // free again: it adapts
  EXPECT_LT(run(s, 80, 600), 0.8f);
}

}  // namespace
}  // namespace pk::engine

// Every button of every screen and panel, on every screen the game supports (CSS pixels, from
// the smallest phone's landscape to narrow and wide windows): a finger-sized target (48 px each
// way), inside the screen, and not covered by anything but a panel's full-screen dimmer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/menu_focus.h"
#include "support/frontend_world.h"

namespace pk::test {
namespace {

struct Screen {
  float w, h;
  const char* what;
};
constexpr Screen kScreens[] = {
    {640, 360, "the smallest phone, landscape"}, {960, 432, "2400x1080 at 2.5 pixels a CSS pixel"},
    {844, 390, "a 19.5:9 phone"},                {1280, 720, "the default window"},
    {800, 600, "a 4:3 window"},                  {640, 720, "a narrow window"},
    {1920, 640, "a wide window"},                {640, 1200, "a tall, narrow window"},
};

// A screen state: the panels shown and hidden on top of a scene as it starts.
struct State {
  const char* scene;
  std::vector<const char*> show, hide;
};

class TouchTargets : public FrontEnd {
 protected:
  void check(const State& s) {
    for (const char* p : s.show) w.obj(p).setActive(true);
    for (const char* p : s.hide) w.obj(p).setActive(false);
    const engine::Scene& scene = w.scene();
    engine::UiLayout& ui = w.engine().ui();
    std::string where = std::string(s.scene) + (s.show.empty() ? "" : std::string(" with ") + s.show.back());
    for (const Screen& sc : kScreens) {
      ui.setScreen(sc.w, sc.h);
      auto reachable = engine::MenuFocus::reachable(scene, ui);
      int buttons = 0;
      for (uint32_t i : scene.hierarchyOrder()) {
        const auto& d = scene.data(i);
        if (!d.button || !d.button->interactable || !scene.activeInHierarchy(i)) continue;
        ++buttons;
        auto r = ui.rectOf(scene, i);
        ASSERT_TRUE(r);
        std::string what = where + ", " + scene.pathOf(i) + ", at " + sc.what;
        EXPECT_GE(r->w, 48) << what;
        EXPECT_GE(r->h, 48) << what;
        EXPECT_TRUE(r->x >= -0.5f && r->y >= -0.5f && r->x + r->w <= sc.w + 0.5f && r->y + r->h <= sc.h + 0.5f)
            << what << " leaves the screen: " << r->x << "," << r->y << " " << r->w << "x" << r->h;
        if (std::find(reachable.begin(), reachable.end(), i) != reachable.end()) continue;
        // Only a panel on a dimmer may cover a button (what lies under it waits for the panel), or
        // a lock laid over the whole of a level's button.
        auto hit = ui.hit(scene, r->center());
        auto over = hit ? ui.rectOf(scene, *hit) : std::nullopt;
        bool dimmer = false;
        for (uint32_t up = hit ? *hit : engine::kNoObject; up != engine::kNoObject && !scene.data(up).canvas;
             up = scene.data(up).parent) {
          auto ur = ui.rectOf(scene, up);
          dimmer = dimmer || (ur && ur->w >= sc.w && ur->h >= sc.h);
        }
        bool lock = over && !ui.buttonFor(scene, *hit) && over->x <= r->x + 0.5f && over->y <= r->y + 0.5f &&
                    over->x + over->w >= r->x + r->w - 0.5f && over->y + over->h >= r->y + r->h - 0.5f;
        EXPECT_TRUE(dimmer || lock) << what << " is covered by " << (hit ? scene.pathOf(*hit) : std::string("nothing"));
      }
      EXPECT_GT(buttons, 0) << where;
    }
  }
};

TEST_F(TouchTargets, EveryButtonOfEveryScreenIsFingerSizedWholeAndUncovered) {
  RoadLevels::levelNo = 43;
  const State states[] = {
      {"Menu", {}, {}},
      {"Menu", {"exitPanel"}, {"Canvas/buttons"}},
      {"Menu", {"settingsPanel"}, {"Canvas/buttons"}},
      {"ModeSelection", {}, {}},
      {"PraticeLevelSelection", {}, {}},
      {"BasementLevelSelection", {}, {}},
      {"RoadLevelSelection", {}, {}},
      {"Shop", {}, {}},
      {"Shop", {"LeftArrow", "buy"}, {"btnNext"}},
      {"Shop", {"purchasesPanel"}, {}},
      {"Shop", {"unAableToPurchase"}, {}},
      {"Road", {}, {}},
      {"Road", {"pasuePanel"}, {"myButtons"}},
      {"Road", {"pasuePanel", "settingsPanel"}, {"myButtons", "pasuePanel/box"}},
      {"Road", {"completepanel"}, {"myButtons"}},
      {"Road", {"failPanel"}, {"myButtons"}},
  };
  std::string loaded;
  for (const State& s : states) {
    if (loaded != s.scene || !s.show.empty()) w.load(s.scene);
    loaded = s.scene;
    check(s);
  }
}

}  // namespace
}  // namespace pk::test

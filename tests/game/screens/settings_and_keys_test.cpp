// The main menu's settings panel and the menus worked by keys: the focus, Enter, the back
// key on the exit question, and the pause key in play.
#include "support/frontend_world.h"
#include "game/gameplay/PlayerDetection.h"

namespace pk::test {
namespace {

using engine::MenuKey;

class Keys : public FrontEnd {
 protected:
  void key(MenuKey k) {
    w.engine().input().pressKey(k);
    w.frames(1);
  }
  std::string focused() {
    auto f = w.engine().focus().shown(w.scene(), w.engine().ui());
    return f ? w.scene().data(*f).name : std::string("(none)");
  }
  std::string text(const std::string& path) { return w.obj(path).label().text(); }
  const PlayerSettings& prefs() { return w.engine().preferences().get(); }
};

TEST_F(Keys, SettingsApplyAtOnceAndTheLabelsFollow) {
  w.load("Menu");
  w.frames(1);
  ASSERT_TRUE(w.tap("settings"));
  w.frames(1);
  EXPECT_TRUE(shown("settingsPanel"));
  EXPECT_FALSE(shown("buttons"));
  struct Step {
    const char* button;
    float volume;
    bool muted;
    PlayerSettings::Steering steering;
    float sensitivity;
    bool overlay;
    const char* volumeText;
  };
  using S = PlayerSettings::Steering;
  for (const Step& s : {
           Step{"volumeDown", 0.7f, false, S::Wheel, 1, false, "70%"},
           Step{"mute", 0.7f, true, S::Wheel, 1, false, "MUTED"},
           Step{"volumeUp", 0.8f, false, S::Wheel, 1, false, "80%"},  // a volume step unmutes
           Step{"steering", 0.8f, false, S::Buttons, 1, false, "80%"},
           Step{"sensitivityUp", 0.8f, false, S::Buttons, 1.25f, false, "80%"},
           Step{"overlay", 0.8f, false, S::Buttons, 1.25f, true, "80%"},
       }) {
    SCOPED_TRACE(s.button);
    ASSERT_TRUE(w.tap(s.button));
    EXPECT_NEAR(prefs().volume, s.volume, 1e-5);
    EXPECT_EQ(prefs().muted, s.muted);
    EXPECT_EQ(prefs().steering, s.steering);
    EXPECT_NEAR(prefs().sensitivity, s.sensitivity, 1e-5);
    EXPECT_EQ(prefs().frameOverlay, s.overlay);
    EXPECT_EQ(text("volumeText"), s.volumeText);
  }
  EXPECT_EQ(text("steeringLabel"), "BUTTONS");
  EXPECT_EQ(text("sensitivityText"), "1.25x");
  EXPECT_EQ(text("overlayLabel"), "ON");
  // The ends of the scales hold.
  for (int i = 0; i < 12; ++i) w.tap("volumeUp"), w.tap("sensitivityUp");
  EXPECT_FLOAT_EQ(prefs().volume, 1);
  EXPECT_FLOAT_EQ(prefs().sensitivity, PlayerSettings::kMaxSensitivity);
  EXPECT_FLOAT_EQ(w.obj("sensitivityBar/fill").image().fillAmount(), 1);
  // Nothing of it lands in the progress store.
  EXPECT_TRUE(w.store().values.empty());
}

TEST_F(Keys, TheMusicAndEffectsVolumesStepOnTheirOwn) {
  w.load("Menu");
  w.frames(1);
  ASSERT_TRUE(w.tap("settings"));
  struct Step {
    const char* button;
    float music, effects, volume;
    const char* musicText;
    const char* effectsText;
  };
  for (const Step& s : {
           Step{"musicDown", 0.3f, 0.8f, 0.8f, "30%", "80%"},
           Step{"effectsUp", 0.3f, 0.9f, 0.8f, "30%", "90%"},
           Step{"effectsUp", 0.3f, 1.0f, 0.8f, "30%", "100%"},
           Step{"effectsUp", 0.3f, 1.0f, 0.8f, "30%", "100%"},  // the top holds
           Step{"mute", 0.3f, 1.0f, 0.8f, "30%", "100%"},      // mute leaves both alone
           Step{"musicUp", 0.4f, 1.0f, 0.8f, "40%", "100%"},
       }) {
    SCOPED_TRACE(s.button);
    ASSERT_TRUE(w.tap(s.button));
    EXPECT_NEAR(prefs().musicVolume, s.music, 1e-5);
    EXPECT_NEAR(prefs().effectsVolume, s.effects, 1e-5);
    EXPECT_NEAR(prefs().volume, s.volume, 1e-5);
    EXPECT_EQ(text("musicText"), s.musicText);
    EXPECT_EQ(text("effectsText"), s.effectsText);
    EXPECT_NEAR(w.obj("musicBar/fill").image().fillAmount(), s.music, 1e-5);
    EXPECT_NEAR(w.obj("effectsBar/fill").image().fillAmount(), s.effects, 1e-5);
  }
  for (int i = 0; i < 12; ++i) w.tap("musicDown");
  EXPECT_FLOAT_EQ(prefs().musicVolume, 0);
  EXPECT_EQ(text("musicText"), "0%");
}

TEST_F(Keys, BackLeavesTheSettingsAndTheSameHoldDoesNotGoOnToTheExitQuestion) {
  w.load("Menu");
  w.frames(1);
  w.tap("settings");
  w.back(10);
  EXPECT_FALSE(shown("settingsPanel"));
  EXPECT_TRUE(shown("buttons"));
  EXPECT_FALSE(shown("exitPanel"));
  w.back(1);
  EXPECT_TRUE(shown("exitPanel"));
  EXPECT_FALSE(w.engine().app().quitRequested);
}

TEST_F(Keys, TheBackKeyKeepsAskingAndOnlyYesLeaves) {
  w.load("Menu");
  w.frames(1);
  heard.clear();
  w.back(5);  // held: asks, and keeps asking with a click each frame
  EXPECT_EQ(heard.size(), 5u);
  EXPECT_TRUE(shown("exitPanel"));
  EXPECT_FALSE(shown("buttons"));
  EXPECT_EQ(focused(), "no") << "Enter must not leave by accident";
  // Fresh presses on the open question, held or not, never answer it.
  for (int press : {1, 1, 3}) {
    w.frames(2);
    w.back(press);
    EXPECT_TRUE(shown("exitPanel"));
    EXPECT_FALSE(shown("buttons"));
    EXPECT_FALSE(w.engine().app().quitRequested);
  }
  EXPECT_EQ(heard.size(), 10u);
  key(MenuKey::Enter);  // no
  EXPECT_FALSE(shown("exitPanel"));
  EXPECT_TRUE(shown("buttons"));
  EXPECT_FALSE(w.engine().app().quitRequested);
  w.back(1);
  key(MenuKey::Left);
  EXPECT_EQ(focused(), "yes");
  key(MenuKey::Enter);
  EXPECT_TRUE(w.engine().app().quitRequested);
}

TEST_F(Keys, ArrowsMoveTheFocusToTheNearestButtonThatWayAndStayInsideAPanel) {
  w.load("Menu");
  w.frames(1);
  EXPECT_EQ(focused(), "(none)");  // nothing shows until a key is used
  struct Step {
    MenuKey key;
    const char* focus;
  };
  // The first key shows the focus on the first button; then the nearest one that way, straight
  // ahead before off to the side; left and right keep to the row; at the edge it stays.
  for (const Step& s : {Step{MenuKey::Down, "play"}, Step{MenuKey::Down, "shop"}, Step{MenuKey::Down, "settings"},
                        Step{MenuKey::Down, "rate"}, Step{MenuKey::Down, "rate"}, Step{MenuKey::Left, "more"},
                        Step{MenuKey::Left, "more"}, Step{MenuKey::Up, "settings"}, Step{MenuKey::Up, "shop"},
                        Step{MenuKey::Up, "play"}, Step{MenuKey::Right, "play"}, Step{MenuKey::Up, "exited"}}) {
    key(s.key);
    EXPECT_EQ(focused(), s.focus) << "after " << int(s.key);
  }
  // A tap hides the focus; the exit question's buttons are then the only ones to reach.
  w.tap("exited");
  EXPECT_EQ(focused(), "(none)");
  for (MenuKey k : {MenuKey::Down, MenuKey::Right, MenuKey::Up, MenuKey::Left}) key(k);
  EXPECT_TRUE(focused() == "yes" || focused() == "no") << focused();
  key(MenuKey::Right);
  EXPECT_EQ(focused(), "no");
  key(MenuKey::Enter);
  EXPECT_FALSE(shown("exitPanel"));
  EXPECT_TRUE(shown("buttons"));
  EXPECT_FALSE(w.engine().app().quitRequested);
}

TEST_F(Keys, TheFocusFollowsTheSettingsRows) {
  w.load("Menu");
  w.frames(1);
  ASSERT_TRUE(w.tap("settings"));
  w.frames(1);
  struct Step {
    MenuKey key;
    const char* focus;
  };
  // Left and right stay in a row, across both columns; up and down reach every row.
  for (const Step& s : {Step{MenuKey::Down, "close"}, Step{MenuKey::Down, "steering"},
                        Step{MenuKey::Left, "volumeUp"}, Step{MenuKey::Left, "volumeDown"},
                        Step{MenuKey::Left, "volumeDown"}, Step{MenuKey::Down, "musicDown"},
                        Step{MenuKey::Right, "musicUp"}, Step{MenuKey::Right, "sensitivityDown"},
                        Step{MenuKey::Right, "sensitivityUp"}, Step{MenuKey::Down, "overlay"},
                        Step{MenuKey::Down, "ghost"}, Step{MenuKey::Left, "mute"},
                        Step{MenuKey::Down, "mute"}, Step{MenuKey::Up, "effectsDown"},
                        Step{MenuKey::Up, "musicDown"}, Step{MenuKey::Up, "volumeDown"}}) {
    key(s.key);
    EXPECT_EQ(focused(), s.focus) << "after " << int(s.key);
  }
}

TEST_F(Keys, ABoughtCarKeepsTheFocusWhereBuyWas) {
  w.store().setInt("TotalScore", 8000);
  w.load("Shop");
  w.frames(1);
  key(MenuKey::Right);
  ASSERT_EQ(focused(), "RightArrow");
  key(MenuKey::Enter);
  key(MenuKey::Down);
  ASSERT_EQ(focused(), "buy");
  key(MenuKey::Enter);
  EXPECT_EQ(w.store().getInt("car2"), 1);
  EXPECT_EQ(focused(), "btnNext");  // in BUY's place, not back at the first button
}

TEST_F(Keys, ThePausePanelOpensTheSettingsAndComesBackWhenTheyClose) {
  PracticeLevels::levelNo = 1;
  w.load("Practice");
  w.frames(2);
  key(MenuKey::Pause);
  ASSERT_TRUE(w.tap("pasuePanel/settings"));
  w.frames(1);
  EXPECT_TRUE(shown("settingsPanel"));
  EXPECT_FALSE(shown("pasuePanel/box"));
  float volume = prefs().volume;
  ASSERT_TRUE(w.tap("volumeDown"));
  EXPECT_LT(prefs().volume, volume);
  ASSERT_TRUE(w.tap("settingsPanel/close"));
  w.frames(1);
  EXPECT_FALSE(shown("settingsPanel"));
  EXPECT_TRUE(shown("pasuePanel/box"));
  EXPECT_FLOAT_EQ(w.engine().clock().timeScale(), frozenTimeScale);  // still paused
}

TEST_F(Keys, EnterPressesTheFocusedButtonAndLockedLevelsCannotBeReached) {
  w.store().setInt("lv1", 1);  // levels 1 and 2 open
  w.load("PraticeLevelSelection");
  w.frames(1);
  key(MenuKey::Right);
  EXPECT_EQ(focused(), "level1");
  key(MenuKey::Right);
  EXPECT_EQ(focused(), "level2");
  key(MenuKey::Right);  // level 3 is under its lock
  EXPECT_EQ(focused(), "level2");
  key(MenuKey::Enter);
  EXPECT_EQ(PracticeLevels::levelNo, 2);
}

TEST_F(Keys, APanelOverPlayStartsTheKeysOnItsLikelyAnswer) {
  struct Case {
    const char* panel;
    const char* focus;
    const char* enterLoads;
  };
  for (const Case& c : {Case{"completepanel", "next", "PraticeLevelSelection"}, Case{"failPanel", "restart", "Practice"}}) {
    SCOPED_TRACE(c.panel);
    PracticeLevels::levelNo = 1;
    w.load("Practice");
    w.frames(2);
    key(MenuKey::Down);  // the keys drive: the focus stays hidden and on nothing
    if (std::string(c.panel) == "completepanel") {
      for (const char* z : {"parkingPoint", "parkingPoint1", "parkingPoint2", "parkingPoint3"})
        w.trigger(std::string("lv1/") + z, "car1");
      w.frames(202);
    } else {
      w.collide("car1", "lv1/wall1");
      w.frames(92);
    }
    ASSERT_TRUE(shown(c.panel));
    w.back(1);  // as when a full-screen ad is closed
    EXPECT_EQ(focused(), c.focus);
    key(MenuKey::Enter);
    w.frames(1);
    EXPECT_EQ(scene(), c.enterLoads);
    EXPECT_FALSE(PlayerDetection::Over) << "a fresh scene";
  }
}

TEST_F(Keys, ThePauseKeyPausesAndResumesPlayButArrowsAndEnterDriveThere) {
  PracticeLevels::levelNo = 1;
  w.load("Practice");
  w.frames(2);
  key(MenuKey::Enter);
  key(MenuKey::Down);
  EXPECT_EQ(focused(), "(none)");  // the driving controls are up
  key(MenuKey::Pause);
  EXPECT_TRUE(shown("pasuePanel"));
  EXPECT_FLOAT_EQ(w.engine().clock().timeScale(), frozenTimeScale);
  key(MenuKey::Down);  // the pause panel's buttons take the keys
  EXPECT_NE(focused(), "(none)");
  key(MenuKey::Pause);
  EXPECT_FALSE(shown("pasuePanel"));
  EXPECT_FLOAT_EQ(w.engine().clock().timeScale(), 1);
  EXPECT_EQ(focused(), "(none)");  // back to driving: no frame over the play buttons
}

}  // namespace
}  // namespace pk::test

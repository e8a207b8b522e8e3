// The click of every button operation: first, except Link (none) and yes (after the quit).
#include "support/frontend_world.h"

#include "game/state/store_pages.h"

namespace pk::test {
namespace {

// Runs button operations by name and by tap, then checks the sounds they made. Each heard entry
// also holds how many pages were open and whether a quit had been requested when it sounded, which
// is how the tests tell a click before an action from one after it. Menu panels and store
// addresses are checked along the way.
struct Op {
  const char* scene;
  const char* cls;
  const char* op;
};

using Clicks = FrontEnd;

TEST_F(Clicks, EveryOperationClicksFirst) {
  w.store().setInt("lv1", 1);
  for (const Op& o : {
           Op{"Menu", "Menu", "exited"}, Op{"Menu", "Menu", "no"}, Op{"Menu", "Menu", "play"},
           Op{"Menu", "Menu", "shop"}, Op{"Menu", "Menu", "more"}, Op{"Menu", "Menu", "rate"},
           Op{"ModeSelection", "ModeSelection", "roadParking"},
           Op{"ModeSelection", "ModeSelection", "basementParking"},
           Op{"ModeSelection", "ModeSelection", "practiceParking"},
           Op{"ModeSelection", "ModeSelection", "back"},
           Op{"PraticeLevelSelection", "PracticeLevels", "back"},
           Op{"PraticeLevelSelection", "PracticeLevels", "level2"},
           Op{"BasementLevelSelection", "BasementLevels", "level42"},
           Op{"RoadLevelSelection", "RoadLevels", "level63"},
           Op{"Shop", "CarSelection", "btn_buy"}, Op{"Shop", "CarSelection", "CounterLeft"},
           Op{"Shop", "CarSelection", "CounterRight"}, Op{"Shop", "CarSelection", "next"},
           Op{"Shop", "CarSelection", "back"}, Op{"Shop", "CarSelection", "buyCoins"},
           Op{"Shop", "CarSelection", "backToPop"},
       }) {
    SCOPED_TRACE(std::string(o.cls) + "." + o.op);
    // The more and rate rows open pages; clearing the list lets a count of 0 at the click prove
    // that this row's page came later.
    w.engine().app().opened.clear();
    w.load(o.scene);
    w.frames(1);
    heard.clear();
    // Calls the operation by class and name instead of tapping, so levels 42 and 63 run although
    // no stored mark unlocks them.
    op(o.cls, o.op);
    // Stops the test when nothing was heard, since heard[0] is read next.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].clip, "click");
    EXPECT_EQ(heard[0].urlsOpened, 0u);
    EXPECT_EQ(w.clicks(), std::vector<std::string>{"click"}) << "through the Click object";
  }
}

TEST_F(Clicks, MenuPagesOpenAndExitAsks) {
  w.load("Menu");
  w.frames(1);
  auto& app = w.engine().app();
  ASSERT_TRUE(w.tap("more"));
  ASSERT_TRUE(w.tap("rate"));
  ASSERT_TRUE(w.tap("Link"));
  // Pages must appear in the order of the three taps.
  EXPECT_EQ(app.opened, (std::vector<std::string>{menuMoreGamesPage, ratePage, promotedAppPage}));
  EXPECT_EQ(heard.size(), 2u) << "Link plays no click";

  ASSERT_TRUE(w.tap("exited"));
  EXPECT_TRUE(shown("exitPanel"));
  EXPECT_FALSE(shown("buttons"));
  ASSERT_TRUE(w.tap("no"));
  EXPECT_FALSE(shown("exitPanel"));
  EXPECT_TRUE(shown("buttons"));

  ASSERT_TRUE(w.tap("exited"));
  // Drops the click made by exited, leaving heard[0] to yes.
  heard.clear();
  ASSERT_TRUE(w.tap("yes"));
  // Quitting is just a request here, so the test can go on and inspect the click that follows.
  EXPECT_TRUE(app.quitRequested);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_TRUE(heard[0].quitRequested) << "yes asks to quit before it clicks";
}

TEST_F(Clicks, StorePagesAreHttpsWithTheirPathAndKey) {
  // The first pair spells out its type so that the braced entries after it can convert to the same
  // one.
  for (auto [page, path] : {std::pair{menuMoreGamesPage, "/store/apps/developer?id="},
                            {playMoreGamesPage, "/store/apps/developer?id="},
                            {ratePage, "/store/apps/details?id="},
                            {promotedAppPage, "/store/apps/details?id="}}) {
    std::string url = page;
    EXPECT_TRUE(url.starts_with("https://")) << url;
    EXPECT_NE(url.find(path), std::string::npos) << url;
    EXPECT_TRUE(engine::isOpenableUrl(url)) << url;
  }
}

}  // namespace
}  // namespace pk::test

// The garage: buying cars with coins and browsing them with the arrows.
#include "support/frontend_world.h"

namespace pk::test {
namespace {

// Runs garage purchases from a table and by taps, then compares the whole store, the objects shown
// and the sounds heard. Each table row seeds the store before loading the Shop scene, sets the
// static counter, buys by direct call, and checks once before and once after a frame. The counter
// starts at 0 while car keys and objects start at 1, so index 3 means car4.
struct Purchase {
  const char* what;
  int32_t index;
  int32_t balance;
  std::map<std::string, int32_t> keys;  // stored before the purchase
  int32_t balanceAfter;
  std::map<std::string, int32_t> keysAfter;
  bool refused;  // the not-enough-coins popup shows
};

using Garage = FrontEnd;

TEST_F(Garage, PurchaseTable) {
  for (const Purchase& p : {
           // 8000 coins fall to 0 but 7999 are refused, so a balance equal to the price is enough.
           Purchase{"balance equal to the price", 1, 8000, {}, 0, {{"car2", 1}}, false},
           Purchase{"one coin short", 1, 7999, {}, 7999, {}, true},
           Purchase{"most expensive", 8, 30001, {}, 1, {{"car9", 1}}, false},
           Purchase{"owned car", 3, 50000, {{"car4", 1}}, 50000, {{"car4", 1}}, false},
           Purchase{"index 0", 0, 50000, {}, 50000, {}, false},
           Purchase{"a key holding 2", 4, 15000, {{"car5", 2}}, 0, {{"car5", 1}}, false},
       }) {
    SCOPED_TRACE(p.what);
    // Assigning the whole map drops the last row's keys, so a car bought there cannot count as
    // owned here.
    w.store().values = {{"TotalScore", p.balance}};
    for (auto& [k, v] : p.keys) w.store().setInt(k, v);
    w.load("Shop");
    CarSelection::Counter = p.index;
    w.frames(1);
    // Dropping earlier sounds makes the count below belong to btn_buy alone: one sound, whether it
    // sells, refuses or does nothing.
    heard.clear();
    CarSelection::Instance()->btn_buy();
    EXPECT_EQ(heard.size(), 1u);
    auto expected = p.keysAfter;
    expected["TotalScore"] = p.balanceAfter;
    EXPECT_EQ(w.store().values, (std::map<std::string, int32_t, std::less<>>(expected.begin(), expected.end())));
    EXPECT_EQ(shown("unAableToPurchase"), p.refused);
    // Derived from the keys: car5 going from 2 to 1 is a sale, while car4 staying at 1 is not.
    bool bought = p.keysAfter != p.keys;
    EXPECT_EQ(shown("purchasesccessfully"), bought);
    w.frames(1);
    // The frame after shows what the store now says.
    bool owned = p.index == 0 || w.store().getInt("car" + std::to_string(p.index + 1)) == 1;
    EXPECT_EQ(shown("unlockd"), owned);
    EXPECT_EQ(shown("btnNext"), owned);
    EXPECT_EQ(shown("locked"), !owned);
    EXPECT_EQ(shown("buy"), !owned);
    EXPECT_EQ(w.obj("TotalCoins").label().text(), std::to_string(p.balanceAfter));
  }
}

TEST_F(Garage, PurchaseNoticeStaysTwoSecondsAndPopupsWaitForClose) {
  w.store().setInt("TotalScore", 8000);
  w.load("Shop");
  w.frames(1);
  ASSERT_TRUE(w.tap("RightArrow"));
  w.frames(1);
  // Taken before the tap, so 1.9 and 2.1 seconds bracket the notice's two-second life.
  int64_t at = frame();
  ASSERT_TRUE(w.tap("buy"));
  until(at, 1.9);
  EXPECT_TRUE(shown("purchasesccessfully"));
  until(at, 2.1);
  EXPECT_FALSE(shown("purchasesccessfully"));
  EXPECT_FALSE(shown("buy"));
  // Short of coins for the next car: the popup stays until closed.
  ASSERT_TRUE(w.tap("RightArrow"));
  w.frames(1);
  ASSERT_TRUE(w.tap("buy"));
  w.frames(300);
  EXPECT_TRUE(shown("unAableToPurchase"));
  // Both popups have a backToPop button, so the path names the one meant.
  ASSERT_TRUE(w.tap("unAableToPurchase/backToPop"));
  EXPECT_FALSE(shown("unAableToPurchase"));
  ASSERT_TRUE(w.tap("buyCoins"));
  EXPECT_TRUE(shown("purchasesPanel"));
  ASSERT_TRUE(w.tap("purchasesPanel/backToPop"));
  EXPECT_FALSE(shown("purchasesPanel"));
}

TEST_F(Garage, ArrowsStopAtBothEnds) {
  w.load("Shop");
  w.frames(1);
  EXPECT_FALSE(shown("LeftArrow"));
  EXPECT_TRUE(shown("RightArrow"));
  // The left arrow is hidden at index 0, so a direct call tests the operation's own lower bound.
  CarSelection::Instance()->CounterLeft();
  EXPECT_EQ(CarSelection::Counter, 0);
  for (int i = 1; i <= 8; ++i) {
    ASSERT_TRUE(w.tap("RightArrow"));
    w.frames(1);
    EXPECT_EQ(CarSelection::Counter, i);
    // Looks at all nine cars, so a previous car left showing fails too; at i = 3 just car4 and
    // car4Details may show.
    for (int car = 1; car <= 9; ++car) {
      EXPECT_EQ(shown("car" + std::to_string(car)), car == i + 1);
      EXPECT_EQ(shown("car" + std::to_string(car) + "Details"), car == i + 1);
    }
  }
  EXPECT_TRUE(shown("LeftArrow"));
  EXPECT_FALSE(shown("RightArrow"));
  heard.clear();
  CarSelection::Instance()->CounterRight();
  EXPECT_EQ(CarSelection::Counter, 8);
  EXPECT_EQ(heard.size(), 1u) << "the arrow at its end still clicks";
  ASSERT_TRUE(w.tap("LeftArrow"));
  EXPECT_EQ(CarSelection::Counter, 7);
}

}  // namespace
}  // namespace pk::test

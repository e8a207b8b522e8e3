// The garage's GET COINS panel promises nothing it cannot give: no prices, and it says the
// packs cannot be bought in this version.
#include <regex>

#include "support/frontend_world.h"

namespace pk::test {
namespace {

using CoinPanel = FrontEnd;

TEST_F(CoinPanel, TheCoinPanelShowsNoPricesAndSaysPacksAreNotForSale) {
  w.load("Shop");
  w.frames(1);
  ASSERT_TRUE(w.tap("buyCoins"));
  w.frames(1);
  ASSERT_TRUE(shown("purchasesPanel"));
  const engine::Scene& sc = w.scene();
  uint32_t panel = w.obj("purchasesPanel").index();
  // A price: a decimal amount, or a currency sign or code.
  const std::regex price(R"(\d+[.,]\d\d\b|[$€£¥]|\b(USD|EUR|GBP)\b)");
  bool saysSo = false;
  for (uint32_t i : sc.hierarchyOrder()) {
    bool inPanel = false;
    for (uint32_t a = i; a != engine::kNoObject; a = sc.data(a).parent) inPanel = inPanel || a == panel;
    if (!inPanel || !sc.data(i).label || !sc.activeInHierarchy(i)) continue;
    const std::string& text = sc.data(i).label->text;
    EXPECT_FALSE(std::regex_search(text, price)) << sc.pathOf(i) << ": " << text;
    saysSo = saysSo || text.find("not available in this version") != std::string::npos;
  }
  EXPECT_TRUE(saysSo);
  // Tapping a pack buys nothing.
  w.tap("pack2");
  w.frames(1);
  EXPECT_EQ(w.store().getInt("TotalScore"), 0);
}

}  // namespace
}  // namespace pk::test

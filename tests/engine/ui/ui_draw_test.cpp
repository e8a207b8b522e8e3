// UI drawing lists: fill geometry of the meter, shapes, rotation, what is drawn and how.
#include <gtest/gtest.h>

#include "engine/ui/draw_list.h"
#include "support/world.h"

namespace pk::engine {
namespace {

// Checks the polygon and text lists that UI elements turn into, without rendering anything. The
// fill and shape tests call imagePolys directly and judge the result by polygon areas, bounds and
// colours. The UiList tests load a small canvas into a world, build its whole draw list and look
// items up by object name and kind. The notice test appends to a hand-made list. Position in a
// list is drawing order, so several checks compare where items stand.
float totalArea(const std::vector<UiPoly>& polys) {
  float a = 0;
  for (auto& p : polys) a += polyArea(p.points);
  return a;
}

// One fill setting and the fraction of the rectangle it should cover. The amount may lie outside 0
// to 1 to exercise clamping: 1.7 must cover everything and -0.2 nothing. With FillMethod::None the
// amount is ignored, so 0.3 still covers the whole.
struct FillCase {
  FillMethod method;
  float amount;
  float share;  // of the full area
};

TEST(UiFill, VisibleAreaFollowsTheFillAmount) {
  const ScreenRect r{100, 50, 400, 400};
  const float full = 400 * 400;
  const FillCase cases[] = {
      {FillMethod::None, 0.3f, 1},           {FillMethod::Horizontal, 0, 0},
      {FillMethod::Horizontal, 0.25f, 0.25f}, {FillMethod::Horizontal, 1, 1},
      {FillMethod::Vertical, 0.6f, 0.6f},     {FillMethod::Radial, 0.125f, 0.125f},
      {FillMethod::Radial, 0.5f, 0.5f},       {FillMethod::Radial, 0.8f, 0.8f},
      {FillMethod::Horizontal, 1.7f, 1},      {FillMethod::Radial, -0.2f, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.method)) + " at " + std::to_string(c.amount));
    // For Horizontal at 0.25 the polygons should cover 100 by 400 of the 400 by 400 square: 40000
    // / 160000 = 0.25.
    auto polys = imagePolys("", r, Color::white(), 0, c.method, c.amount, 0);
    // Radial wedges overlap a hair so their edges leave no seam.
    EXPECT_NEAR(totalArea(polys) / full, c.share, 0.02f);
  }
}

TEST(UiFill, EachMethodFillsFromItsOwnSide) {
  const ScreenRect r{0, 0, 100, 100};
  auto bounds = [](const std::vector<UiPoly>& ps, float& x0, float& x1, float& y0, float& y1) {
    // The limits start inside out so that the first point replaces them. An empty polygon list
    // leaves them at 1e9 and -1e9, which fails the checks below.
    x0 = y0 = 1e9f;
    x1 = y1 = -1e9f;
    for (auto& p : ps)
      for (Vec2 v : p.points) {
        x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
      }
  };
  float x0, x1, y0, y1;
  bounds(imagePolys("", r, Color::white(), 0, FillMethod::Horizontal, 0.3f, 0), x0, x1, y0, y1);
  EXPECT_NEAR(x0, 0, 1e-3);  // from the left
  EXPECT_NEAR(x1, 30, 1e-3);
  // Screen y grows downwards, so a 0.3 fill from the bottom of a 100 high square spans y 70 to
  // 100.
  bounds(imagePolys("", r, Color::white(), 0, FillMethod::Vertical, 0.3f, 0), x0, x1, y0, y1);
  EXPECT_NEAR(y0, 70, 1e-3);  // from the bottom
  EXPECT_NEAR(y1, 100, 1e-3);
  bounds(imagePolys("", r, Color::white(), 0, FillMethod::Radial, 0.25f, 0), x0, x1, y0, y1);
  EXPECT_NEAR(x0, 50, 0.5);  // the first quarter is the top right, clockwise from the top
  EXPECT_NEAR(y1, 50, 0.5);
}

TEST(UiShapes, EveryShapeDrawsInsideItsSquareAndTurns) {
  const ScreenRect r{0, 0, 300, 200};
  // Looping over imageShapes() covers each shape it lists, with no second list of names to keep
  // here.
  for (const std::string& s : imageShapes()) {
    SCOPED_TRACE(s);
    auto polys = imagePolys(s, r, {0.5f, 0.5f, 0.5f, 1}, 0, FillMethod::None, 1, 0);
    ASSERT_FALSE(polys.empty());
    for (auto& p : polys)
      for (Vec2 v : p.points) {
        EXPECT_GE(v.x, -0.5f);
        EXPECT_LE(v.x, 300.5f);
        EXPECT_GE(v.y, -0.5f);
        EXPECT_LE(v.y, 200.5f);
      }
    // Turning keeps the shape's area.
    auto turned = imagePolys(s, r, {0.5f, 0.5f, 0.5f, 1}, 0, FillMethod::None, 1, 37);
    EXPECT_NEAR(totalArea(turned), totalArea(polys), totalArea(polys) * 1e-3f);
  }
  // The wheel's red mark sits at the top, and a quarter turn clockwise takes it to the right.
  auto markCentre = [](const std::vector<UiPoly>& ps) {
    // Finds the mark by its strong red and takes its first corner, which is near enough for these
    // limits. If nothing is red, the -1 returned fails the check on right.x.
    for (auto& p : ps)
      if (p.color.r > 0.9f && p.color.g < 0.4f) return p.points[0];
    return Vec2{-1, -1};
  };
  const ScreenRect sq{0, 0, 200, 200};
  Vec2 top = markCentre(imagePolys("wheel", sq, Color::white(), 0, FillMethod::None, 1, 0));
  Vec2 right = markCentre(imagePolys("wheel", sq, Color::white(), 0, FillMethod::None, 1, 90));
  // Turning a quarter clockwise about the centre (100, 100) takes a point (100, y) to (200 - y,
  // 100), so y below 20 becomes x above 180.
  EXPECT_LT(top.y, 20);
  EXPECT_GT(right.x, 180);
}

class UiList : public ::testing::Test {
 protected:
  void SetUp() override {
    world.engine().ui().setScreen(960, 540);  // half the reference: scale 0.5
    world.loadJson(nlohmann::json::parse(R"({"objects": [
      {"name": "Canvas", "components": {"canvas": {}}, "children": [
        {"name": "panel", "components": {"rect": {"size": [400, 200]}, "image": {"color": "#204080", "texture": "checker"}}},
        {"name": "hidden", "active": false, "components": {"rect": {"size": [100, 100]}, "image": {}}},
        {"name": "off", "components": {"rect": {"size": [100, 100]}, "image": {"enabled": false}}},
        {"name": "play", "components": {"rect": {"size": [200, 100]}, "image": {"color": "#808080"}, "button": {}},
         "children": [{"name": "text", "components": {"label": {"text": "PLAY", "size": 60}}}]}
      ]}]})"));
  }
  // The last item of that kind drawn for the object (a button's face, over its shadow).
  const UiItem* find(const UiDrawList& l, const std::string& name, UiItem::Kind kind) {
    // The loop runs on after a match, so the last one wins; null means nothing was drawn. The
    // result points into the list passed in, which must outlive it unchanged.
    const UiItem* found = nullptr;
    for (auto& i : l)
      if (i.kind == kind && world.scene().data(i.object).name == name) found = &i;
    return found;
  }
  test::TestWorld world{false};
};

TEST_F(UiList, DrawsActiveEnabledElementsBackToFront) {
  auto list = buildUiDrawList(world.scene(), world.engine().ui());
  EXPECT_FALSE(find(list, "hidden", UiItem::Poly));
  EXPECT_FALSE(find(list, "off", UiItem::Poly));
  const UiItem* panel = find(list, "panel", UiItem::Poly);
  const UiItem* text = find(list, "text", UiItem::Text);
  ASSERT_TRUE(panel && text);
  // Both pointers are into the same list, so the lower address is the item drawn first.
  EXPECT_LT(panel, text);  // later siblings draw on top
  EXPECT_EQ(panel->poly.texture, "checker");
  EXPECT_EQ(panel->poly.uvs.size(), panel->poly.points.size());
  EXPECT_FLOAT_EQ(text->text.size, 30);  // 60 reference pixels at scale 0.5
  EXPECT_EQ(text->text.text, "PLAY");
}

TEST_F(UiList, APressedButtonDrawsLighterAndSmaller) {
  auto before = buildUiDrawList(world.scene(), world.engine().ui());
  // The flag is set between the two builds, and both lists are kept because a and b point into
  // them.
  world.obj("play").scene()->data(world.obj("play").index()).button->pressed = true;
  auto after = buildUiDrawList(world.scene(), world.engine().ui());
  const UiItem *a = find(before, "play", UiItem::Poly), *b = find(after, "play", UiItem::Poly);
  ASSERT_TRUE(a && b);
  EXPECT_GT(b->poly.color.r, a->poly.color.r);
  EXPECT_LT(polyArea(b->poly.points), polyArea(a->poly.points));
  EXPECT_LT(find(after, "text", UiItem::Text)->text.size, find(before, "text", UiItem::Text)->text.size);
}

TEST(UiNotice, AStripAtTheFootOverEverythingAndNothingWithoutText) {
  // Three blank items stand for a screen already drawn; the notice must come after them.
  UiDrawList list(3);
  appendNotice(list, "", 1280, 720);
  EXPECT_EQ(list.size(), 3u);
  appendNotice(list, "Progress is not being saved", 1280, 720);
  // More than four means at least two items were added: some backing and the text, which comes
  // last.
  ASSERT_GT(list.size(), 4u);
  const UiItem& text = list.back();
  ASSERT_EQ(text.kind, UiItem::Text);
  EXPECT_EQ(text.text.text, "Progress is not being saved");
  // 720 * 0.85 is 612, so the text box must start below that and end on the screen.
  EXPECT_GT(text.text.box.y, 720 * 0.85f);
  EXPECT_LE(text.text.box.y + text.text.box.h, 720.0f);
  std::vector<UiPoly> strip;
  // Starts after the three blank items and stops before the last, the text, leaving only the
  // backing polygons.
  for (size_t i = 3; i + 1 < list.size(); ++i) strip.push_back(list[i].poly);
  EXPECT_GT(totalArea(strip), 0.9f * text.text.box.w * text.text.box.h);  // a backing behind the words
}

}  // namespace
}  // namespace pk::engine

// The painter's ImGui output: fills cover their shape once, and only fills draw untextured.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>

#include "engine/ui/draw_list.h"
#include "engine/ui/painter.h"

namespace pk::engine {
namespace {

void solidFill(const ImDrawList*, const ImDrawCmd*) {}

struct Painted : ::testing::Test {
  void SetUp() override {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = {1280, 720};
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
    ImGui::NewFrame();
    out = ImGui::GetBackgroundDrawList();
  }
  void TearDown() override {
    ImGui::EndFrame();
    ImGui::DestroyContext();
  }
  void paint(const UiDrawList& list) {
    UiPainter painter;
    painter.setSolidFill(&solidFill, nullptr);
    painter.paint(list, out, [](const std::string&) { return 7u; });
  }
  ImDrawList* out = nullptr;
};

UiItem poly(std::vector<Vec2> pts, std::string texture = {}) {
  UiItem it;
  it.kind = UiItem::Poly;
  it.poly.points = std::move(pts);
  it.poly.color = {0.2f, 0.3f, 0.4f, 1};
  it.poly.texture = std::move(texture);
  if (!it.poly.texture.empty()) it.poly.uvs.assign(it.poly.points.size(), {0, 0});
  return it;
}

TEST_F(Painted, AFillsInsideCoversItsShapeOnce) {
  // A rounded panel and a thin sliver: the opaque triangles' areas add up to the opaque outline's.
  const std::vector<std::vector<Vec2>> shapes = {
      imagePolys("", {100, 100, 360, 46}, Color::white(), 16, FillMethod::None, 1, 0).front().points,
      {{10, 10}, {600, 12}, {600, 14}, {10, 13}},
  };
  for (const auto& shape : shapes) {
    out->_ResetForNewFrame();
    out->PushClipRectFullScreen();
    out->PushTextureID(ImGui::GetIO().Fonts->TexID);
    paint({poly(shape)});
    std::vector<Vec2> outline;
    float sum = 0;
    for (int i = 0; i + 2 < out->IdxBuffer.Size; i += 3) {
      const ImDrawVert *a = &out->VtxBuffer[out->IdxBuffer[i]], *b = &out->VtxBuffer[out->IdxBuffer[i + 1]],
                       *c = &out->VtxBuffer[out->IdxBuffer[i + 2]];
      if (((a->col & b->col & c->col) >> IM_COL32_A_SHIFT) != 0xFF) continue;  // the fading fringe
      sum += std::abs((b->pos.x - a->pos.x) * (c->pos.y - a->pos.y) - (c->pos.x - a->pos.x) * (b->pos.y - a->pos.y)) / 2;
    }
    for (const ImDrawVert& v : out->VtxBuffer)
      if ((v.col >> IM_COL32_A_SHIFT) == 0xFF) outline.push_back({v.pos.x, v.pos.y});
    ASSERT_GE(outline.size(), shape.size());
    EXPECT_NEAR(sum, std::abs(polyArea(outline)), 1e-3f * sum);
  }
}

TEST_F(Painted, FillsDrawUntexturedAndImagesAndTextWithImGuisOwnState) {
  UiItem text;
  text.kind = UiItem::Text;
  text.text = {{0, 0, 200, 40}, "PARK", 20, Color::white(), 0};
  paint({poly({{0, 0}, {50, 0}, {50, 50}}), poly({{0, 60}, {50, 60}, {50, 90}}), text,
         poly({{0, 100}, {50, 100}, {50, 150}}, "wheel"), poly({{0, 200}, {50, 200}, {50, 250}})});
  // Each command's state: 'S' after the untextured switch, 'R' after a reset, '.' a draw.
  std::string seq;
  for (const ImDrawCmd& c : out->CmdBuffer)
    if (c.UserCallback == &solidFill) seq += 'S';
    else if (c.UserCallback == ImDrawCallback_ResetRenderState) seq += 'R';
    else if (c.ElemCount) seq += '.';
  EXPECT_EQ(seq, "S.R..S.R");  // both fills together, then text and image, then the last fill
}

}  // namespace
}  // namespace pk::engine

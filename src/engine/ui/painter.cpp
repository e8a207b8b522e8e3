#include "engine/ui/painter.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <string_view>

namespace pk::engine {

namespace {

const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

ImU32 rgba(Color c) {
  auto b = [](float v) { return int(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
  return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a));
}

// ImGui's anti-aliased convex fill, with the inside cut in a zig-zag instead of a fan: software
// GL shades a partly covered 4x4 block once per triangle, and a fan's slivers all meet at one
// corner of the shape.
void fillConvex(ImDrawList* out, const ImVec2* p, int n, ImU32 col) {
  const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
  const float aa = out->_FringeScale;
  const ImU32 clear = col & ~IM_COL32_A_MASK;
  out->PrimReserve((n - 2) * 3 + n * 6, n * 2);
  auto base = out->_VtxCurrentIdx;
  auto inner = [&](int i) { return ImDrawIdx(base + unsigned(i) * 2); };
  auto tri = [&](ImDrawIdx a, ImDrawIdx b, ImDrawIdx c) {
    out->PrimWriteIdx(a);
    out->PrimWriteIdx(b);
    out->PrimWriteIdx(c);
  };
  for (int a = 0, b = n - 1, left = 1; b - a >= 2; left ^= 1)
    if (left) tri(inner(a), inner(a + 1), inner(b)), ++a;
    else tri(inner(a), inner(b - 1), inner(b)), --b;
  for (int i0 = n - 1, i1 = 0; i1 < n; i0 = i1++) {
    // The corner's normal: the mean of its two edges', lengthened so the fringe keeps its width.
    auto edgeNormal = [&](int i) {
      const ImVec2 &a = p[i], &b = p[(i + 1) % n];
      float dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
      return len > 0 ? ImVec2{dy / len, -dx / len} : ImVec2{0, 0};
    };
    ImVec2 n0 = edgeNormal(i0), n1 = edgeNormal(i1);
    float mx = (n0.x + n1.x) * 0.5f, my = (n0.y + n1.y) * 0.5f, d2 = mx * mx + my * my;
    if (d2 > 1e-6f) {
      float inv = std::min(1.0f / d2, 100.0f);
      mx *= inv;
      my *= inv;
    }
    mx *= aa * 0.5f;
    my *= aa * 0.5f;
    out->PrimWriteVtx({p[i1].x - mx, p[i1].y - my}, uv, col);
    out->PrimWriteVtx({p[i1].x + mx, p[i1].y + my}, uv, clear);
    tri(inner(i1), inner(i0), ImDrawIdx(inner(i0) + 1));
    tri(ImDrawIdx(inner(i0) + 1), ImDrawIdx(inner(i1) + 1), inner(i1));
  }
}

}  // namespace

bool UiPainter::loadFonts(std::string* error) {
  ImGuiIO& io = ImGui::GetIO();
  if (!std::filesystem::exists(kFontFile)) {
    if (error) *error = std::string("font ") + kFontFile + " is missing (install fonts-dejavu-core)";
    fonts_.push_back({13, io.Fonts->AddFontDefault()});
    return false;
  }
  // Baked at a few sizes so text is drawn near its own size; the largest (titles on a big
  // screen) keeps to ASCII to hold the atlas down.
  static const ImWchar kAscii[] = {0x20, 0x7E, 0};
  for (float px : {20.0f, 40.0f, 80.0f, 132.0f}) {
    ImFontConfig cfg;
    cfg.OversampleH = px > 100 ? 1 : 2;
    cfg.OversampleV = 1;
    fonts_.push_back({px, io.Fonts->AddFontFromFileTTF(kFontFile, px, &cfg, px > 100 ? kAscii : nullptr)});
  }
  io.FontDefault = fonts_.front().second;
  return true;
}

ImFont* UiPainter::fontFor(float px) const {
  for (auto& [size, font] : fonts_)
    if (size >= px * 0.9f) return font;
  return fonts_.empty() ? ImGui::GetFont() : fonts_.back().second;
}

void UiPainter::paint(const UiDrawList& list, ImDrawList* out,
                      const std::function<unsigned(const std::string&)>& texture) const {
  std::vector<ImVec2>& pts = points_;
  bool solid = false;  // ImGui's program swapped for the untextured one
  auto textured = [&] {
    if (solid) out->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
    solid = false;
  };
  for (const UiItem& item : list) {
    if (item.kind == UiItem::Poly) {
      const UiPoly& p = item.poly;
      if (p.points.size() < 3 || p.color.a <= 0) continue;
      if (p.texture.empty()) {
        pts.clear();
        // Repeated points give ImGui's edge normals no direction: drop them.
        for (Vec2 v : p.points)
          if (pts.empty() || std::abs(pts.back().x - v.x) + std::abs(pts.back().y - v.y) > 0.05f) pts.push_back({v.x, v.y});
        while (pts.size() > 1 && std::abs(pts.back().x - pts[0].x) + std::abs(pts.back().y - pts[0].y) <= 0.05f) pts.pop_back();
        if (pts.size() < 3) continue;
        if (solid_ && !solid) out->AddCallback(solid_, solidData_);
        solid = solid_ != nullptr;
        // ImGui's anti-aliased fringe wants clockwise points on screen.
        if (polyArea(p.points) > 0) {
          float s = 0;
          for (size_t i = 0; i < pts.size(); ++i) {
            ImVec2 a = pts[i], b = pts[(i + 1) % pts.size()];
            s += a.x * b.y - b.x * a.y;
          }
          if (s < 0) std::reverse(pts.begin(), pts.end());
        }
        fillConvex(out, pts.data(), int(pts.size()), rgba(p.color));
      } else {
        textured();
        ImTextureID tex = (ImTextureID)(intptr_t)texture(p.texture);
        out->PushTextureID(tex);
        int n = int(p.points.size());
        out->PrimReserve((n - 2) * 3, n);
        ImDrawIdx base = ImDrawIdx(out->_VtxCurrentIdx);
        ImU32 col = rgba(p.color);
        for (int i = 0; i < n; ++i)
          out->PrimWriteVtx({p.points[size_t(i)].x, p.points[size_t(i)].y}, {p.uvs[size_t(i)].x, p.uvs[size_t(i)].y}, col);
        for (int i = 1; i + 1 < n; ++i) {
          out->PrimWriteIdx(base);
          out->PrimWriteIdx(ImDrawIdx(base + i));
          out->PrimWriteIdx(ImDrawIdx(base + i + 1));
        }
        out->PopTextureID();
      }
      continue;
    }
    const UiText& t = item.text;
    if (t.color.a <= 0 || t.size <= 0) continue;
    textured();
    // Lines as views into the text: a steady UI allocates nothing here.
    std::string_view all = t.text;
    auto eachLine = [&](auto fn) {
      size_t at = 0;
      while (at <= all.size()) {
        size_t end = all.find('\n', at);
        if (end == std::string_view::npos) end = all.size();
        if (end == all.size() && at == end && at > 0) break;  // a final newline ends the last line
        fn(all.data() + at, all.data() + end);
        at = end + 1;
      }
    };
    int lineCount = 0;
    eachLine([&](const char*, const char*) { ++lineCount; });
    float size = t.size;
    bool ascii = std::all_of(t.text.begin(), t.text.end(), [](char c) { return (unsigned char)c < 0x80; });
    auto pick = [&](float px) {
      ImFont* f = fontFor(px);
      // The largest face holds ASCII only; other text takes the next one down.
      if (!ascii && fonts_.size() > 1 && f == fonts_.back().second) f = fonts_[fonts_.size() - 2].second;
      return f;
    };
    ImFont* font = pick(size);
    // Long text shrinks to fit its box rather than spill out of it.
    float widest = 0;
    eachLine([&](const char* b, const char* e) { widest = std::max(widest, font->CalcTextSizeA(size, FLT_MAX, 0, b, e).x); });
    if (widest > t.box.w * 0.96f && widest > 0) {
      size *= std::max(0.4f, t.box.w * 0.96f / widest);
      font = pick(size);
    }
    float lineH = size * 1.12f, y = t.box.y + (t.box.h - lineH * float(lineCount)) / 2 + (lineH - size) / 2;
    ImU32 col = rgba(t.color), shadow = rgba({0, 0, 0, t.color.a * 0.35f});
    eachLine([&](const char* b, const char* e) {
      float w = font->CalcTextSizeA(size, FLT_MAX, 0, b, e).x;
      float x = t.align < 0 ? t.box.x : (t.align > 0 ? t.box.x + t.box.w - w : t.box.x + (t.box.w - w) / 2);
      float off = std::max(1.0f, size * 0.05f);
      // Light text gets a faint drop shadow so it reads over busy backgrounds.
      if (t.color.r + t.color.g + t.color.b > 1.8f) out->AddText(font, size, {x + off * 0.5f, y + off}, shadow, b, e);
      out->AddText(font, size, {x, y}, col, b, e);
      y += lineH;
    });
  }
  textured();
}

}  // namespace pk::engine

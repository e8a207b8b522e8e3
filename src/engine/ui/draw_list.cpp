/*
 * Turns the scene's images and labels into convex polygons and text runs in screen pixels. Shapes
 * are built once as convex pieces in a unit square and cached; for each image those pieces are cut
 * to the fill amount, still in the unit square, then scaled, rotated and coloured into the
 * caller's items. Both the one-shot and the storage-reusing entry points share that path and
 * differ in where the next item comes from. The functions that add a notice, steering buttons or a
 * focus frame edit a list that is already built, so they run after it and their order decides what
 * covers what.
 */
#include "engine/ui/draw_list.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "engine/core/log.h"

namespace pk::engine {

namespace {

using Poly = std::vector<Vec2>;

// One convex polygon of a shape. It has to be convex because both the clipping and the painter's
// fill rely on it, so concave shapes are split into several pieces.
struct Piece {
  Piece(Poly p, float s = 1, bool f = false, Color fc = {}) : pts(std::move(p)), shade(s), fixed(f), fixedColor(fc) {}
  Poly pts;          // unit square coordinates, y down
  float shade = 1;   // multiplies the tint
  bool fixed = false;
  Color fixedColor;
};

Poly circle(Vec2 c, float rx, float ry, int n = 48, float a0 = 0, float a1 = 2 * kPi) {
  Poly p;
  // The end angle itself is left out, so a full turn does not repeat its first point. With y down,
  // growing angles run clockwise on screen.
  for (int i = 0; i < n; ++i) {
    float a = a0 + (a1 - a0) * float(i) / n;
    p.push_back({c.x + std::cos(a) * rx, c.y + std::sin(a) * ry});
  }
  return p;
}

Poly rect(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

void roundedRect(float x0, float y0, float x1, float y1, float rx, float ry, Poly& p) {
  p.clear();
  // Radii stop at half a side so opposite corners cannot cross. At exactly half, neighbouring
  // corners end on the same point and the outline holds repeated points, which the painter drops
  // for plain fills.
  rx = std::clamp(rx, 0.0f, (x1 - x0) / 2);
  ry = std::clamp(ry, 0.0f, (y1 - y0) / 2);
  if (rx <= 1e-4f || ry <= 1e-4f) {
    p.insert(p.end(), {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    return;
  }
  const int n = 8;
  struct Corner { float cx, cy, a; } corners[4] = {
      {x1 - rx, y0 + ry, -kPi / 2}, {x1 - rx, y1 - ry, 0}, {x0 + rx, y1 - ry, kPi / 2}, {x0 + rx, y0 + ry, kPi}};
  // Starts at the top right and goes clockwise, nine points per quarter turn, 36 in all. The
  // straight sides are just the jumps between corners.
  for (auto& c : corners)
    for (int i = 0; i <= n; ++i) {
      float a = c.a + kPi / 2 * float(i) / n;
      p.push_back({c.cx + std::cos(a) * rx, c.cy + std::sin(a) * ry});
    }
}

Poly roundedRect(float x0, float y0, float x1, float y1, float rx, float ry) {
  Poly p;
  roundedRect(x0, y0, x1, y1, rx, ry, p);
  return p;
}

// A band between two radii over an angle range, as convex quads.
void arcBand(std::vector<Piece>& out, Vec2 c, float r0, float r1, float a0, float a1, int n, float shade = 1) {
  // Neighbours overlap a little so their anti-aliased edges leave no seam between them.
  float step = (a1 - a0) / n, lap = step * 0.15f;
  for (int i = 0; i < n; ++i) {
    // For the ring, 40 steps of 9 degrees get a lap of 1.35 at each end, so a quad spans 11.7
    // degrees. An open arc also sticks out by one lap past both of its ends.
    float a = a0 + step * float(i) - lap, b = a0 + step * float(i + 1) + lap;
    out.push_back({{{c.x + std::cos(a) * r1, c.y + std::sin(a) * r1}, {c.x + std::cos(b) * r1, c.y + std::sin(b) * r1},
                    {c.x + std::cos(b) * r0, c.y + std::sin(b) * r0}, {c.x + std::cos(a) * r0, c.y + std::sin(a) * r0}},
                   shade});
  }
}

// A bar from a to b of the given width.
Poly bar(Vec2 a, Vec2 b, float w) {
  float dx = b.x - a.x, dy = b.y - a.y, l = std::hypot(dx, dy);
  // Half the width along the unit normal. The length is a divisor, so a and b must be different
  // points.
  float nx = -dy / l * w / 2, ny = dx / l * w / 2;
  return {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}};
}

// Shapes drawn in a unit square; `square` says whether they keep their aspect.
std::vector<Piece> shapePieces(const std::string& s, bool& square) {
  std::vector<Piece> out;
  square = true;
  Vec2 c{0.5f, 0.5f};
  if (s == "circle") {
    out.push_back({circle(c, 0.5f, 0.5f)});
  } else if (s == "ring") {
    arcBand(out, c, 0.39f, 0.5f, 0, 2 * kPi, 40);
  } else if (s == "wheel") {
    arcBand(out, c, 0.38f, 0.5f, 0, 2 * kPi, 48);
    out.push_back({bar({0.14f, 0.5f}, {0.86f, 0.5f}, 0.11f), 0.85f});
    out.push_back({bar({0.5f, 0.5f}, {0.5f, 0.9f}, 0.11f), 0.85f});
    out.push_back({circle(c, 0.15f, 0.15f, 32), 0.7f});
    // A mark at the top of the rim shows how far the wheel is turned.
    std::vector<Piece> mark;
    arcBand(mark, c, 0.375f, 0.5f, -kPi / 2 - 0.2f, -kPi / 2 + 0.2f, 4);
    // The mark keeps its own red whatever the image's tint; only the alpha still comes from the
    // image. It is added last so it lies over the rim.
    for (auto& m : mark) out.push_back({m.pts, 1, true, {0.93f, 0.27f, 0.18f, 1}});
  } else if (s == "pedal") {
    square = false;
    out.push_back({roundedRect(0, 0, 1, 1, 0.14f, 0.1f), 1});
    out.push_back({roundedRect(0.06f, 0.04f, 0.94f, 0.96f, 0.11f, 0.08f), 1.25f});
    for (int i = 0; i < 6; ++i) {
      float y = 0.14f + i * 0.13f;
      out.push_back({roundedRect(0.18f, y, 0.82f, y + 0.06f, 0.03f, 0.03f), 0.75f});
    }
  } else if (s == "lock") {
    arcBand(out, {0.5f, 0.44f}, 0.16f, 0.25f, kPi, 2 * kPi, 16, 0.85f);
    out.push_back({rect(0.25f, 0.43f, 0.34f, 0.5f), 0.85f});
    out.push_back({rect(0.66f, 0.43f, 0.75f, 0.5f), 0.85f});
    out.push_back({roundedRect(0.16f, 0.47f, 0.84f, 0.95f, 0.08f, 0.08f)});
    out.push_back({circle({0.5f, 0.65f}, 0.07f, 0.07f, 20), 0.3f});
    out.push_back({rect(0.47f, 0.66f, 0.53f, 0.82f), 0.3f});
  } else if (s == "arrowLeft" || s == "arrowRight") {
    Poly head{{0.12f, 0.5f}, {0.52f, 0.12f}, {0.52f, 0.88f}}, shaft = rect(0.48f, 0.37f, 0.88f, 0.63f);
    if (s == "arrowRight") {
      for (auto* p : {&head, &shaft})
        for (auto& v : *p) v.x = 1 - v.x;
      // Mirroring x flips the winding, so the head's points are reversed to run clockwise again.
      std::reverse(head.begin(), head.end());
    }
    out.push_back({head});
    out.push_back({shaft});
  } else if (s == "coin") {
    out.push_back({circle(c, 0.5f, 0.5f), 0.78f});
    out.push_back({circle(c, 0.4f, 0.4f)});
    arcBand(out, c, 0.3f, 0.34f, 0, 2 * kPi, 32, 0.8f);
  } else if (s == "star") {
    Poly inner;
    std::vector<Vec2> outer;
    for (int i = 0; i < 5; ++i) {
      float a = -kPi / 2 + i * 2 * kPi / 5, b = a + kPi / 5;
      // The centre sits at 0.53 because the lower tips reach only 0.5 * cos(36°) = 0.405 below it:
      // the star then spans about 0.03 to 0.93 in y.
      outer.push_back({0.5f + std::cos(a) * 0.5f, 0.53f + std::sin(a) * 0.5f});
      inner.push_back({0.5f + std::cos(b) * 0.2f, 0.53f + std::sin(b) * 0.2f});
    }
    out.push_back({inner});
    // A star is concave, so it is a pentagon plus five triangles. Tip i stands between inner
    // corners i - 1 and i; (i + 4) % 5 is i - 1 wrapped, giving corner 4 for tip 0.
    for (int i = 0; i < 5; ++i) out.push_back({{inner[(i + 4) % 5], outer[i], inner[i]}});
  } else if (s == "pause") {
    out.push_back({roundedRect(0.2f, 0.15f, 0.42f, 0.85f, 0.05f, 0.05f)});
    out.push_back({roundedRect(0.58f, 0.15f, 0.8f, 0.85f, 0.05f, 0.05f)});
  } else if (s == "play") {
    out.push_back({{{0.25f, 0.12f}, {0.88f, 0.5f}, {0.25f, 0.88f}}});
  } else {
    // Leaving the pieces empty is the signal for an empty or unknown name; emitImagePolys then
    // draws a rectangle that fills the whole box.
    square = false;
  }
  return out;
}

// Keeps the part of a convex polygon where f(p) >= 0, f linear (Sutherland-Hodgman), in out.
template <class F>
void clip(const Poly& in, F f, Poly& out) {
  // The output is emptied before the input is read, so the two must be different polygons.
  out.clear();
  size_t n = in.size();
  for (size_t i = 0; i < n; ++i) {
    Vec2 a = in[i], b = in[(i + 1) % n];
    float fa = f(a), fb = f(b);
    if (fa >= 0) out.push_back(a);
    if ((fa >= 0) != (fb >= 0)) {
      // The signs differ here, so the divisor cannot be zero. With fa = 0.3 and fb = -0.1, t is
      // 0.75, three quarters of the way to b. A corner exactly on the line can be added twice.
      float t = fa / (fa - fb);
      out.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
    }
  }
  // Fewer than three points enclose no area; callers test for an empty result.
  if (out.size() < 3) out.clear();
}

// Reused between frames: a steady UI cuts its shapes without touching the heap.
struct Scratch {
  std::vector<Poly> cuts;
  Poly a, b;
  size_t count = 0;
};

// The fill cut of a polygon in unit space: one or more convex polygons, in s.cuts[0..count).
void cutToFill(const Poly& p, FillMethod m, float amount, Scratch& s) {
  s.count = 0;
  amount = std::clamp(amount, 0.0f, 1.0f);
  // Hands out the next slot, growing the pool only when needed. The slot may still hold an older
  // polygon, and a later call may move the pool, so fill it before asking for another.
  auto next = [&]() -> Poly& {
    if (s.cuts.size() <= s.count) s.cuts.emplace_back();
    return s.cuts[s.count++];
  };
  if (m == FillMethod::None || amount >= 1) {
    next() = p;
    return;
  }
  if (amount <= 0) return;
  if (m == FillMethod::Horizontal || m == FillMethod::Vertical) {
    Poly& out = next();
    if (m == FillMethod::Horizontal) clip(p, [&](Vec2 v) { return amount - v.x; }, out);
    else clip(p, [&](Vec2 v) { return v.y - (1 - amount); }, out);
    if (out.empty()) --s.count;
    return;
  }
  // Radial: clockwise from the top, in wedges of at most 90 degrees (each convex).
  float total = amount * 2 * kPi;
  // An amount of 0.6 is 216 degrees and gives wedges of 90, 90 and 36. The small tolerance keeps
  // rounding in a0 from adding an empty sliver at the end.
  for (float a0 = 0; a0 < total - 1e-6f; a0 += kPi / 2) {
    float a1 = std::min(total, a0 + kPi / 2);
    float lapped = a1 < total ? a1 + 0.02f : a1;  // overlap the next wedge: no seam
    Vec2 da{std::sin(a0), -std::cos(a0)}, db{std::sin(lapped), -std::cos(lapped)};
    // Each wedge is the overlap of two half-planes through the centre: clockwise of its start
    // direction here, anticlockwise of its end direction below. That holds only for angles under
    // 180 degrees, hence the short wedges.
    clip(p, [&](Vec2 v) { return da.x * (v.y - 0.5f) - da.y * (v.x - 0.5f); }, s.a);
    Poly& out = next();
    clip(s.a, [&](Vec2 v) { return (v.x - 0.5f) * db.y - (v.y - 0.5f) * db.x; }, out);
    // A small piece, such as one quad of a ring, may lie wholly outside this wedge, so its slot is
    // given back.
    if (out.empty()) --s.count;
  }
}

Color shaded(Color c, float k) {
  if (k <= 1) return {c.r * k, c.g * k, c.b * k, c.a};
  // A channel of 0.4 with k = 1.25 moves a quarter of the way to 1, giving 0.55; from k = 2 on the
  // result is white.
  float t = std::min(k - 1, 1.0f);  // above 1: towards white
  return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
}

}  // namespace

const std::vector<std::string>& imageShapes() {
  static const std::vector<std::string> s = {"circle", "ring", "wheel", "pedal", "lock",  "arrowLeft",
                                             "arrowRight", "coin", "star", "pause", "play"};
  return s;
}

float polyArea(const std::vector<Vec2>& p) {
  float a = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    Vec2 u = p[i], v = p[(i + 1) % p.size()];
    // Shoelace sum. Its sign depends on the winding, which the absolute value below removes; an
    // empty polygon gives 0.
    a += u.x * v.y - v.x * u.y;
  }
  return std::abs(a) / 2;
}

namespace {

struct Shape {
  std::vector<Piece> pieces;
  bool square = false;
};

// Shapes are fixed pictures in the unit square: built once each.
const Shape& shapeOf(const std::string& name) {
  // Map nodes do not move when others are added, so the returned references stay valid. Unknown
  // names are cached too, with no pieces.
  static std::map<std::string, Shape, std::less<>> shapes;
  auto it = shapes.find(name);
  if (it != shapes.end()) return it->second;
  Shape sh;
  sh.pieces = shapePieces(name, sh.square);
  return shapes.emplace(name, std::move(sh)).first->second;
}

// Calls next() for a UiPoly to fill for each convex piece of the image.
template <class Next>
void emitImagePolys(const std::string& shape, const ScreenRect& r, Color color, float radiusPx, FillMethod fill,
                    float amount, float degrees, const std::string& texture, Next next) {
  // These buffers are kept between calls and stay in use while next() runs, so next() must not
  // start another image.
  static Scratch scratch;
  static std::vector<Piece> rounded{Piece{Poly{}}};
  const Shape& sh = shapeOf(shape);
  const std::vector<Piece>* pieces = &sh.pieces;
  ScreenRect box = r;
  if (pieces->empty()) {
    static std::set<std::string, std::less<>> warned;
    if (!shape.empty() && warned.insert(shape).second)
      Log::write("ui: no image shape \"" + shape + "\"; drawing a rectangle");
    // Corners are built in the unit square, so the radius is divided by each side separately. For
    // 10 px in a 200 x 50 box that is 0.05 and 0.2, which both scale back to 10 px.
    float rx = r.w > 0 ? radiusPx / r.w : 0, ry = r.h > 0 ? radiusPx / r.h : 0;
    roundedRect(0, 0, 1, 1, rx, ry, rounded[0].pts);
    pieces = &rounded;
  } else if (sh.square) {
    // Takes the largest centred square: a 200 x 100 rectangle gives a 100 x 100 box, 50 px in from
    // the left.
    float s = std::min(r.w, r.h);
    box = {r.x + (r.w - s) / 2, r.y + (r.h - s) / 2, s, s};
  }
  float rad = degrees * kDegToRad, cs = std::cos(rad), sn = std::sin(rad);
  Vec2 c = box.center();
  for (const Piece& pc : *pieces) {
    cutToFill(pc.pts, fill, amount, scratch);
    for (size_t k = 0; k < scratch.count; ++k) {
      const Poly& p = scratch.cuts[k];
      UiPoly& up = next();
      up.color = pc.fixed ? Color{pc.fixedColor.r, pc.fixedColor.g, pc.fixedColor.b, color.a} : shaded(color, pc.shade);
      up.texture = texture;
      // The item may be left from the last frame, so its old points and uvs must go; clearing
      // keeps their capacity.
      up.points.clear();
      up.uvs.clear();
      for (Vec2 u : p) {
        // Scaling to pixels comes before the rotation; the other way round, a box that is not
        // square would be skewed.
        float x = box.x + u.x * box.w - c.x, y = box.y + u.y * box.h - c.y;
        up.points.push_back({c.x + x * cs - y * sn, c.y + x * sn + y * cs});
        // The uv is the position before rotation, so the texture turns with the image, and a
        // partial fill uncovers it instead of squeezing it.
        if (!texture.empty()) up.uvs.push_back(u);
      }
    }
  }
}

}  // namespace

std::vector<UiPoly> imagePolys(const std::string& shape, const ScreenRect& r, Color color, float radiusPx,
                               FillMethod fill, float amount, float degrees, const std::string& texture) {
  std::vector<UiPoly> out;
  emitImagePolys(shape, r, color, radiusPx, fill, amount, degrees, texture, [&]() -> UiPoly& { return out.emplace_back(); });
  return out;
}

UiDrawList buildUiDrawList(const Scene& scene, const UiLayout& layout, const std::map<uint32_t, float>& rotations) {
  UiDrawList list;
  buildUiDrawList(scene, layout, rotations, list);
  return list;
}

void buildUiDrawList(const Scene& scene, const UiLayout& layout, const std::map<uint32_t, float>& rotations,
                     UiDrawList& list) {
  // Items past the end are kept with their storage; only the first `used` are this frame's.
  size_t used = 0;
  // The reference lasts only until the next call, which may grow the list. A reused item keeps
  // stale fields of its other kind, so readers must go by `kind`.
  auto next = [&]() -> UiItem& {
    if (list.size() <= used) list.emplace_back();
    return list[used++];
  };
  float s = layout.scale();
  static thread_local std::vector<uint32_t> order;
  layout.drawOrder(scene, order);
  for (uint32_t i : order) {
    const ObjectData& d = scene.data(i);
    if (!d.image && !d.label) continue;
    if (!scene.activeInHierarchy(i)) continue;
    auto r = layout.rectOf(scene, i);
    if (!r) continue;
    // A pressed button draws lighter and a little smaller, with everything on it.
    const ButtonData* pressedBy = nullptr;
    Vec2 pressCenter;
    bool dim = false;
    // Starts at the object itself and goes up to the root. The nearest pressed button sets the
    // centre to shrink towards, while one non-interactable button anywhere on the way dims the
    // item.
    for (uint32_t a = i; a != kNoObject; a = scene.data(a).parent) {
      const ObjectData& ad = scene.data(a);
      if (ad.button && ad.button->pressed && !pressedBy) {
        pressedBy = &*ad.button;
        if (auto br = layout.rectOf(scene, a)) pressCenter = br->center();
      }
      if (ad.button && !ad.button->interactable) dim = true;
    }
    ScreenRect rr = *r;
    if (pressedBy) {
      const float k = 0.94f;
      // Shrinks about the button's centre, not the item's own, so the contents keep their
      // arrangement. With the centre at x = 100, an item from 60 to 140 becomes 62.4 to 137.6.
      rr = {pressCenter.x + (rr.x - pressCenter.x) * k, pressCenter.y + (rr.y - pressCenter.y) * k, rr.w * k, rr.h * k};
    }
    if (d.image && d.image->enabled) {
      const ImageData& im = *d.image;
      Color c = im.color;
      if (pressedBy && d.button) c = shaded(c, 1.25f);
      if (dim) c.a *= 0.5f;
      auto polyItem = [&]() -> UiPoly& {
        UiItem& item = next();
        item.kind = UiItem::Poly;
        item.object = i;
        return item.poly;
      };
      auto rot = rotations.find(i);
      float deg = rot == rotations.end() ? 0 : rot->second;
      // Buttons sit on a soft shadow, which goes when they are pressed down.
      if (d.button && !pressedBy && c.a > 0.5f && (im.shape.empty() || im.shape == "circle")) {
        ScreenRect sr{rr.x, rr.y + 6 * s, rr.w, rr.h};
        static const std::string kNoTexture;
        emitImagePolys(im.shape, sr, {0, 0, 0, 0.28f * c.a}, im.cornerRadius * s, FillMethod::None, 1, 0, kNoTexture,
                       polyItem);
      }
      emitImagePolys(im.shape, rr, c, im.cornerRadius * s, im.fillMethod, im.fill, deg, im.texture, polyItem);
    }
    if (d.label && d.label->enabled && !d.label->text.empty()) {
      const LabelData& l = *d.label;
      UiItem& item = next();
      item.kind = UiItem::Text;
      item.object = i;
      UiText& t = item.text;
      t.box = rr;
      t.text = l.text;  // into the kept string's room
      // Uses the same factor as the box, so the text shrinks in step with it.
      t.size = l.size * s * (pressedBy ? 0.94f : 1.0f);
      t.color = l.color;
      t.align = l.align == "left" ? -1 : (l.align == "right" ? 1 : 0);
      if (dim) t.color.a *= 0.5f;
    }
  }
  // Drops what a longer earlier frame left behind. Those items lose their storage; the first
  // `used` keep theirs.
  list.resize(used);
}

void appendNotice(UiDrawList& list, const std::string& text, float screenW, float screenH) {
  if (text.empty()) return;
  const float h = screenH * 0.05f, w = screenW * 0.7f;
  // On a 1000 px high screen the strip is 50 px high from y = 935, leaving 15 px below it.
  const ScreenRect r{(screenW - w) / 2, screenH - h * 1.3f, w, h};
  for (UiPoly& p : imagePolys("", r, Color{0.55f, 0.08f, 0.06f, 0.9f}, h * 0.3f, FillMethod::None, 1, 0)) {
    UiItem item;
    item.poly = std::move(p);
    list.push_back(std::move(item));
  }
  UiItem label;
  label.kind = UiItem::Text;
  label.text = {r, text, h * 0.55f, Color{1, 1, 1, 1}, 0};
  list.push_back(std::move(label));
}

void drawSteerButtons(UiDrawList& list, uint32_t wheel, const ScreenRect& r, int held) {
  auto first = std::find_if(list.begin(), list.end(), [&](const UiItem& it) { return it.object == wheel; });
  if (first == list.end()) return;  // hidden (a panel is up)
  // An index, because erasing invalidates the iterator. It stays correct since no removed item
  // stands before the first match.
  size_t at = size_t(first - list.begin());
  std::erase_if(list, [&](const UiItem& it) { return it.object == wheel; });
  UiDrawList buttons;
  float gap = r.w * 0.04f, w = (r.w - gap) / 2, h = std::min(r.h, w * 1.1f);
  float y = r.y + (r.h - h) / 2;
  for (int side : {-1, 1}) {
    ScreenRect b{side < 0 ? r.x : r.x + w + gap, y, w, h};
    Color back = held == side ? Color{0.42f, 0.46f, 0.52f, 0.92f} : Color{0.23f, 0.25f, 0.28f, 0.85f};
    ScreenRect arrow{b.x + b.w * 0.2f, b.y + b.h * 0.2f, b.w * 0.6f, b.h * 0.6f};
    std::vector<UiPoly> polys = imagePolys("", b, back, w * 0.18f, FillMethod::None, 1, 0);
    for (UiPoly& p : imagePolys(side < 0 ? "arrowLeft" : "arrowRight", arrow, {0.91f, 0.91f, 0.91f, 1},
                                0, FillMethod::None, 1, 0))
      polys.push_back(std::move(p));
    for (UiPoly& p : polys) {
      UiItem item;
      item.kind = UiItem::Poly;
      // Tagged as the wheel's, so another call on this list finds and replaces the buttons.
      item.object = wheel;
      item.poly = std::move(p);
      buttons.push_back(std::move(item));
    }
  }
  // Goes back in at the wheel's old place, so whatever was drawn over the wheel also covers the
  // buttons.
  list.insert(list.begin() + long(at), buttons.begin(), buttons.end());
}

void drawFocusFrame(UiDrawList& list, const ScreenRect& r, float px) {
  float o = px * 1.5f;  // just outside the button and its shadow
  ScreenRect f{r.x - o, r.y - o, r.w + 2 * o, r.h + 2 * o};
  const Color gold{0.96f, 0.77f, 0.26f, 1};
  // With px = 4 the bars' outer edge is 6 px outside the rectangle and their inner edge 2 px. The
  // bars overlap at the corners, which does not show because the gold is opaque.
  for (ScreenRect bar : {ScreenRect{f.x, f.y, f.w, px}, ScreenRect{f.x, f.y + f.h - px, f.w, px},
                         ScreenRect{f.x, f.y, px, f.h}, ScreenRect{f.x + f.w - px, f.y, px, f.h}}) {
    UiItem item;
    item.kind = UiItem::Poly;
    item.poly.points = {{bar.x, bar.y}, {bar.x + bar.w, bar.y}, {bar.x + bar.w, bar.y + bar.h}, {bar.x, bar.y + bar.h}};
    item.poly.color = gold;
    list.push_back(std::move(item));
  }
}

}  // namespace pk::engine

#include "engine/render/car_mesh.h"

#include <array>

#include "engine/render/mesh_builder.h"

namespace pk::engine {

namespace {

// A body style as shares: heights of the body above the clearance, lengths of the car
// (+0.5 is the nose, -0.5 the tail).
struct Style {
  float nose, belt, tail;                       // top of the body at the nose, waist, tail
  float cabFront, roofFront, roofRear, cabRear;  // glass at the waist and under the roof
  float roofWidth;                              // share of the body's half width
  float taper;                                  // the nose narrows by this share
  float round;                                  // corner radius of the body, metres
  bool open = false, bed = false, rails = false, scoop = false, stripes = false;
  bool ducktail = false, lip = false, wing = false, intakes = false, roofSpoiler = false;
};

const Style& style(int n) {
  static const std::array<Style, 10> styles = [] {
    std::array<Style, 10> s{};
    s[2] = {0.46f, 0.52f, 0.50f, 0.16f, -0.03f, -0.25f, -0.32f, 0.78f, 0.08f, 0.20f};
    s[0] = s[2];
    s[1] = {0.50f, 0.56f, 0.54f, 0.20f, 0.02f, -0.30f, -0.47f, 0.80f, 0.08f, 0.20f};
    s[1].roofSpoiler = true;
    s[3] = {0.40f, 0.50f, 0.50f, 0.10f, -0.09f, -0.24f, -0.40f, 0.74f, 0.10f, 0.18f};
    s[4] = {0.60f, 0.62f, 0.62f, 0.22f, 0.12f, -0.05f, -0.07f, 0.86f, 0.04f, 0.12f};
    s[4].bed = true;
    s[5] = {0.58f, 0.60f, 0.60f, 0.24f, 0.10f, -0.44f, -0.47f, 0.88f, 0.04f, 0.16f};
    s[5].rails = true;
    s[6] = {0.44f, 0.62f, 0.60f, 0.04f, -0.06f, 0, 0, 0.92f, 0.12f, 0.20f};
    s[6].open = true;
    s[7] = {0.58f, 0.60f, 0.58f, 0.04f, -0.12f, -0.26f, -0.38f, 0.76f, 0.02f, 0.12f};
    s[7].scoop = s[7].stripes = s[7].ducktail = true;
    s[8] = {0.36f, 0.52f, 0.52f, 0.02f, -0.15f, -0.29f, -0.45f, 0.72f, 0.12f, 0.22f};
    s[8].lip = true;
    s[9] = {0.30f, 0.56f, 0.60f, 0.18f, 0.02f, -0.14f, -0.32f, 0.56f, 0.22f, 0.20f};
    s[9].wing = s[9].intakes = true;
    return s;
  }();
  return styles[size_t(std::clamp(n, 0, 9))];
}

float smooth(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t;
}

class CarBuilder {
 public:
  explicit CarBuilder(const std::map<std::string, float>& p)
      : L(param(p, "length", 4.2f)),
        W(param(p, "width", 1.8f)),
        H(param(p, "height", 1.4f)),
        c(std::min(param(p, "clearance", 0.3f), H * 0.5f)),
        s(style(int(std::lround(param(p, "style", 0))))),
        bw(W / 2 - 0.03f),
        hb(H - c),
        wheels(param(p, "wheels", 0) != 0),
        wr(param(p, "wheelRadius", 0.34f)),
        ww(param(p, "wheelWidth", 0.24f)),
        wb(param(p, "wheelBase", L * 0.6f)),
        lod(std::clamp(int(std::lround(param(p, "lod", 0) * 2)), 0, 2)),
        far(lod != 0) {}

  MeshData build() {
    body();
    cabin();
    details();
    lights();
    trim();
    if (wheels) staticWheels();
    MeshData m;
    size_t count = wheels ? parts.size() : size_t(kCarTyre);
    for (size_t k = 0; k < count; ++k) {
      uint32_t base = uint32_t(m.vertices.size());
      m.parts.push_back({uint32_t(m.indices.size()), uint32_t(parts[k].m.indices.size())});
      m.vertices.insert(m.vertices.end(), parts[k].m.vertices.begin(), parts[k].m.vertices.end());
      for (uint32_t i : parts[k].m.indices) m.indices.push_back(base + i);
    }
    m.computeBounds();
    return m;
  }

 private:
  const float L, W, H, c;
  const Style& s;
  const float bw, hb;  // the body's half width (mirrors reach W / 2), its height above the clearance
  const bool wheels;
  const float wr, ww, wb;
  // "lod" 0.5 the version drawn at middle distance, 1 far off: fewer steps of rounding, the same outline.
  const int lod;  // 0 near, 1 middle, 2 far
  const bool far;  // middle or far
  std::array<MeshBuilder, 7> parts;

  MeshBuilder& at(CarPart k) { return parts[size_t(k)]; }
  float z(float share) const { return share * L; }
  float y(float share) const { return c + share * hb; }
  // The top of the body at z: the bonnet falls to the nose, the deck to the tail (an open
  // car's deck starts behind its seats).
  float top(float zz) const {
    float front = z(s.cabFront), rear = z(s.open ? s.cabFront - 0.34f : s.cabRear);
    if (zz > front) return y(s.belt + (s.nose - s.belt) * smooth((zz - front) / (L / 2 - front)));
    if (zz < rear) return y(s.belt + (s.tail - s.belt) * smooth((rear - zz) / (rear + L / 2)));
    return y(s.belt);
  }
  float halfWidthAt(float zz) const {
    float t = std::clamp((zz - L * 0.25f) / (L * 0.25f), 0.0f, 1.0f);
    return bw * (1 - s.taper * t * t);
  }
  // A rounded box from z0 to z1 whose top follows the body's top (plus lift) and whose
  // sides follow its plan.
  void shell(MeshBuilder& b, float z0, float z1, float x0, float x1, float y0, float lift, float r) {
    float hz = (z1 - z0) / 2, zc = (z0 + z1) / 2, hx = (x1 - x0) / 2, xc = (x0 + x1) / 2;
    float hy = std::max(0.02f, (top(zc) + lift - y0) / 2);
    b.roundedBox({}, {hx, hy, hz}, r, [=, this](Vec3 q) {
      float zz = q.z + zc, t = (q.y + hy) / (2 * hy);
      return Vec3{(q.x + xc) * halfWidthAt(zz) / bw, y0 + t * (top(zz) + lift - y0), zz};
    }, 4 >> lod);
  }
  // A trapezoid prism rising from y0 to y1: z from [b0, b1] at the bottom to [t0, t1] at
  // the top, half width from w0 to w1.
  void prism(MeshBuilder& b, float y0, float y1, float b0, float b1, float t0, float t1, float w0,
             float w1, float r) {
    float hy = (y1 - y0) / 2;
    b.roundedBox({}, {1, hy, 1}, r, [=](Vec3 q) {
      float t = (q.y + hy) / (2 * hy), u = (q.z + 1) / 2;
      float zz = (b0 + (b1 - b0) * u) * (1 - t) + (t0 + (t1 - t0) * u) * t;
      return Vec3{q.x * (w0 + (w1 - w0) * t), y0 + t * (y1 - y0), zz};
    }, 4 >> lod);
  }
  // A thin band lying on the body's top from z0 to z1.
  void stripe(float z0, float z1, float x0, float x1) {
    float hz = (z1 - z0) / 2, zc = (z0 + z1) / 2, hx = (x1 - x0) / 2, xc = (x0 + x1) / 2;
    at(kCarTrim).roundedBox({}, {hx, 0.01f, hz}, 0.004f, [=, this](Vec3 q) {
      float zz = q.z + zc, t = (q.y + 0.01f) / 0.02f;
      return Vec3{(q.x + xc) * halfWidthAt(zz) / bw, top(zz) - 0.016f + t * 0.02f, zz};
    }, far ? 1 : 2);
  }
  // Small parts: one step of rounding is all a player sees of them. Lamps, set in the body, lose
  // even that past the near distance; what reaches the outline (bumpers, mirrors) keeps it.
  void box(CarPart k, Vec3 center, Vec3 half, float r = 0.015f) {
    if (far && (k == kCarHeadLight || k == kCarTailLight)) at(k).box(center, half);
    else at(k).roundedBox(center, half, r, {}, 1);
  }

  void body() {
    MeshBuilder& p = at(kCarPaint);
    float r = std::min(s.round, hb * 0.3f);
    // The shell stops a centimetre short of the ends, so bumpers and lights stand proud of it.
    const float inset = 0.012f;
    if (!s.bed) {
      shell(p, -L / 2 + inset, L / 2 - inset, -bw, bw, c, 0, r);
      return;
    }
    // The cab and bonnet, then the open bed behind: a floor low between two walls and a tailgate.
    float bedFront = z(s.cabRear) - 0.03f, floorY = c + hb * 0.2f, wall = 0.07f;
    shell(p, bedFront, L / 2 - inset, -bw, bw, c, 0, r);
    box(kCarPaint, {0, (c + floorY) / 2, (bedFront - L / 2) / 2}, {bw, (floorY - c) / 2, (bedFront + L / 2) / 2}, 0.05f);
    box(kCarTrim, {0, floorY + 0.01f, (bedFront - L / 2) / 2}, {bw - wall, 0.012f, (bedFront + L / 2) / 2 - wall}, 0.005f);
    float wallTop = y(s.belt), wy = (floorY + wallTop) / 2, why = (wallTop - floorY) / 2;
    for (float side : {-1.0f, 1.0f})
      box(kCarPaint, {side * (bw - wall / 2), wy, (bedFront - L / 2) / 2}, {wall / 2, why, (bedFront + L / 2) / 2}, 0.025f);
    box(kCarPaint, {0, wy, -L / 2 + wall / 2}, {bw, why, wall / 2}, 0.025f);
  }

  void cabin() {
    MeshBuilder& g = at(kCarGlass);
    float belt = y(s.belt);
    if (s.open) {
      // A raked windscreen in a dark frame, two seats and a hoop behind each.
      float rake = 0.22f * (H - belt), zf = z(s.cabFront);
      prism(g, belt - 0.02f, H - 0.02f, zf - 0.02f, zf + 0.02f, zf - rake - 0.02f, zf - rake + 0.02f,
            bw * 0.86f, bw * 0.8f, 0.012f);
      box(kCarTrim, {0, H - 0.015f, zf - rake}, {bw * 0.8f, 0.015f, 0.03f});
      float seatZ = z(s.cabFront - 0.2f);
      box(kCarTrim, {0, belt + 0.004f, seatZ + 0.05f}, {bw * 0.72f, 0.012f, L * 0.14f}, 0.01f);
      for (float side : {-1.0f, 1.0f}) {
        float x = side * bw * 0.38f;
        box(kCarTrim, {x, belt + 0.12f, seatZ - 0.12f}, {0.2f, 0.14f, 0.05f}, 0.04f);
        box(kCarTrim, {x, belt + 0.3f, seatZ - 0.14f}, {0.11f, 0.07f, 0.04f}, 0.03f);
        at(kCarTrim).cylinder({x, 0, seatZ - 0.3f}, 0.05f, 0.05f, belt - 0.02f, belt + 0.22f, 10);
        box(kCarPaint, {x, belt + 0.04f, seatZ - 0.3f}, {0.16f, 0.05f, 0.14f}, 0.05f);
      }
      return;
    }
    float roofTop = s.wing ? H - 0.05f : (s.rails ? H - 0.04f : H), roofT = 0.045f;
    float glassTop = roofTop - roofT * 0.5f;
    prism(g, belt - 0.04f, glassTop, z(s.cabRear), z(s.cabFront), z(s.roofRear), z(s.roofFront),
          bw * 0.93f, bw * s.roofWidth, 0.06f);
    // The painted roof over the glass.
    float rw = bw * s.roofWidth + 0.012f;
    box(kCarPaint, {0, roofTop - roofT / 2, z((s.roofFront + s.roofRear) / 2)},
        {rw, roofT / 2, z(s.roofFront - s.roofRear) / 2 + 0.015f}, 0.02f);
    if (s.rails)
      for (float side : {-1.0f, 1.0f})
        box(kCarTrim, {side * (rw - 0.07f), H - 0.02f, z((s.roofFront + s.roofRear) / 2)},
            {0.025f, 0.02f, z(s.roofFront - s.roofRear) / 2 - 0.05f});
    if (s.roofSpoiler)
      box(kCarTrim, {0, roofTop - 0.01f, z(s.roofRear) - 0.05f}, {rw * 0.9f, 0.012f, 0.09f});
  }

  void details() {
    // Door mirrors reach the full width.
    float mz = z(s.cabFront) - 0.12f, my = y(s.belt) + 0.07f;
    for (float side : {-1.0f, 1.0f})
      box(kCarPaint, {side * (W / 2 - 0.055f), my, mz}, {0.055f, 0.045f, 0.07f}, 0.02f);
    if (s.scoop) {
      float zs = z(s.cabFront) + 0.4f;
      box(kCarTrim, {0, top(zs) + 0.03f, zs}, {0.22f, 0.05f, 0.32f}, 0.03f);
    }
    if (s.stripes) {
      // Twin stripes over the bonnet, the roof and the deck.
      float r = std::min(s.round, hb * 0.3f);
      for (float side : {-1.0f, 1.0f}) {
        float x0 = side > 0 ? 0.1f : -0.24f;
        stripe(z(s.cabFront) + 0.02f, L / 2 - r, x0, x0 + 0.14f);
        stripe(-L / 2 + r, z(s.cabRear) - 0.02f, x0, x0 + 0.14f);
        box(kCarTrim, {x0 + 0.07f, H - 0.001f, z((s.roofFront + s.roofRear) / 2)},
            {0.07f, 0.004f, z(s.roofFront - s.roofRear) / 2}, 0.002f);
      }
    }
    if (s.ducktail || s.lip) {
      float h = s.ducktail ? 0.06f : 0.035f;
      box(kCarTrim, {0, top(-L / 2 + 0.15f) + h / 2, -L / 2 + 0.16f}, {bw * 0.86f, h / 2, 0.12f}, 0.01f);
    }
    if (s.wing) {
      float wz = -L / 2 + 0.24f, wy = H - 0.03f, deck = top(wz);
      box(kCarTrim, {0, wy, wz}, {bw * 0.92f, 0.03f, 0.17f}, 0.012f);
      for (float side : {-1.0f, 1.0f}) {
        box(kCarTrim, {side * bw * 0.5f, (deck + wy) / 2, wz + 0.03f}, {0.025f, (wy - deck) / 2, 0.07f}, 0.008f);
        box(kCarTrim, {side * bw * 0.92f, wy - 0.05f, wz}, {0.012f, 0.09f, 0.2f}, 0.006f);
      }
    }
    if (s.intakes)
      for (float side : {-1.0f, 1.0f})
        box(kCarTrim, {side * (bw + 0.002f), c + hb * 0.28f, z(-0.12f)}, {0.012f, hb * 0.12f, L * 0.08f}, 0.01f);
  }

  void lights() {
    float noseTop = top(L / 2 - 0.05f), tailTop = top(-L / 2 + 0.05f);
    float hy = s.wing ? 0.028f : 0.055f;
    float fy = c + (noseTop - c) * 0.68f;
    float fx = halfWidthAt(L / 2) * 0.62f;
    for (float side : {-1.0f, 1.0f})
      box(kCarHeadLight, {side * fx, fy, L / 2 - 0.045f}, {W * (s.wing ? 0.13f : 0.1f), hy, 0.045f}, 0.02f);
    float ty = c + (tailTop - c) * 0.76f;
    if (s.wing || s.stripes) {
      // A light bar across the tail.
      box(kCarTailLight, {0, ty, -L / 2 + 0.04f}, {bw * 0.8f, s.wing ? 0.025f : 0.045f, 0.04f}, 0.015f);
      return;
    }
    bool tall = s.bed || s.rails;
    float thy = tall ? 0.11f : 0.055f, tx = bw * (tall ? 0.86f : 0.66f), thx = tall ? 0.06f : W * 0.1f;
    for (float side : {-1.0f, 1.0f})
      box(kCarTailLight, {side * tx, ty, -L / 2 + 0.035f}, {thx, thy, 0.035f}, 0.015f);
  }

  void trim() {
    float bumperH = s.wing ? 0.07f : 0.1f;
    float frontX = halfWidthAt(L / 2) * 0.98f;
    box(kCarTrim, {0, c + bumperH, L / 2 - 0.09f}, {frontX, bumperH, 0.09f}, 0.05f);
    box(kCarTrim, {0, c + bumperH, -L / 2 + 0.09f}, {bw * 0.98f, bumperH, 0.09f}, 0.05f);
    float sillH = s.rails || s.bed ? 0.09f : 0.05f;
    for (float side : {-1.0f, 1.0f}) {
      box(kCarTrim, {side * (bw - 0.01f), c + sillH, 0}, {0.025f, sillH, wb / 2 - wr - 0.05f}, 0.02f);
      // A dark arch over each wheel, so the tyre reads as set into the body.
      for (float end : {-1.0f, 1.0f}) arch(side, end * wb / 2);
    }
  }

  void arch(float side, float zc) {
    MeshBuilder& t = at(kCarTrim);
    const int seg = lod == 2 ? 6 : lod == 1 ? 10 : 14;
    float r = wr + (s.rails || s.bed ? 0.08f : 0.05f), x = side * (bw + 0.004f), yc = wr;
    Vec3 n{side, 0, 0};
    uint32_t centre = t.vertex({x, yc, zc}, n, {0.5f, 0.5f});
    for (int i = 0; i <= seg; ++i) {
      float a = kPi * float(i) / seg;
      float yy = std::max(c, yc + std::sin(a) * r);
      t.vertex({x, yy, zc + std::cos(a) * r}, n, {0.5f, 0.5f});
    }
    for (int i = 0; i < seg; ++i)
      side > 0 ? t.tri(centre, centre + 2 + i, centre + 1 + i) : t.tri(centre, centre + 1 + i, centre + 2 + i);
  }

  void staticWheels() {
    std::optional<MeshData> w = buildMesh("wheel", {{"radius", wr}, {"width", ww}, {"lod", far ? 1.0f : 0.0f}});
    if (!w || w->parts.size() < 2) return;
    for (float side : {-1.0f, 1.0f})
      for (float end : {-1.0f, 1.0f}) {
        Vec3 at_{side * (bw + 0.02f - ww / 2), wr, end * wb / 2};
        for (size_t k = 0; k < 2; ++k) {
          MeshBuilder& b = at(k == 0 ? kCarTyre : kCarRim);
          uint32_t base = uint32_t(b.m.vertices.size());
          for (const MeshVertex& v : w->vertices) b.m.vertices.push_back({v.position + at_, v.normal, v.uv});
          const SubMesh& sm = w->parts[k];
          for (uint32_t i = sm.first; i < sm.first + sm.count; ++i) b.m.indices.push_back(base + w->indices[i]);
        }
      }
  }
};

}  // namespace

MeshData buildCarBody(const std::map<std::string, float>& params) { return CarBuilder(params).build(); }

}  // namespace pk::engine

#include "engine/app/frame_signature.h"

#include <cmath>
#include <cstring>

namespace pk::engine {

void FrameSignature::add(const void* bytes, size_t n) {
  // Eight bytes at a time: a gameplay scene holds thousands of objects, hashed every tick.
  auto mix = [this](uint64_t w) {
    h_ ^= w;
    h_ = ((h_ << 29) | (h_ >> 35)) * 0x9e3779b97f4a7c15ull;
  };
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (; n >= 8; n -= 8, p += 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    mix(w);
  }
  if (n) {
    uint64_t w = 0;
    std::memcpy(&w, p, n);
    mix(w ^ (uint64_t(n) << 56));
  }
}

namespace {
void addText(FrameSignature& s, const std::string& t) {
  s.add(t.size());
  s.add(t.data(), t.size());
}
void addMaterial(FrameSignature& s, const MaterialData& m) {
  addText(s, m.shader);
  addText(s, m.texture);
  s.add(m.color);
  for (const auto& [k, c] : m.colors) {
    addText(s, k);
    s.add(c);
  }
  for (const auto& [k, f] : m.floats) {
    addText(s, k);
    s.add(f);
  }
}
}  // namespace

void FrameSignature::addScene(const Scene& scene, float gameSeconds, bool* animating) {
  add(&scene);
  addText(*this, scene.skybox);
  add(scene.size());
  // What lies under an inactive object shows nothing (a gameplay scene's other levels).
  scene.activeObjects(active_, stack_);
  add(active_.size());
  for (uint32_t i : active_) {
    const ObjectData& d = scene.data(i);
    add(i);
    add(d.generation);
    add(d.parent);
    // Rounded to what no frame would show: a body settling on its springs moves by microns.
    addRounded(d.localPosition.x, kStep);
    addRounded(d.localPosition.y, kStep);
    addRounded(d.localPosition.z, kStep);
    addRounded(d.localRotation.x, kTurnStep);
    addRounded(d.localRotation.y, kTurnStep);
    addRounded(d.localRotation.z, kTurnStep);
    addRounded(d.localRotation.w, kTurnStep);
    add(d.localScale);
    if (d.renderer) {
      add(d.renderer->enabled);
      addText(*this, d.renderer->mesh);
      for (const MaterialData& m : d.renderer->materials) addMaterial(*this, m);
    }
    if (d.camera) add(*d.camera);
    if (d.light) add(*d.light);
    if (d.wheelCollider) {
      add(d.wheelCollider->steerAngle);
      // The renderer turns a wheel by its rpm over the game time since the last drawn frame.
      if (animating && std::abs(d.wheelCollider->rpm) * 6 * gameSeconds >= kVisibleTurn) *animating = true;
    }
  }
}

void FrameSignature::addRounded(float v, float step) { add(int64_t(std::llround(double(v) / double(step)))); }

void FrameSignature::addUi(const UiDrawList& list) {
  add(list.size());
  for (const UiItem& item : list) {
    add(item.kind);
    if (item.kind == UiItem::Poly) {
      add(item.poly.points.size());
      add(item.poly.points.data(), item.poly.points.size() * sizeof(Vec2));
      add(item.poly.uvs.data(), item.poly.uvs.size() * sizeof(Vec2));
      add(item.poly.color);
      addText(*this, item.poly.texture);
    } else {
      add(item.text.box);
      addText(*this, item.text.text);
      add(item.text.size);
      add(item.text.color);
      add(item.text.align);
    }
  }
}

}  // namespace pk::engine

#include "engine/app/frame_signature.h"

namespace pk::engine {

void FrameSignature::add(const void* bytes, size_t n) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < n; ++i) h_ = (h_ ^ p[i]) * 1099511628211ull;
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
  for (uint32_t i = 0; i < scene.size(); ++i) {
    const ObjectData& d = scene.data(i);
    add(d.alive);
    if (!d.alive) continue;
    add(d.generation);
    add(d.activeSelf);
    add(d.parent);
    add(d.localPosition);
    add(d.localRotation);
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
      // The renderer turns a wheel by its rpm over the frame's game time.
      if (d.wheelCollider->rpm != 0 && gameSeconds > 0 && animating) *animating = true;
    }
  }
}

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

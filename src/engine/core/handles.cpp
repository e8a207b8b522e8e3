// The platform's scene-object and component handles, over the engine's scene data.
#include <algorithm>

#include "engine/core/audio.h"
#include "engine/core/scene.h"

namespace pk {

using engine::ObjectData;
using engine::reportStaleHandle;

namespace {
// The accessors returning a string reference fall back to this, as a temporary would be gone once
// the call returned.
const std::string kEmpty;

// Turns a handle into the object's data for one call, or null after reporting what was asked. The
// scene is checked with isLive before it is used, so a handle kept past its scene's end is caught
// before resolve runs on it. Callers supply their own default on null.
ObjectData* dataOf(const SceneObject& o, const char* what) {
  ObjectData* d = engine::Scene::isLive(o.scene()) ? o.scene()->resolve(o) : nullptr;
  if (!d) reportStaleHandle(what);
  return d;
}
}  // namespace

// Same test as dataOf without the report, so code can ask about a handle that may be stale.
bool SceneObject::valid() const { return engine::Scene::isLive(scene_) && scene_->resolve(*this); }

const std::string& SceneObject::name() const {
  auto* d = dataOf(*this, "name");
  return d ? d->name : kEmpty;
}
const std::string& SceneObject::tag() const {
  auto* d = dataOf(*this, "tag");
  return d ? d->tag : kEmpty;
}
int SceneObject::layer() const {
  auto* d = dataOf(*this, "layer");
  return d ? d->layer : 0;
}
void SceneObject::setLayer(int layer) {
  if (auto* d = dataOf(*this, "setLayer")) d->layer = std::clamp(layer, 0, 31);
}

void SceneObject::setActive(bool active) {
  // Here dataOf is only a guard: once it succeeds, scene_ is live and index_ can be handed to the
  // scene.
  if (dataOf(*this, "setActive")) scene_->setActive(index_, active);
}
bool SceneObject::activeSelf() const {
  auto* d = dataOf(*this, "activeSelf");
  return d && d->activeSelf;
}
bool SceneObject::activeInHierarchy() const {
  return dataOf(*this, "activeInHierarchy") && scene_->activeInHierarchy(index_);
}

SceneObject SceneObject::parent() const {
  auto* d = dataOf(*this, "parent");
  // A root object gives an empty handle, the same result as a stale one, but without a report.
  if (!d || d->parent == engine::kNoObject) return {};
  return scene_->handle(d->parent);
}
int SceneObject::childCount() const {
  auto* d = dataOf(*this, "childCount");
  return d ? int(d->children.size()) : 0;
}
SceneObject SceneObject::child(int i) const {
  auto* d = dataOf(*this, "child");
  // A bad index yields an empty handle quietly: with 3 children, 0 to 2 work and 3 does not.
  if (!d || i < 0 || size_t(i) >= d->children.size()) return {};
  return scene_->handle(d->children[size_t(i)]);
}
std::string SceneObject::path() const {
  return dataOf(*this, "path") ? scene_->pathOf(index_) : std::string();
}

Vec3 SceneObject::position() const {
  return dataOf(*this, "position") ? scene_->worldPosition(index_) : Vec3{};
}
void SceneObject::setPosition(Vec3 p) {
  if (dataOf(*this, "setPosition")) scene_->setWorldPosition(index_, p);
}
Quat SceneObject::rotation() const {
  return dataOf(*this, "rotation") ? scene_->worldRotation(index_) : Quat{};
}
void SceneObject::setRotation(Quat q) {
  if (dataOf(*this, "setRotation")) scene_->setWorldRotation(index_, q);
}
Vec3 SceneObject::localPosition() const {
  auto* d = dataOf(*this, "localPosition");
  return d ? d->localPosition : Vec3{};
}
void SceneObject::setLocalPosition(Vec3 p) {
  if (auto* d = dataOf(*this, "setLocalPosition")) {
    d->localPosition = p;
    // Each direct write to a local transform value in these methods also bumps the stamp; a new
    // setter that writes ObjectData must do so too.
    ++d->transformStamp;
  }
}
Quat SceneObject::localRotation() const {
  auto* d = dataOf(*this, "localRotation");
  return d ? d->localRotation : Quat{};
}
void SceneObject::setLocalRotation(Quat q) {
  if (auto* d = dataOf(*this, "setLocalRotation")) {
    d->localRotation = q.normalized();
    ++d->transformStamp;
  }
}
Vec3 SceneObject::localScale() const {
  auto* d = dataOf(*this, "localScale");
  return d ? d->localScale : Vec3{1, 1, 1};
}
void SceneObject::setLocalScale(Vec3 s) {
  if (auto* d = dataOf(*this, "setLocalScale")) {
    d->localScale = s;
    ++d->transformStamp;
  }
}
// These helpers go through the rotation accessors, so a stale handle is reported under their
// names, such as "rotation" for up.
Vec3 SceneObject::eulerAngles() const { return rotation().euler(); }
Vec3 SceneObject::localEulerAngles() const { return localRotation().euler(); }
void SceneObject::setEulerAngles(Vec3 deg) { setRotation(Quat::fromEuler(deg)); }
void SceneObject::setLocalEulerAngles(Vec3 deg) { setLocalRotation(Quat::fromEuler(deg)); }
Vec3 SceneObject::up() const { return rotation().rotate(Vec3::up()); }
Vec3 SceneObject::forward() const { return rotation().rotate(Vec3::forward()); }
Vec3 SceneObject::right() const { return rotation().rotate(Vec3::right()); }

// Self multiplies the turn on the right of the local rotation, so axis is read in the object's own
// frame; otherwise it goes on the left of the world rotation and axis is a world direction. For an
// object lying on its side, a turn about y follows its tilted y in Self and the upright y
// otherwise.
void SceneObject::rotate(Vec3 axis, float degrees, Space space) {
  auto* d = dataOf(*this, "rotate");
  if (!d) return;
  Quat r = Quat::angleAxis(degrees, axis);
  if (space == Space::Self) {
    // Normalizing each time stops rounding errors from building up over many small turns.
    d->localRotation = (d->localRotation * r).normalized();
    ++d->transformStamp;
  } else {
    scene_->setWorldRotation(index_, r * scene_->worldRotation(index_));
  }
}

AudioSource SceneObject::audioSource() const {
  auto* d = dataOf(*this, "audioSource");
  // A live object without the part gives an empty handle and no report. The handle returned keeps
  // the object, not the data, so it is resolved afresh on each use.
  return d && d->audioSource ? AudioSource(*this) : AudioSource();
}
RigidBody SceneObject::rigidBody() const {
  auto* d = dataOf(*this, "rigidBody");
  return d && d->rigidBody ? RigidBody(*this) : RigidBody();
}
Renderer SceneObject::renderer() const {
  auto* d = dataOf(*this, "renderer");
  return d && d->renderer ? Renderer(*this) : Renderer();
}
Image SceneObject::image() const {
  auto* d = dataOf(*this, "image");
  return d && d->image ? Image(*this) : Image();
}
Label SceneObject::label() const {
  auto* d = dataOf(*this, "label");
  return d && d->label ? Label(*this) : Label();
}
WheelCollider SceneObject::wheelCollider() const {
  auto* d = dataOf(*this, "wheelCollider");
  return d && d->wheelCollider ? WheelCollider(*this) : WheelCollider();
}

// ---- components ----

#define PK_COMPONENT(Handle, member)                                               \
  static auto* comp(const Handle& h, const char* what) {                          \
    ObjectData* d = dataOf(h.object(), what);                                      \
    return d && d->member ? &*d->member : nullptr;                                 \
  }                                                                                \
  bool Handle::valid() const {                                                     \
    ObjectData* d = engine::Scene::isLive(object_.scene()) ? object_.scene()->resolve(object_) : nullptr; \
    return d && d->member;                                                         \
  }

// Each use defines valid and a comp overload, chosen by handle type, through which the methods
// below reach their data. A stale object is reported and a missing part is not, yet both give
// null, so every caller must test the pointer.
PK_COMPONENT(AudioSource, audioSource)
PK_COMPONENT(RigidBody, rigidBody)
PK_COMPONENT(Renderer, renderer)
PK_COMPONENT(Image, image)
PK_COMPONENT(Label, label)
PK_COMPONENT(WheelCollider, wheelCollider)
#undef PK_COMPONENT

void AudioSource::playOneShot(const AudioClip& clip) {
  auto* a = comp(*this, "playOneShot");
  if (!a) return;
  a->played.push_back(clip.name);
  engine::AudioOut::play(clip.name, object_.position(), a->volume, a->spatial);
}

bool RigidBody::isKinematic() const {
  auto* b = comp(*this, "isKinematic");
  return b && b->kinematic;
}
void RigidBody::setKinematic(bool k) {
  if (auto* b = comp(*this, "setKinematic")) b->kinematic = k;
}
Vec3 RigidBody::velocity() const {
  auto* b = comp(*this, "velocity");
  return b ? b->velocity : Vec3{};
}
void RigidBody::setVelocity(Vec3 v) {
  if (auto* b = comp(*this, "setVelocity")) b->velocity = v;
}
float RigidBody::mass() const {
  auto* b = comp(*this, "mass");
  // Zero stands for no body here, so test valid() before dividing by the mass.
  return b ? b->mass : 0;
}

int Renderer::materialCount() const {
  auto* r = comp(*this, "materialCount");
  return r ? int(r->materials.size()) : 0;
}
Texture Renderer::mainTexture(int m) const {
  auto* r = comp(*this, "mainTexture");
  // An index outside 0 to materialCount() - 1 reads as a default value; the setters ignore it
  // likewise.
  if (!r || m < 0 || size_t(m) >= r->materials.size()) return {};
  return {r->materials[size_t(m)].texture};
}
void Renderer::setMainTexture(int m, const Texture& t) {
  auto* r = comp(*this, "setMainTexture");
  if (r && m >= 0 && size_t(m) < r->materials.size()) r->materials[size_t(m)].texture = t.name;
}
Color Renderer::color(int m) const {
  auto* r = comp(*this, "color");
  if (!r || m < 0 || size_t(m) >= r->materials.size()) return {};
  return r->materials[size_t(m)].color;
}
void Renderer::setColor(int m, Color c) {
  auto* r = comp(*this, "setColor");
  if (r && m >= 0 && size_t(m) < r->materials.size()) r->materials[size_t(m)].color = c;
}

float Image::fillAmount() const {
  auto* i = comp(*this, "fillAmount");
  return i ? i->fill : 0;
}
void Image::setFillAmount(float f) {
  // Held to 0..1: 1.2 is stored as 1 and -0.1 as 0.
  if (auto* i = comp(*this, "setFillAmount")) i->fill = std::clamp(f, 0.0f, 1.0f);
}
bool Image::enabled() const {
  auto* i = comp(*this, "enabled");
  return i && i->enabled;
}
void Image::setEnabled(bool e) {
  if (auto* i = comp(*this, "setEnabled")) i->enabled = e;
}

const std::string& Label::text() const {
  auto* l = comp(*this, "text");
  // The reference points into the label itself, so copy the text if it must outlast a setText or
  // the object.
  return l ? l->text : kEmpty;
}
void Label::setText(std::string t) {
  if (auto* l = comp(*this, "setText")) l->text = std::move(t);
}

float WheelCollider::rpm() const {
  auto* w = comp(*this, "rpm");
  return w ? w->rpm : 0;
}
float WheelCollider::steerAngle() const {
  auto* w = comp(*this, "steerAngle");
  return w ? w->steerAngle : 0;
}
float WheelCollider::radius() const {
  auto* w = comp(*this, "radius");
  return w ? w->radius : 0;
}
float WheelCollider::suspensionDistance() const {
  auto* w = comp(*this, "suspensionDistance");
  return w ? w->suspensionDistance : 0;
}
Vec3 WheelCollider::position() const {
  auto* w = comp(*this, "wheelPosition");
  if (!w) return {};
  // center is an offset in the object's frame, turned but not scaled here. At (10, 0, 0) with
  // center (1, 0, 2) and a half turn about y, the offset becomes (-1, 0, -2) and the wheel is at
  // (9, 0, -2).
  return object_.position() + object_.rotation().rotate(w->center);
}
Vec3 WheelCollider::up() const {
  return comp(*this, "wheelUp") ? object_.up() : Vec3::up();
}

}  // namespace pk

/*
 * Keeps the scene's vehicle cameras on the object tagged Player and fades named objects that cover
 * it. Loading a scene gathers cameras and fadeable objects; its start then snaps the cameras into
 * place, and later ticks ease them there. Both go through place(), which turns a rig into a wanted
 * pose, tests it with raycasts, moves the camera and finally updates the fades for one camera. The
 * car's box is measured once per car, and outline_ is scratch space that must be filled before a
 * view is scored.
 */
#include "engine/vehicle/vehicle_camera.h"

#include <algorithm>
#include <cmath>


namespace pk::engine::vehicle {

CameraRig cameraRig(const VehicleCameraData& data, const std::string& name) {
  // An explicit mode beats the camera's name; a name without a preset ends as chase, which is
  // CameraRig's own defaults.
  std::string mode = !data.mode.empty() ? data.mode
                     : name == "driveCam1" ? "top" : name == "driveCam2" ? "driver" : name == "driveCam3" ? "side" : "chase";
  CameraRig r;
  if (mode == "top") r = {CameraMode::Top, 3.0f, 15.0f, 0.0f, 0.5f, {}, 5, {}};
  else if (mode == "driver") r = {CameraMode::Driver, 0, 0, 1.1f, 10.0f, {-0.35f, 1.2f, 0.2f}, 0, {}};
  else if (mode == "side") r = {CameraMode::Side, 7.0f, 1.1f, 0.6f, 0.0f, {}, 4, {}};
  // NaN marks a value as unset, so a given 0 still overrides the preset: smooth 0 makes a chase
  // camera rigid.
  auto given = [](float v, float& out) {
    if (!std::isnan(v)) out = v;
  };
  given(data.distance, r.distance);
  given(data.height, r.height);
  given(data.lookHeight, r.lookHeight);
  given(data.lookAhead, r.lookAhead);
  given(data.smooth, r.smooth);
  if (!std::isnan(data.offset.x)) r.offset = data.offset;
  r.fade = data.fade;
  return r;
}

CameraPose cameraTarget(const CameraRig& rig, Vec3 car, Quat carRot, float side, float turn, float lift) {
  // Chase, top and side views turn with the car's heading only, not its pitch or roll.
  Vec3 f = carRot.rotate(Vec3::forward());
  Vec3 flat{f.x, 0, f.z};
  // A car pointing straight up or down has no heading left to normalise, so world forward stands
  // in.
  flat = flat.length() > 1e-4f ? flat.normalized() : Vec3::forward();
  Vec3 right = cross(Vec3::up(), flat);
  Vec3 look = car + Vec3::up() * rig.lookHeight + flat * rig.lookAhead;
  CameraPose p;
  switch (rig.mode) {
    case CameraMode::Chase:
    case CameraMode::Top:
      p.position = car - flat * rig.distance + Vec3::up() * (rig.height + lift);
      break;
    case CameraMode::Side: {
      // With distance 7 and side 1 the camera sits 7 m to the right and 2.45 m back. Multiplying
      // turn by side below mirrors the swing, so a positive turn goes towards the rear on either
      // side.
      Vec3 out = right * (rig.distance * side) - flat * (rig.distance * 0.35f);
      p.position = car + Quat::fromEuler({0, side * turn, 0}).rotate(out) + Vec3::up() * (rig.height + lift);
      break;
    }
    case CameraMode::Driver:
      // The eye takes the body's full rotation, pitch and roll included, and returns before the
      // look-at point is used.
      p.position = car + carRot.rotate(rig.offset);
      p.rotation = carRot;
      return p;
  }
  p.rotation = Quat::lookRotation(look - p.position, Vec3::up());
  return p;
}

CameraPose followTarget(const CameraPose& cur, const CameraPose& target, float smooth, float dt, float snap) {
  if (smooth <= 0 || distance(cur.position, target.position) > snap) return target;
  // Exponential easing covers the same share of the way however the time is cut into frames:
  // smooth 6 over 1/60 s moves about 9.5%. A dt of 0 leaves the camera where it is.
  float a = 1 - std::exp(-smooth * std::max(dt, 0.0f));
  CameraPose p;
  p.position = lerp(cur.position, target.position, a);
  // Normalised lerp on the short way round is plenty for a camera.
  Quat q = target.rotation;
  float d = cur.rotation.x * q.x + cur.rotation.y * q.y + cur.rotation.z * q.z + cur.rotation.w * q.w;
  // q and -q are the same rotation; without the flip the blend could take the long way round or
  // pass near zero length.
  if (d < 0) q = {-q.x, -q.y, -q.z, -q.w};
  p.rotation = Quat{cur.rotation.x + (q.x - cur.rotation.x) * a, cur.rotation.y + (q.y - cur.rotation.y) * a,
                    cur.rotation.z + (q.z - cur.rotation.z) * a, cur.rotation.w + (q.w - cur.rotation.w) * a}
                   .normalized();
  return p;
}

CarBox carBox(const Scene& scene, uint32_t car) {
  CarBox box;
  SolidBounds b = solidBounds(scene, car, true);
  // With no solid bounds the box keeps CarBox's default size.
  if (!b.empty()) box = {(b.lo + b.hi) * 0.5f, (b.hi - b.lo) * 0.5f};
  return box;
}

void outlinePoints(const CarBox& box, Vec3 at, Quat rot, std::vector<Vec3>& out) {
  out.clear();
  Vec3 h = box.half * 0.9f;
  // Each coordinate at -1, 0 or 1 with at least two of them at an end: 8 corners, 12 edge middles.
  for (int x = -1; x <= 1; ++x)
    for (int y = -1; y <= 1; ++y)
      for (int z = -1; z <= 1; ++z) {
        if ((x != 0) + (y != 0) + (z != 0) < 2) continue;
        out.push_back(at + rot.rotate(box.center + Vec3{h.x * float(x), h.y * float(y), h.z * float(z)}));
      }
}

void VehicleCameraSystem::sceneLoaded(Scene& scene) {
  scene_ = &scene;
  cams_.clear();
  fades_.clear();
  // Forces the box to be measured again, since a car in the new scene may reuse the old index and
  // generation.
  boxOf_ = kNoObject;
  std::vector<std::string> faded;
  for (uint32_t i : scene.hierarchyOrder()) {
    const ObjectData& d = scene.data(i);
    const VehicleCameraData* data = d.components.get<VehicleCameraData>();
    if (!data) continue;
    Cam c{i, d.generation, cameraRig(*data, d.name)};
    // The clamp keeps the tangent finite and positive; a 60 degree view gives 0.577.
    if (d.camera) c.tanHalfFov = std::tan(std::clamp(d.camera->fov, 10.0f, 150.0f) * 0.5f * kDegToRad);
    cams_.push_back(std::move(c));
    faded.insert(faded.end(), cams_.back().rig.fade.begin(), cams_.back().rig.fade.end());
  }
  if (faded.empty()) return;
  for (uint32_t i : scene.hierarchyOrder()) {
    const ObjectData& d = scene.data(i);
    if (!d.renderer || std::find(faded.begin(), faded.end(), d.name) == faded.end()) continue;
    Fade f{i, d.generation, {}, 1};
    // The opacity at load is kept because fade() multiplies it afresh each time; scaling the
    // current value would compound.
    for (const MaterialData& m : d.renderer->materials) f.alpha.push_back(m.color.a);
    fades_.push_back(std::move(f));
  }
}

void VehicleCameraSystem::sceneUnloading(Scene& scene) {
  if (scene_ != &scene) return;
  cams_.clear();
  fades_.clear();
  scene_ = nullptr;
}

void VehicleCameraSystem::sceneStarted(Scene& scene) {
  if (scene_ == &scene) place(scene, 0, true);
}

void VehicleCameraSystem::lateUpdate(Scene& scene, float dt) {
  if (scene_ == &scene) place(scene, dt, false);
}

float VehicleCameraSystem::seen(const Scene& scene, uint32_t car, const Cam& cam, const CameraPose& pose) const {
  const Physics* physics = scene.services() ? scene.services()->physics : nullptr;
  // Without physics nothing can be tested, so the view counts as fully seen and the camera keeps
  // its place.
  if (!physics || outline_.empty()) return 1;
  Quat toView = pose.rotation.inverse();
  float ty = cam.tanHalfFov * 0.95f, tx = ty * 4 / 3;
  int clear = 0;
  for (Vec3 p : outline_) {
    Vec3 v = toView.rotate(p - pose.position);
    if (v.z < 0.1f || std::fabs(v.x) > tx * v.z || std::fabs(v.y) > ty * v.z) continue;
    Vec3 span = p - pose.position;
    RaycastHit hit;
    // The ray stops at the outline point, so things beyond it don't count. A hit on the car or on
    // one of its descendants is found by climbing the parents, and leaves the point visible.
    bool open = !physics->raycast(pose.position, span, span.length(), &hit);
    // The car hiding its own far side is no obstacle.
    for (uint32_t o = hit.object ? hit.object.index() : kNoObject; !open && o != kNoObject; o = scene.data(o).parent)
      open = o == car;
    clear += open;
  }
  // Of the 20 outline points, 18 clear give 0.9, just enough for kEnoughSeen; 17 give 0.85 and
  // start a search.
  return float(clear) / float(outline_.size());
}

CameraPose VehicleCameraSystem::viewFrom(const Scene& scene, const Cam& c, uint32_t car, float side, float turn,
                                         float lift, float share) const {
  CameraPose p = cameraTarget(c.rig, scene.worldPosition(car), scene.worldRotation(car), side, turn, lift);
  const Physics* physics = scene.services() ? scene.services()->physics : nullptr;
  if (!physics) return p;
  // The line from inside the car out to the camera: a wall on it pulls the camera in front of
  // it, keeping the view's direction. The ray starts inside the car's body, which it passes.
  Vec3 from = scene.worldPosition(car) + Vec3::up() * 1.0f;
  Vec3 span = p.position - from;
  float len = span.length() * share;
  RaycastHit hit;
  // A wall 4 m out puts the camera at 3.7 m, and one very close leaves it at 0.3 m. As the share
  // is applied first, only the shortened line is tested.
  if (len > 0.5f && physics->raycast(from, span, len, &hit)) len = std::max(hit.distance - 0.3f, 0.3f);
  if (len >= span.length() - 1e-4f) return p;
  return {from + span.normalized() * len, Quat::lookRotation(p.rotation.rotate(Vec3::forward()))};
}

void VehicleCameraSystem::chooseView(const Scene& scene, Cam& c, uint32_t car) {
  c.sinceChosen = 0;
  c.share = 1;
  // The present choice is scored first at full distance, so a camera that sees enough stays put
  // and one pulled in earlier can move back out.
  float bestSeen = seen(scene, car, c, viewFrom(scene, c, car, c.side, c.turn, c.lift, 1));
  if (bestSeen >= kEnoughSeen) return;
  if (c.rig.mode == CameraMode::Side) {
    // Where the view is open: the other side, swung round towards the rear or the front
    // (out of a tight bay, towards the way in), then higher, over the cars alongside.
    float side = c.side, turn = c.turn, lift = c.lift;
    // The lambda lets one return leave all three loops. Side varies fastest, then turn, then lift,
    // so raised places are tried last.
    [&] {
      for (float l : {0.0f, 1.5f})
        for (float t : {0.0f, 45.0f, -45.0f, 70.0f})
          for (float s : {c.side, -c.side}) {
            if (s == c.side && t == c.turn && l == c.lift) continue;
            float v = seen(scene, car, c, viewFrom(scene, c, car, s, t, l, 1));
            // Another place takes the camera round the car: only for a clearly better view.
            if (v > bestSeen + 0.1f) bestSeen = v, side = s, turn = t, lift = l;
            if (bestSeen >= kEnoughSeen) return;
          }
    }();
    // Stored only after the search, because the loops compare against the camera's present choice.
    c.side = side, c.turn = turn, c.lift = lift;
    if (bestSeen >= kEnoughSeen) return;
  }
  // Still hidden: nearer along the same line, past what stands in between.
  for (float share : {0.8f, 0.6f, 0.45f, 0.3f}) {
    // Shares run from far to near. From a best of 0.5, a view of 0.54 is passed over and one of
    // 0.6 is taken.
    float v = seen(scene, car, c, viewFrom(scene, c, car, c.side, c.turn, c.lift, share));
    if (v > bestSeen + 0.05f) bestSeen = v, c.share = share;  // nearer only for a clearly better view
    if (bestSeen >= kEnoughSeen) break;
  }
}

void VehicleCameraSystem::place(Scene& scene, float dt, bool snap) {
  SceneObject car = scene.findWithTag("Player");
  // The generation is compared too, as a new object can take over an old index.
  if (car && (car.index() != boxOf_ || car.generation() != boxGeneration_)) {
    carBox_ = carBox(scene, car.index());
    boxOf_ = car.index();
    boxGeneration_ = car.generation();
  }
  const Cam* drawn = nullptr;
  for (Cam& c : cams_) {
    const ObjectData& d = scene.data(c.object);
    bool live = d.alive && d.generation == c.generation && scene.activeInHierarchy(c.object);
    if (!live || !car) {
      c.following = false;
      continue;
    }
    Vec3 carAt = scene.worldPosition(car.index());
    Quat carRot = scene.worldRotation(car.index());
    CameraPose target = cameraTarget(c.rig, carAt, carRot);
    // The driver's eye is fixed in the car, so it skips both the view search and the wall test.
    if (c.rig.mode != CameraMode::Driver) {
      if (snap || !c.following || ++c.sinceChosen >= kChooseEvery) {
        // seen() reads outline_, so it must match the car's pose of this tick before chooseView()
        // runs.
        outlinePoints(carBox_, carAt, carRot, outline_);
        chooseView(scene, c, car.index());
      }
      // Runs on each tick, so walls are respected between searches too.
      target = viewFrom(scene, c, car.index(), c.side, c.turn, c.lift, c.share);
    }
    CameraPose cur{scene.worldPosition(c.object), scene.worldRotation(c.object)};
    // Easing starts from the object's actual pose, so a newly chosen side is glided to unless it
    // lies beyond the snap distance.
    CameraPose next = snap || !c.following ? target : followTarget(cur, target, c.rig.smooth, dt);
    scene.setWorldPosition(c.object, next.position);
    scene.setWorldRotation(c.object, next.rotation);
    c.following = true;
    // The first live camera in hierarchy order decides what fades.
    if (!drawn) drawn = &c;
  }
  fade(scene, drawn, car ? car.index() : kNoObject, dt, snap);
}

void VehicleCameraSystem::fade(Scene& scene, const Cam* drawn, uint32_t car, float dt, bool snap) {
  if (fades_.empty()) return;
  // The car's outline as the drawn camera sees it: a box of directions (tangents).
  float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f}, nearest = 1e30f;
  Vec3 eye;
  Quat toView;
  bool inFront = drawn && car != kNoObject;
  if (inFront) {
    eye = scene.worldPosition(drawn->object);
    toView = scene.worldRotation(drawn->object).inverse();
    Vec3 at = scene.worldPosition(car);
    Quat rot = scene.worldRotation(car);
    // The bits of k pick the corner: 5 is +x, -y, +z. One corner less than 0.1 m ahead of the
    // camera ends the loop and turns off the covering test.
    for (int k = 0; k < 8 && inFront; ++k) {
      Vec3 corner = carBox_.center + Vec3{k & 1 ? carBox_.half.x : -carBox_.half.x, k & 2 ? carBox_.half.y : -carBox_.half.y,
                                          k & 4 ? carBox_.half.z : -carBox_.half.z};
      Vec3 v = toView.rotate(at + rot.rotate(corner) - eye);
      inFront = v.z > 0.1f;
      nearest = std::min(nearest, v.z);
      for (int a = 0; a < 2; ++a) {
        float t = (a ? v.y : v.x) / v.z;
        lo[a] = std::min(lo[a], t), hi[a] = std::max(hi[a], t);
      }
    }
  }
  for (Fade& f : fades_) {
    ObjectData& d = scene.data(f.object);
    if (!d.alive || d.generation != f.generation || !d.renderer || !scene.activeInHierarchy(f.object)) continue;
    // Full opacity is the default, so objects recover when the car is gone or the drawn camera
    // doesn't list them.
    float want = 1;
    if (inFront && std::find(drawn->rig.fade.begin(), drawn->rig.fade.end(), d.name) != drawn->rig.fade.end()) {
      Vec3 v = toView.rotate(scene.worldPosition(f.object) - eye);
      if (v.z > 0.1f && v.z < nearest + 2) {
        // How much of the object's disc lies over the car's outline: all of it fades it out.
        float size = 0.5f;
        // The largest dimension sets the disc: height 4 gives 2.4 m, which at 6 m depth is a
        // radius of 0.4 in tangents.
        for (const char* k : {"radius", "height", "x", "y", "z", "width", "length"})
          if (auto p = d.renderer->params.find(k); p != d.renderer->params.end()) size = std::max(size, p->second * 0.6f);
        float r = size / v.z, x = v.x / v.z, y = v.y / v.z;
        // Zero while the disc's centre lies inside the outline's rectangle, otherwise the distance
        // to its nearest edge or corner.
        float off = std::hypot(std::max({lo[0] - x, 0.0f, x - hi[0]}), std::max({lo[1] - y, 0.0f, y - hi[1]}));
        float t = std::clamp(off / r, 0.0f, 1.0f);
        // Smoothstep between the limits: centre inside gives 0.2, half a radius away 0.6, a full
        // radius or more 1.
        want = kFaded + (1 - kFaded) * t * t * (3 - 2 * t);
      }
    }
    f.shown = snap ? want : f.shown + (want - f.shown) * (1 - std::exp(-kFadeRate * std::max(dt, 0.0f)));
    // Both sizes are checked because the material list may have changed length since load.
    for (size_t m = 0; m < d.renderer->materials.size() && m < f.alpha.size(); ++m)
      d.renderer->materials[m].color.a = f.alpha[m] * f.shown;
  }
}

}  // namespace pk::engine::vehicle

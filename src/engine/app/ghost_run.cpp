/*
 * Keeps a timed list of car poses during a level, stores it when the run beats the stored one, and
 * replays the stored list on a copy of the car. Control follows the scene's life: loading clears
 * the old state and prepares the copies, starting finds the car and reads the stored track, and
 * late updates advance the time, move the copy and append poses until a panel ends the run. scene_
 * links these calls, and a call for another scene does nothing after loading. Tracks pass through
 * text both ways, and the reader checks ranges before a pose can reach the scene.
 */
#include "engine/app/ghost_run.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace pk::engine {

namespace {

using nlohmann::json;

constexpr double kMaxCoordinate = 1e5;  // metres: the levels lie within a few km of the origin

// The number after `prefix` in a name such as "lv37" or "car5", or 0.
int numberAfter(const std::string& name, const char* prefix) {
  // Takes one to three digits and nothing after them: "lv37" gives 37, while "lv", "lv1234" and
  // "lv3b" give 0. "lv0" gives 0 as well, so callers can read 0 as no match.
  size_t n = std::char_traits<char>::length(prefix);
  if (name.size() <= n || name.size() > n + 3 || name.compare(0, n, prefix) != 0) return 0;
  int v = 0;
  for (size_t i = n; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    v = v * 10 + (name[i] - '0');
  }
  return v;
}

// Everything that would let a ghost touch the game: it is only to be seen.
void strip(Scene& scene, uint32_t i) {
  ObjectData& d = scene.data(i);
  d.tag = "Untagged";
  d.layer = 2;
  d.rigidBody.reset();
  d.colliders.clear();
  d.wheelCollider.reset();
  d.audioSource.reset();
  d.camera.reset();
  d.light.reset();
  d.components.clear();
  d.behaviours.clear();
  // Bodies, colliders and scripts may sit on any descendant, so the whole subtree is stripped.
  // Renderers stay, for fade to change.
  for (uint32_t c : d.children) strip(scene, c);
}

void fade(Scene& scene, uint32_t i) {
  ObjectData& d = scene.data(i);
  if (d.renderer) {
    d.renderer->castShadows = false;
    // Half way to a pale blue and see-through: told apart from the player's car at a glance.
    for (MaterialData& m : d.renderer->materials) {
      // White (1, 1, 1) becomes (0.8, 0.92, 1) and black (0.3, 0.42, 0.5). The minimum leaves a
      // material that is already fainter than kOpacity as faint as it was.
      m.color = {m.color.r * 0.5f + 0.3f, m.color.g * 0.5f + 0.42f, m.color.b * 0.5f + 0.5f,
                 std::min(m.color.a, GhostRun::kOpacity)};
    }
  }
  for (uint32_t c : d.children) fade(scene, c);
}

}  // namespace

GhostTrack::Pose GhostTrack::at(double t) const {
  if (poses.empty()) return {};
  // At 30 poses a second, t = 0.05 gives k = 1.5, so the result lies half way between poses 1 and
  // 2. A negative time counts as 0.
  double k = std::max(0.0, t * kRate);
  size_t i = size_t(k);
  if (i + 1 >= poses.size()) return poses.back();
  float f = float(k - double(i));
  return {lerp(poses[i].position, poses[i + 1].position, f), nlerp(poses[i].rotation, poses[i + 1].rotation, f)};
}

std::string GhostTrack::format() const {
  // Time is rounded to the millisecond: 61.23456 is stored as 61.235, and later runs are compared
  // with that.
  json j = {{"ghost", 1}, {"level", level}, {"car", car}, {"seconds", std::round(seconds * 1e3) / 1e3}};
  json& ps = j["poses"] = json::array();
  // Millimetres and a hundred-thousandth of a rotation: finer than a pixel, a third of the text.
  auto r = [](double v, double per) { return std::round(v * per) / per; };
  for (const Pose& p : poses)
    ps.push_back({r(p.position.x, 1e3), r(p.position.y, 1e3), r(p.position.z, 1e3), r(p.rotation.x, 1e5),
                  r(p.rotation.y, 1e5), r(p.rotation.z, 1e5), r(p.rotation.w, 1e5)});
  return j.dump() + "\n";
}

std::optional<GhostTrack> GhostTrack::parse(const std::string& text, std::string* why) {
  auto fail = [&](const std::string& reason) -> std::optional<GhostTrack> {
    if (why) *why = reason;
    return std::nullopt;
  };
  // With exceptions turned off, malformed text comes back as a discarded value instead of
  // throwing.
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
  auto integer = [&](const char* key, int lo, int hi, int* out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return false;
    // The range is tested on 64 bits before narrowing, so 4294967297 is refused rather than
    // turning into 1.
    int64_t v = it->get<int64_t>();
    if (v < lo || v > hi) return false;
    *out = int(v);
    return true;
  };
  int version = 0;
  GhostTrack t;
  if (!integer("ghost", 1, 1, &version)) return fail("\"ghost\" is not 1");
  if (!integer("level", 1, 63, &t.level)) return fail("\"level\" is not a level number");
  if (!integer("car", 1, 9, &t.car)) return fail("\"car\" is not 1 to 9");
  auto seconds = j.find("seconds");
  if (seconds == j.end() || !seconds->is_number() || !(seconds->get<double>() > 0) ||
      seconds->get<double>() > double(kMaxPoses) / kRate)
    return fail("\"seconds\" is not a run's length");
  t.seconds = seconds->get<double>();
  auto poses = j.find("poses");
  if (poses == j.end() || !poses->is_array() || poses->empty() || poses->size() > kMaxPoses)
    return fail("\"poses\" is not a list of up to " + std::to_string(kMaxPoses) + " poses");
  t.poses.reserve(poses->size());
  for (const json& p : *poses) {
    if (!p.is_array() || p.size() != 7) return fail("a pose is not 7 numbers");
    double v[7];
    for (size_t k = 0; k < 7; ++k) {
      if (!p[k].is_number()) return fail("a pose is not 7 numbers");
      v[k] = p[k].get<double>();
      // Positions come first, then x, y, z, w of the rotation, in the order format writes them.
      // The extra 0.001 leaves room for rounding in a unit quaternion.
      if (!std::isfinite(v[k]) || std::abs(v[k]) > (k < 3 ? kMaxCoordinate : 1.001)) return fail("a pose out of range");
    }
    Quat q{float(v[3]), float(v[4]), float(v[5]), float(v[6])};
    // A quaternion near zero has no usable direction. Others are normalized, since rounding leaves
    // their length slightly off 1.
    if (q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w < 0.5f) return fail("a pose's rotation is not a rotation");
    t.poses.push_back({{float(v[0]), float(v[1]), float(v[2])}, q.normalized()});
  }
  return t;
}

void GhostRun::sceneLoaded(Scene& scene) {
  scene_ = &scene;
  // Object indices belong to one scene, so those of the previous scene must be dropped before
  // anything uses them.
  player_ = ghost_ = completePanel_ = failPanel_ = kNoObject;
  running_ = false;
  shown_.reset();
  if (SceneObject g = scene.find("ghosts", false)) {
    strip(scene, g.index());
    fade(scene, g.index());
  }
}

void GhostRun::sceneStarted(Scene& scene) {
  if (&scene != scene_) return;
  level_ = car_ = 0;
  for (uint32_t i : scene.hierarchyOrder()) {
    if (!scene.activeInHierarchy(i)) continue;
    const ObjectData& d = scene.data(i);
    if (!level_) level_ = numberAfter(d.name, "lv");
    // The copies under "ghosts" cannot be taken for the player: strip has removed their bodies and
    // changed their tags.
    if (player_ == kNoObject && d.tag == "Player" && d.rigidBody && numberAfter(d.name, "car")) {
      player_ = i;
      car_ = numberAfter(d.name, "car");
    }
  }
  SceneObject ghosts = scene.find("ghosts", false);
  if (!level_ || player_ == kNoObject || !ghosts) return;  // not a level being played
  if (SceneObject c = scene.find("completepanel", false)) completePanel_ = c.index();
  if (SceneObject f = scene.find("failPanel", false)) failPanel_ = f.index();
  // Set before the stored track is read, so the early returns below still leave this run being
  // recorded.
  running_ = true;
  time_ = 0;
  recording_ = {};
  recording_.level = level_;
  recording_.car = car_;

  if (folder.empty()) return;
  std::filesystem::path file = fileOf(level_);
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return;
  std::string why;
  // If the size cannot be read, file_size returns the largest value, so that case is refused too.
  if (!std::filesystem::is_regular_file(file, ec) || std::filesystem::file_size(file, ec) > GhostTrack::kMaxFileBytes) {
    why = "not a regular file of at most " + std::to_string(GhostTrack::kMaxFileBytes) + " bytes";
  } else {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    shown_ = GhostTrack::parse(text.str(), &why);
    if (shown_ && shown_->level != level_) shown_.reset(), why = "a ghost of another level";
  }
  if (!shown_) {
    Log::write("ghost: " + file.string() + " ignored: " + why);
    return;
  }
  // shown_ stays set with the ghost turned off, because lateUpdate still needs its time to judge
  // the new run.
  if (enabled && !enabled()) return;
  SceneObject g = scene.findRelative(ghosts.index(), "ghost" + std::to_string(shown_->car));
  if (!g) return;
  ghost_ = g.index();
  // The copy is placed at the start pose before it is activated, so it does not appear first where
  // the scene had it.
  GhostTrack::Pose p = shown_->at(0);
  scene.setWorldPosition(ghost_, p.position);
  scene.setWorldRotation(ghost_, p.rotation);
  scene.setActive(ghost_, true);
}

void GhostRun::sceneUnloading(Scene& scene) {
  if (&scene == scene_) scene_ = nullptr;
}

void GhostRun::lateUpdate(Scene& scene, float scaledDt) {
  if (&scene != scene_ || !running_) return;
  if (failPanel_ != kNoObject && scene.activeInHierarchy(failPanel_)) {
    running_ = false;
    return;
  }
  if (completePanel_ != kNoObject && scene.activeInHierarchy(completePanel_)) {
    running_ = false;
    recording_.seconds = time_;
    // A tie keeps the old file. With no valid stored track, any completed run is saved.
    if (!shown_ || time_ < shown_->seconds) save();
    return;
  }
  // Play time, as the best time counts it: a panel's frozen clock (0.01) does not run the ghost.
  if (scaledDt < 0.5f / 60) return;
  // A full-speed tick of 1/60 s passes the test above; scaled by 0.01 it does not. The loop below
  // keeps pose i at about i/30 s, as at() expects, and repeats the current pose if one step spans
  // several.
  time_ += double(scaledDt);
  if (ghost_ != kNoObject) {
    // ghost_ is set only after shown_ holds a track, so shown_ can be read here.
    GhostTrack::Pose p = shown_->at(time_);
    scene.setWorldPosition(ghost_, p.position);
    scene.setWorldRotation(ghost_, p.rotation);
  }
  // A pose for every 1/kRate s of play that has passed.
  while (recording_.poses.size() <= size_t(time_ * GhostTrack::kRate) && recording_.poses.size() < GhostTrack::kMaxPoses)
    recording_.poses.push_back({scene.worldPosition(player_), scene.worldRotation(player_)});
}

void GhostRun::save() {
  if (folder.empty() || recording_.poses.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::filesystem::path file = fileOf(recording_.level);
  // Written whole beside the old one, then moved over it: a kill leaves one or the other.
  std::filesystem::path tmp = file;
  // The process id keeps two running copies of the program from writing the same temporary file.
  tmp += ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << recording_.format();
    out.flush();
    // The flush comes first so that a failure on buffered data shows here, before the old track is
    // replaced.
    if (!out) {
      out.close();
      std::filesystem::remove(tmp, ec);
      Log::write("ghost: cannot write " + tmp.string());
      return;
    }
  }
  std::filesystem::rename(tmp, file, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    Log::write("ghost: cannot keep " + file.string());
  }
}

}  // namespace pk::engine

// Writes the frame-time peer's scene from the game's own level: drives the game headless
// along a route script to a level, then records every drawn object (mesh, materials, place)
// and, for a stretch of play, the camera and whatever moves. Godot is right-handed, so z is
// mirrored. Usage: peer_export ROUTE_SCRIPT OUT_DIR [SECONDS]
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/app/engine_components.h"
#include "engine/app/game_loop.h"
#include "engine/app/modules.h"
#include "engine/app/null_window.h"
#include "engine/app/script.h"
#include "engine/core/memory_store.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/render/textures.h"

using nlohmann::json;
using namespace pk;
using namespace pk::engine;

namespace {

json vec(Vec3 v) { return {v.x, v.y, -v.z}; }
// Mirroring z reverses turns about x and y and keeps those about z, hence the signs: a quarter
// turn about y, (0, 0.707, 0, 0.707), becomes (0, -0.707, 0, 0.707).
json quat(Quat q) { return {-q.x, -q.y, q.z, q.w}; }
json color(Color c) { return {c.r, c.g, c.b, c.a}; }

// Identifies a mesh by its name and parameters, so that objects built alike share one entry: "box"
// with a parameter w of 2 gives "box|w=2.000000".
std::string meshKey(const RendererData& r) {
  std::string k = r.mesh;
  for (auto& [n, v] : r.params) k += "|" + n + "=" + std::to_string(v);
  return k;
}

// Gives each part its own vertex arrays, with indices that start at 0. The arrays are flat: three
// numbers a vertex for pos and nrm, two for uv.
json meshJson(const MeshData& m) {
  json parts = json::array();
  for (const SubMesh& p : m.parts) {
    json pos = json::array(), nrm = json::array(), uv = json::array(), idx = json::array();
    std::map<uint32_t, int> remap;
    // Numbers a vertex the first time the part uses it and returns the same number afterwards, so
    // triangles 10 11 12 and 12 11 13 become 0 1 2 and 2 1 3.
    auto vid = [&](uint32_t i) {
      auto [it, fresh] = remap.emplace(i, int(remap.size()));
      if (fresh) {
        const MeshVertex& v = m.vertices[i];
        pos.insert(pos.end(), {v.position.x, v.position.y, -v.position.z});
        nrm.insert(nrm.end(), {v.normal.x, v.normal.y, -v.normal.z});
        uv.insert(uv.end(), {v.uv.x, v.uv.y});
      }
      return it->second;
    };
    // The bound leaves out an incomplete last triangle: a count of 7 gives two triangles.
    for (uint32_t t = p.first; t + 2 < p.first + p.count; t += 3) {
      // Wound so Godot's front face (its plane normal, (a - c) x (a - b)) agrees with the normals.
      uint32_t ia = m.indices[t], ib = m.indices[t + 1], ic = m.indices[t + 2];
      auto g = [&](uint32_t i) { Vec3 p = m.vertices[i].position; return Vec3{p.x, p.y, -p.z}; };
      auto gn = [&](uint32_t i) { Vec3 n = m.vertices[i].normal; return Vec3{n.x, n.y, -n.z}; };
      Vec3 plane = cross(g(ia) - g(ic), g(ia) - g(ib));
      // For mirrored corners a (0,0,0), b (1,0,0), c (0,1,0) the plane normal is (0,0,-1); with
      // vertex normals of (0,0,1) the dot product is -3, so b and c swap. Summing the three
      // normals lets the majority direction decide on a smooth surface.
      if (dot(plane, gn(ia) + gn(ib) + gn(ic)) < 0) std::swap(ib, ic);
      idx.insert(idx.end(), {vid(ia), vid(ib), vid(ic)});
    }
    parts.push_back({{"pos", pos}, {"nrm", nrm}, {"uv", uv}, {"idx", idx}});
  }
  return parts;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: peer_export ROUTE_SCRIPT OUT_DIR [SECONDS]\n");
    return 2;
  }
  std::string out = argv[2];
  double seconds = argc > 3 ? std::atof(argv[3]) : 20;
  MemoryStore store;
  Registry registry;
  registerGameBehaviours(registry);
  Engine engine(findAssetsDir(), registry, store);
  registerEngineComponents(engine.components());
  Modules modules = createModules(engine, registry, false);
  engine.loadNow(0);
  NullWindow window;
  RunParts adsOnly;  // the ads tick as in the game; nothing else is over it
  adsOnly.ads = modules.ads;
  GameLoop loop(engine, window, adsOnly);
  std::ifstream in(argv[1]);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<ScriptLine> lines;
  std::ostringstream sink;
  ScriptRunner runner(loop, sink);
  auto err = parseScript(text.str(), argv[1], &lines);
  // Runs only if the script parsed, so err holds the first failure of either step.
  if (!err) err = runner.run(lines, argv[1]);
  if (err) {
    std::fprintf(stderr, "%s\n", err->message().c_str());
    return 1;
  }
  Scene& scene = *engine.scene();
  auto cam = activeCamera(scene);
  if (!cam) {
    std::fprintf(stderr, "no camera in the scene\n");
    return 1;
  }
  // Taken once, before the recording moves the camera. Objects, tracks and camera frames all
  // subtract this same point, so they stay in step with each other.
  Vec3 origin = scene.worldPosition(*cam);  // near the origin: Godot works in float32
  json meshes = json::object(), objects = json::array();
  std::set<std::string> textures;
  std::vector<uint32_t> moving;
  std::vector<char> body(scene.size(), 0);
  for (uint32_t i : scene.hierarchyOrder()) {
    const ObjectData& d = scene.data(i);
    // A child inherits the mark from its parent, which needs hierarchyOrder to give parents first.
    // It is set before the skip below, so a moving body that draws nothing itself still marks its
    // drawn children.
    body[i] = char((d.rigidBody && !d.rigidBody->isStatic) || d.wheelCollider || (d.parent != kNoObject && body[d.parent]));
    if (!d.renderer || !d.renderer->enabled || !scene.activeInHierarchy(i)) continue;
    std::string key = meshKey(*d.renderer);
    // Each distinct mesh is built once; a name buildMesh does not know is exported as a plain box.
    if (!meshes.contains(key)) {
      auto m = buildMesh(d.renderer->mesh, d.renderer->params);
      if (!m) m = buildMesh("box", {});
      meshes[key] = meshJson(*m);
    }
    // The renderer's own materials for the parts a renderer leaves out (a parked car's tyres and
    // rims are parts 5 and 6 of its body).
    std::vector<MaterialData> all = d.renderer->materials;
    size_t parts = meshes[key].size();
    // Fills the list up to one material a part: with 5 materials and 7 parts, parts 5 and 6 are
    // added.
    for (size_t p = all.size(); p < parts; ++p) all.push_back(partMaterial(d.renderer->mesh, int(p)));
    json mats = json::array();
    for (const MaterialData& m : all) {
      auto tl = m.floats.find("tiling");
      mats.push_back({{"color", color(m.color)}, {"texture", m.texture}, {"unlit", m.shader == "unlit"},
                      {"gloss", SceneRenderer::glossOf(m)}, {"perPixel", SceneRenderer::perPixel(m)},
                      {"tiling", tl == m.floats.end() ? 1.0f : tl->second}});
      if (!m.texture.empty() && m.texture != "white") textures.insert(m.texture);
    }
    // Must come before the object is written, because its track is the last index of moving: the
    // third moving object gets track 2, and a still one gets -1.
    if (body[i]) moving.push_back(i);
    // Scale is written unchanged, since mirroring an axis does not alter the size along it.
    objects.push_back({{"mesh", key}, {"materials", mats}, {"shadows", d.renderer->castShadows},
                       {"pos", vec(scene.worldPosition(i) - origin)}, {"rot", quat(scene.worldRotation(i))},
                       {"scale", {scene.worldScale(i).x, scene.worldScale(i).y, scene.worldScale(i).z}},
                       {"track", body[i] ? int(moving.size()) - 1 : -1}});
  }
  // A stretch of play: the camera and every moving thing, 60 times a second.
  json camFrames = json::array(), tracks = json::array();
  // Tracks are indexed like moving, so the track number stored in an object finds its own list.
  for (size_t k = 0; k < moving.size(); ++k) tracks.push_back(json::array());
  // The default 20 seconds give 1200 frames; zero or text that is not a number gives none, and the
  // level is written without motion.
  int frames = int(seconds * 60);
  for (int f = 0; f < frames; ++f) {
    // The tick comes before the recording, so frame 0 is one step later than the places stored in
    // objects.
    loop.tick();
    // Each entry is a pair, position then rotation, the same shape as in the tracks below.
    camFrames.push_back({vec(scene.worldPosition(*cam) - origin), quat(scene.worldRotation(*cam))});
    for (size_t k = 0; k < moving.size(); ++k)
      tracks[k].push_back({vec(scene.worldPosition(moving[k]) - origin), quat(scene.worldRotation(moving[k]))});
  }
  SkyLook sky = readSky(scene);
  const CameraData& cd = *scene.data(*cam).camera;
  json doc = {{"meshes", meshes}, {"objects", objects}, {"tracks", tracks},
              {"camera", {{"fov", cd.fov}, {"near", cd.nearPlane}, {"far", cd.farPlane}, {"frames", camFrames}}},
              {"sun", {{"toward", vec(sky.towardSun)}, {"color", color(sky.sunColor)}, {"energy", sky.sunIntensity},
                       {"ambient", sky.ambient}}},
              {"sky", {{"top", color(sky.top)}, {"horizon", color(sky.horizon)}, {"bottom", color(sky.bottom)},
                       {"fogStart", sky.fogStart}, {"fogEnd", sky.fogEnd}}}};
  // The unnamed stream closes at the end of this statement, which flushes the file. OUT_DIR has to
  // exist already, as opening a stream creates no directories.
  std::ofstream(out + "/level.json") << doc.dump();
  for (const std::string& name : textures) {
    // A generated texture takes precedence over a PNG in the assets. A name found in neither place
    // is passed over, and a failed write is reported without stopping the rest.
    std::optional<Pixels> px = generateTexture(name);
    if (!px) px = loadPng(findAssetsDir() / "textures" / (name + ".png"), nullptr);
    std::string why;
    if (px && !writePng(out + "/" + name + ".png", *px, &why)) std::fprintf(stderr, "%s: %s\n", name.c_str(), why.c_str());
  }
  std::printf("%s: %zu objects, %zu meshes, %zu moving, %d frames\n", out.c_str(), objects.size(), meshes.size(),
              moving.size(), frames);
  // Called while the modules and the loop still exist: they are declared after engine, so they
  // would be destroyed before it.
  engine.shutdown();
  return 0;
}

// Opens the game window on a scene file, plays a few frames with two fingers on the
// driving controls, writes screenshots and checks what a player would see in them.
//   window_demo SCENE.json OUTDIR            the checks
//   window_demo SCENE.json OUTDIR --view [ASSETS]   just a look: OUTDIR/view.png
// Exit 0: all checks passed; 1: a check failed; 77: no display to open a window on.
#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/app/engine_components.h"
#include "engine/app/game_loop.h"
#include "engine/app/window.h"
#include "engine/core/engine.h"
#include "engine/core/memory_store.h"
#include "engine/render/textures.h"

using namespace pk;
using namespace pk::engine;

namespace {

int failures = 0;
void check(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
  if (!ok) ++failures;
}

GameLoop* loop = nullptr;
// One game tick, with as many drawn frames as it takes.
void frame(Window&, Engine&) { loop->tick(); }

void finger(Uint32 type, SDL_FingerID id, Vec2 p, const UiLayout& ui) {
  SDL_Event ev{};
  ev.type = type;
  ev.tfinger.touchId = 1;
  ev.tfinger.fingerId = id;
  ev.tfinger.x = p.x / ui.width();
  ev.tfinger.y = p.y / ui.height();
  ev.tfinger.pressure = 1;
  SDL_PushEvent(&ev);
}

Vec2 centerOf(Engine& e, const char* name) {
  Scene& s = *e.scene();
  SceneObject o = s.findPath(name);
  return e.ui().rectOf(s, o.index())->center();
}

// The colour at a point of a screenshot, as 0..1 components.
Color colorAt(const Pixels& p, Vec2 at) {
  uint32_t c = p.at(std::clamp(int(at.x), 0, p.width - 1), std::clamp(int(at.y), 0, p.height - 1));
  return {float(c >> 24) / 255, float((c >> 16) & 255) / 255, float((c >> 8) & 255) / 255, 1};
}

// Draws a yellow route through the bay, as a route helper would.
class DemoRoute final : public Behaviour {
 public:
  void onDrawGizmos(EditorDraw& d) override {
    d.setColor({1, 0.85f, 0.1f, 1});
    d.drawLine({0, 0.2f, 0}, {0, 0.2f, 9});
    d.drawWireSphere({0, 0.5f, 9}, 0.5f);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: window_demo SCENE.json OUTDIR\n");
    return 2;
  }
  std::string out = argv[2];
  bool view = argc > 3 && std::string(argv[3]) == "--view";
  MemoryStore store;
  Registry registry;
  registry.add<DemoRoute>("DemoRoute");
  Engine engine(view && argc > 4 ? std::filesystem::path(argv[4]) : findAssetsDir(), registry, store);
  registerEngineComponents(engine.components());
  std::string why;
  auto window = Window::open(engine, &why);
  if (!window) {
    std::printf("skipped: %s\n", why.c_str());
    return 77;
  }
  GameLoop gameLoop(engine, *window);
  loop = &gameLoop;
  auto doc = SceneLoader::parseFile(argv[1]);
  engine.loadDocument(doc, doc.value("name", std::string("WindowDemo")), 1);
  for (int i = 0; i < 5; ++i) frame(*window, engine);
  if (view) {
    for (int i = 0; i < 25; ++i) frame(*window, engine);
    check(window->screenshot(out + "/view.png", &why), "view " + why);
    return failures ? 1 : 0;
  }

  // Two fingers at once: one on the gas pedal, one turning the wheel clockwise.
  const UiLayout& ui = engine.ui();
  Vec2 gas = centerOf(engine, "gas"), wheel = centerOf(engine, "steeringImg");
  float r = ui.rectOf(*engine.scene(), engine.scene()->findPath("steeringImg").index())->w * 0.4f;
  finger(SDL_FINGERDOWN, 1, gas, ui);
  finger(SDL_FINGERDOWN, 2, {wheel.x, wheel.y - r}, ui);
  frame(*window, engine);
  for (int k = 1; k <= 6; ++k) {
    float a = -kPi / 2 + float(k) * 0.25f;  // a quarter turn and a half, clockwise on screen
    finger(SDL_FINGERMOTION, 2, {wheel.x + std::cos(a) * r, wheel.y + std::sin(a) * r}, ui);
    frame(*window, engine);
  }
  DriveInput held = engine.input().drive;
  check(held.throttle == 1, "the gas pedal gives full throttle while the wheel is held");
  check(held.steer > 0.1f, "turning the wheel clockwise steers right (" + std::to_string(held.steer) + ")");
  check(window->screenshot(out + "/driving.png", &why), "screenshot while driving " + why);

  // Let go of the wheel: it turns back; the pedal stays down.
  finger(SDL_FINGERUP, 2, wheel, ui);
  for (int i = 0; i < 90; ++i) frame(*window, engine);
  check(engine.input().drive.steer == 0 && engine.input().drive.throttle == 1,
        "the wheel returns when let go while the pedal stays held");
  finger(SDL_FINGERUP, 1, gas, ui);
  frame(*window, engine);
  check(engine.input().drive.throttle == 0, "lifting the pedal finger stops the throttle");

  // The meter: empty and full look different where the bar is.
  SceneObject meter = engine.scene()->findPath("parkImg");
  ScreenRect bar = *ui.rectOf(*engine.scene(), meter.index());
  Vec2 probe{bar.x + bar.w * 0.35f, bar.center().y};  // clear of the label in the middle
  meter.image().setFillAmount(0.2f);
  frame(*window, engine);
  check(window->screenshot(out + "/meter_low.png", &why), "screenshot with a low meter " + why);
  meter.image().setFillAmount(0.9f);
  frame(*window, engine);
  check(window->screenshot(out + "/meter_high.png", &why), "screenshot with a high meter " + why);

  auto low = loadPng(out + "/meter_low.png", &why), high = loadPng(out + "/meter_high.png", &why);
  check(low && high, "screenshots read back");
  if (low && high) {
    std::set<uint32_t> colours;
    for (int y = 0; y < high->height; y += 3)
      for (int x = 0; x < high->width; x += 3) colours.insert(high->at(x, y));
    check(colours.size() > 500, "the frame is a picture, not a blank (" + std::to_string(colours.size()) + " colours)");
    Color a = colorAt(*low, probe), b = colorAt(*high, probe);
    check(b.g > 0.6f && b.g > b.r + 0.2f, "the full part of the meter is green");
    check(a.g < 0.35f, "the empty part of the meter is dark");
    check(low->width == 1280 && low->height == 720, "the window is 1280x720");
  }

  // F3 shows the frame-time overlay; the picture changes where it sits.
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_F3;
  SDL_PushEvent(&key);
  for (int i = 0; i < 3; ++i) frame(*window, engine);
  check(window->screenshot(out + "/overlay.png", &why), "screenshot with the frame-time overlay " + why);
  SDL_PushEvent(&key);
  // F4 draws the helpers' route lines over the scene.
  key.key.keysym.sym = SDLK_F4;
  SDL_PushEvent(&key);
  for (int i = 0; i < 3; ++i) frame(*window, engine);
  check(window->screenshot(out + "/routes.png", &why), "screenshot with route lines " + why);
  SDL_PushEvent(&key);

  // Minimised, the game does not advance; restored, it picks up without a jump.
  {
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.event = SDL_WINDOWEVENT_MINIMIZED;
    SDL_PushEvent(&ev);
    loop->frame();
    bool wasMinimized = window->minimized();
    int64_t before = loop->ticks();
    SDL_Delay(300);
    ev.window.event = SDL_WINDOWEVENT_RESTORED;
    SDL_PushEvent(&ev);
    loop->frame();
    check(wasMinimized && !window->minimized(), "minimising and restoring the window is followed");
    check(loop->ticks() - before <= 1, "the time away is not owed to the game");
  }

  // A smaller, portrait-ish window: the UI follows the drawable size.
  if (SDL_Window* sdl = SDL_GL_GetCurrentWindow()) {
    SDL_SetWindowSize(sdl, 800, 600);
    for (int i = 0; i < 5; ++i) frame(*window, engine);
    check(window->screenshot(out + "/resized.png", &why), "screenshot after resizing " + why);
    auto small = loadPng(out + "/resized.png", &why);
    check(small && small->width == 800 && small->height == 600, "the frame follows the window's new size");
    ScreenRect g = *engine.ui().rectOf(*engine.scene(), engine.scene()->findPath("gas").index());
    check(g.x + g.w <= 800 && g.y + g.h <= 600 && g.x > 400, "the pedals stay at the bottom right");
  }
  return failures ? 1 : 0;
}

// The game window on SDL2 and OpenGL: events become input and taps, frames become pixels.
#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <deque>
#include <set>

#include "backends/imgui_impl_opengl3.h"
#include "backends/imgui_impl_sdl.h"
#include "engine/ads/house_ad_service.h"
#include "engine/app/window.h"
#include "engine/audio/mixer.h"
#include "engine/audio/sound_system.h"
#include "engine/core/audio.h"
#include "engine/core/log.h"
#include "engine/render/debug_lines.h"
#include "engine/render/gl.h"
#include "engine/render/renderer.h"
#include "engine/render/textures.h"
#include "engine/ui/controls.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/painter.h"

namespace pk::engine {

namespace {

class SdlWindow;

// Follows scene loads for one window. The engine outlives the window and calls its systems
// until it is destroyed, so each watch lives as long as the process and goes quiet when its
// window closes.
class SceneWatch final : public System {
 public:
  void sceneLoaded(Scene& scene) override {
    if (!live) return;
    sounds.sceneLoaded(scene);
    ++loads;
  }
  SoundSystem sounds;
  long loads = 0;
  bool live = true;
};

SceneWatch& newSceneWatch(Engine& engine) {
  static std::deque<SceneWatch> watches;
  SceneWatch& w = watches.emplace_back();
  engine.addSystem(&w);
  return w;
}

using Seconds = std::chrono::duration<double>;
double now() { return Seconds(std::chrono::steady_clock::now().time_since_epoch()).count(); }

class SdlWindow final : public Window {
 public:
  SdlWindow(Engine& engine, SDL_Window* win, SDL_GLContext gl)
      : engine_(engine), win_(win), gl_(gl), renderer_(std::make_unique<SceneRenderer>(engine.loader().assetsDir())) {}

  ~SdlWindow() override {
    if (watch_) watch_->live = false;
    AudioOut::setBackend(nullptr);
    audio_.reset();
    for (auto& [_, pad] : pads_) SDL_GameControllerClose(pad);
    if (imgui_) {
      ImGui_ImplOpenGL3_Shutdown();
      ImGui_ImplSDL2_Shutdown();
      ImGui::DestroyContext();
    }
    renderer_.reset();  // its GL objects go while the context is still current
    SDL_GL_DeleteContext(gl_);
    SDL_DestroyWindow(win_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
  }

  bool init(std::string* error) {
    if (!renderer_->init(error)) return false;
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    imgui_ = true;
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    std::string why;
    if (!painter_.loadFonts(&why)) Log::write("ui: " + why + "; using the built-in font");
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForOpenGL(win_, gl_);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    audio_ = MixerAudio::open(&why);
    if (audio_) AudioOut::setBackend(audio_.get());
    else Log::write(why + "; the game is silent");
    watch_ = &newSceneWatch(engine_);
    last_ = now();
    return true;
  }

  bool pump() override {
    double t0 = now();
    frameDelta_ = float(std::clamp(t0 - last_, 0.0, 0.25));
    last_ = t0;
    SDL_GL_GetDrawableSize(win_, &drawW_, &drawH_);
    int winW = 1, winH = 1;
    SDL_GetWindowSize(win_, &winW, &winH);
    float sx = float(drawW_) / float(std::max(winW, 1)), sy = float(drawH_) / float(std::max(winH, 1));
    engine_.ui().setScreen(float(drawW_), float(drawH_));
    Scene* scene = engine_.scene();
    followScene(scene);

    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (imgui_) ImGui_ImplSDL2_ProcessEvent(&e);
      switch (e.type) {
        case SDL_QUIT:
          return false;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) return false;
          if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN) setMinimized(true);
          if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
              e.window.event == SDL_WINDOWEVENT_MAXIMIZED || e.window.event == SDL_WINDOWEVENT_EXPOSED)
            setMinimized(false);
          break;
        case SDL_KEYDOWN:
          if (e.key.repeat) break;
          if (e.key.keysym.sym == SDLK_F11) {
            bool full = SDL_GetWindowFlags(win_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
            SDL_SetWindowFullscreen(win_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
          } else if (e.key.keysym.sym == SDLK_F3) {
            overlay_ = !overlay_;
          } else if (e.key.keysym.sym == SDLK_F4) {
            gizmos_ = !gizmos_;
          }
          break;
        case SDL_MOUSEBUTTONDOWN:
          if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            pointerDown(scene, -1, {float(e.button.x) * sx, float(e.button.y) * sy});
          break;
        case SDL_MOUSEMOTION:
          if (e.motion.which != SDL_TOUCH_MOUSEID && (e.motion.state & SDL_BUTTON_LMASK))
            pointerMove(scene, -1, {float(e.motion.x) * sx, float(e.motion.y) * sy});
          break;
        case SDL_MOUSEBUTTONUP:
          if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            pointerUp(scene, -1, {float(e.button.x) * sx, float(e.button.y) * sy});
          break;
        case SDL_FINGERDOWN:
          pointerDown(scene, fingerId(e), {e.tfinger.x * float(drawW_), e.tfinger.y * float(drawH_)});
          break;
        case SDL_FINGERMOTION:
          pointerMove(scene, fingerId(e), {e.tfinger.x * float(drawW_), e.tfinger.y * float(drawH_)});
          break;
        case SDL_FINGERUP:
          pointerUp(scene, fingerId(e), {e.tfinger.x * float(drawW_), e.tfinger.y * float(drawH_)});
          break;
        case SDL_CONTROLLERDEVICEADDED:
          if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which))
            pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
          break;
        case SDL_CONTROLLERDEVICEREMOVED:
          if (auto it = pads_.find(e.cdevice.which); it != pads_.end()) {
            SDL_GameControllerClose(it->second);
            pads_.erase(it);
          }
          break;
        default:
          break;
      }
    }
    if (scene) readControls(*scene);
    pumpMs_ = (now() - t0) * 1000;
    pumpEnd_ = now();
    return true;
  }

  bool minimized() const override { return minimized_; }
  float frameDelta() override { return frameDelta_; }

  void render() override {
    if (minimized_) {
      SDL_Delay(16);  // no vsync to wait on while hidden
      return;
    }
    double t0 = now();
    gameMs_ = (t0 - pumpEnd_) * 1000;
    updateEngineSound();
    drawFrame(frameDelta_);
    double t1 = now();
    SDL_GL_SwapWindow(win_);
    double t2 = now();
    drawMs_ = (t1 - t0) * 1000;
    swapMs_ = (t2 - t1) * 1000;
    history_.push_back(float(frameDelta_ * 1000));
    if (history_.size() > 180) history_.pop_front();
  }

  bool screenshot(const std::string& path, std::string* error) override {
    drawFrame(0);
    Pixels px{drawW_, drawH_, std::vector<uint8_t>(size_t(drawW_) * drawH_ * 4)};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, drawW_, drawH_, GL_RGBA, GL_UNSIGNED_BYTE, px.rgba.data());
    // GL rows run bottom to top; PNG rows top to bottom.
    size_t row = size_t(drawW_) * 4;
    for (int y = 0; y < drawH_ / 2; ++y)
      std::swap_ranges(px.rgba.begin() + long(y * row), px.rgba.begin() + long((y + 1) * row),
                       px.rgba.begin() + long((drawH_ - 1 - y) * row));
    for (size_t i = 3; i < px.rgba.size(); i += 4) px.rgba[i] = 255;
    return writePng(path, px, error);
  }

 private:
  static int64_t fingerId(const SDL_Event& e) { return int64_t(e.tfinger.fingerId) & 0x7fffffffffffffff; }

  void setMinimized(bool m) {
    if (m == minimized_) return;
    minimized_ = m;
    if (audio_) audio_->pauseAll(m);
    // Coming back does not count the time away as a frame.
    last_ = now();
    if (!m) frameDelta_ = 1.0f / 60;
  }

  // A new scene: every pointer, press and wheel of the old one is gone.
  void followScene(Scene* scene) {
    long loads = watch_ ? watch_->loads : 0;
    if (scene == scene_ && loads == loads_) return;
    scene_ = scene;
    loads_ = loads;
    touch_.reset();
    taps_.reset();
    tapOwners_.clear();
    adPointers_.clear();
  }

  void pointerDown(Scene* scene, int64_t id, Vec2 p) {
    if (!scene) return;
    // A full-screen ad takes every finger; it gets the tap when the finger lifts.
    if (HouseAdService* ads = HouseAdService::current(); ads && ads->coversScreen()) {
      adPointers_.insert(id);
      return;
    }
    if (touch_.pointerDown(*scene, engine_.ui(), id, p)) return;
    taps_.down(*scene, engine_.ui(), id, p);
    tapOwners_.insert(id);
  }
  void pointerMove(Scene* scene, int64_t id, Vec2 p) {
    if (!scene) return;
    if (touch_.owns(id)) touch_.pointerMove(*scene, engine_.ui(), id, p);
    else if (tapOwners_.count(id)) taps_.move(*scene, engine_.ui(), id, p);
  }
  void pointerUp(Scene* scene, int64_t id, Vec2 p) {
    HouseAdService* ads = HouseAdService::current();
    float w = engine_.ui().width(), h = engine_.ui().height();
    if (adPointers_.erase(id)) {
      if (ads) ads->handleTap(p, w, h);
      return;
    }
    if (touch_.owns(id)) {
      touch_.pointerUp(id);
      return;
    }
    if (!scene || !tapOwners_.erase(id)) return;
    if (auto tap = taps_.up(*scene, engine_.ui(), id, p)) {
      if (ads && ads->handleTap(*tap, w, h)) return;  // the ads over the game go first
      engine_.tap(*tap);
    }
  }

  void readControls(Scene& scene) {
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    KeyboardDrive kb;
    kb.up = keys[SDL_SCANCODE_UP] || keys[SDL_SCANCODE_W];
    kb.down = keys[SDL_SCANCODE_DOWN] || keys[SDL_SCANCODE_S];
    kb.left = keys[SDL_SCANCODE_LEFT] || keys[SDL_SCANCODE_A];
    kb.right = keys[SDL_SCANCODE_RIGHT] || keys[SDL_SCANCODE_D];
    kb.handbrake = keys[SDL_SCANCODE_SPACE];
    bool back = keys[SDL_SCANCODE_ESCAPE] || keys[SDL_SCANCODE_AC_BACK];
    DriveInput pad;
    for (auto& [_, gc] : pads_) {
      GamepadDrive g;
      g.leftX = SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_LEFTX) / 32767.0f;
      g.rightTrigger = SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) / 32767.0f;
      g.leftTrigger = SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_TRIGGERLEFT) / 32767.0f;
      g.handbrake = SDL_GameControllerGetButton(gc, SDL_CONTROLLER_BUTTON_A);
      back = back || SDL_GameControllerGetButton(gc, SDL_CONTROLLER_BUTTON_BACK);
      pad = combineDrive({pad, driveFromGamepad(g)});
    }
    // An open full-screen ad takes the back key while it is held.
    if (back)
      if (HouseAdService* ads = HouseAdService::current(); ads && ads->handleBack()) back = false;
    // Only our own changes go to the input, so a script's back and drive stand.
    if (back || backHeld_) engine_.input().setBack(back);
    backHeld_ = back;

    touch_.update(scene, frameDelta_);
    DriveInput keysPad = combineDrive({driveFromKeyboard(kb), pad});
    DriveInput all = combineDrive({keysPad, touch_.drive()});
    bool ours = !isIdle(all);
    if (ours || driving_) engine_.input().drive = all;
    driving_ = ours;
    // The wheel on screen shows the steering whoever steers.
    if (!touch_.active() && engine_.input().drive.steer != 0) touch_.showSteer(scene, engine_.input().drive.steer);
  }

  void updateEngineSound() {
    if (!audio_) return;
    float gain = 0, pitch = 1;
    if (Scene* sc = engine_.scene()) {
      SceneObject car = engine_.findWithTag("Player");
      if (const ObjectData* d = sc->resolve(car)) {
        EngineTone tone;
        if (d->rigidBody && !d->rigidBody->kinematic && readEngineTone(*d, &tone)) {
          float speed = d->rigidBody->velocity.length();
          pitch = tone.pitch(speed);
          gain = engine_.clock().timeScale() >= 0.5f ? tone.volume : 0.0f;
        }
        audio_->setListener(car.position());
      }
    }
    audio_->setEngine(pitch, gain);
  }

  void drawFrame(float dt) {
    SDL_GL_GetDrawableSize(win_, &drawW_, &drawH_);
    engine_.ui().setScreen(float(drawW_), float(drawH_));
    Scene* scene = engine_.scene();
    glViewport(0, 0, drawW_, drawH_);
    if (scene) {
      LineRecorder rec;
      if (gizmos_)
        scene->forEachBehaviour([&](uint32_t, BehaviourSlot& slot) {
          if (slot.enabled && slot.behaviour) slot.behaviour->onDrawGizmos(rec);
        });
      renderer_->render(*scene, drawW_, drawH_, rec.lines, dt);
    } else {
      glClearColor(0.05f, 0.06f, 0.08f, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    double u0 = now();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    // Everything is laid out in drawable pixels.
    io.DisplaySize = {float(drawW_), float(drawH_)};
    io.DisplayFramebufferScale = {1, 1};
    io.DeltaTime = std::max(io.DeltaTime, 1e-4f);
    ImGui::NewFrame();
    if (scene) {
      std::map<uint32_t, float> turn;
      if (auto w = touch_.wheelObject()) turn[*w] = touch_.wheelAngle();
      UiDrawList list = buildUiDrawList(*scene, engine_.ui(), turn);
      if (HouseAdService* ads = HouseAdService::current()) appendAds(list, ads->drawList(float(drawW_), float(drawH_)));
      appendNotice(list, engine_.app().notice, float(drawW_), float(drawH_));
      painter_.paint(list, ImGui::GetBackgroundDrawList(), [&](const std::string& n) { return renderer_->texture(n); });
    }
    if (overlay_) drawOverlay();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    uiMs_ = (now() - u0) * 1000;
  }

  static void appendAds(UiDrawList& list, const std::vector<AdQuad>& quads) {
    for (const AdQuad& q : quads) {
      UiItem item;
      if (!q.text.empty()) {
        item.kind = UiItem::Text;
        item.text = {q.rect, q.text, q.textSize, q.color, 0};
      } else {
        item.kind = UiItem::Poly;
        const ScreenRect& r = q.rect;
        item.poly.points = {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
        if (!q.texture.empty()) item.poly.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        item.poly.color = q.color;
        item.poly.texture = q.texture;
      }
      list.push_back(std::move(item));
    }
  }

  void drawOverlay() {
    const RenderStats& s = renderer_->stats();
    ImGui::SetNextWindowPos({10, 10}, ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(0.6f);
    ImGui::Begin("frame", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoInputs |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
    float avg = 0;
    for (float f : history_) avg += f;
    avg = history_.empty() ? 0 : avg / float(history_.size());
    ImGui::Text("frame %.2f ms (%.0f fps)", double(avg), avg > 0 ? 1000.0 / double(avg) : 0.0);
    ImGui::Text("input %.2f  game %.2f  shadow %.2f  scene %.2f  ui %.2f  present %.2f ms", pumpMs_, gameMs_,
                s.shadowMs, s.sceneMs, uiMs_, swapMs_);
    ImGui::Text("%d draws, %d triangles, %dx%d", s.drawCalls, s.triangles, drawW_, drawH_);
    std::vector<float> h(history_.begin(), history_.end());
    if (!h.empty()) ImGui::PlotLines("##ft", h.data(), int(h.size()), 0, nullptr, 0, 50, {360, 60});
    ImGui::End();
  }

  Engine& engine_;
  SDL_Window* win_;
  SDL_GLContext gl_;
  std::unique_ptr<SceneRenderer> renderer_;
  UiPainter painter_;
  std::unique_ptr<MixerAudio> audio_;
  SceneWatch* watch_ = nullptr;
  bool imgui_ = false;
  std::map<SDL_JoystickID, SDL_GameController*> pads_;
  TouchControls touch_;
  TapRouter taps_;
  std::set<int64_t> tapOwners_, adPointers_;
  Scene* scene_ = nullptr;
  long loads_ = -1;
  bool minimized_ = false, overlay_ = false, gizmos_ = false, backHeld_ = false, driving_ = false;
  int drawW_ = 1280, drawH_ = 720;
  double last_ = 0, pumpEnd_ = 0;
  float frameDelta_ = 1.0f / 60;
  double pumpMs_ = 0, gameMs_ = 0, drawMs_ = 0, swapMs_ = 0, uiMs_ = 0;
  std::deque<float> history_;
};

}  // namespace

std::unique_ptr<Window> Window::open(Engine& engine, std::string* error) {
  auto fail = [&](std::string why) -> std::unique_ptr<Window> {
    if (error) *error = std::move(why);
    return nullptr;
  };
#ifdef __linux__
  // Probing for a display that is not there makes the libraries print their own errors.
  if (!SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY") && !SDL_getenv("SDL_VIDEODRIVER"))
    return fail("no display (set DISPLAY or WAYLAND_DISPLAY); run it under xvfb-run or use --headless");
#endif
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");  // the phone's back key arrives as SDLK_AC_BACK
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    return fail(std::string("no display (") + SDL_GetError() + "); run it under xvfb-run or use --headless");
  // Without a display SDL falls back to drivers that show nothing; a player would see no
  // window at all, so those count as no display unless asked for by name.
  std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") && !SDL_getenv("SDL_VIDEODRIVER")) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return fail("no display (set DISPLAY or WAYLAND_DISPLAY); run it under xvfb-run or use --headless");
  }
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  SDL_Window* win = nullptr;
  SDL_GLContext gl = nullptr;
  std::string why;
  // Smooth edges where a GPU offers them; software GL draws plain, which is several times faster.
  for (int samples : {4, 0}) {
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    win = SDL_CreateWindow("Parking", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720, flags);
    if (!win) {
      why = SDL_GetError();
      continue;
    }
    gl = SDL_GL_CreateContext(win);
    if (!gl) {
      why = std::string("no OpenGL 3.3 context: ") + SDL_GetError();
      SDL_DestroyWindow(win);
      win = nullptr;
      continue;
    }
    std::string gpu = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    bool software = gpu.find("llvmpipe") != std::string::npos || gpu.find("softpipe") != std::string::npos ||
                    gpu.find("swrast") != std::string::npos;
    if (!samples || !software) break;
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(win);
    gl = nullptr;
    win = nullptr;
  }
  if (!win || !gl) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return fail("cannot open the game window (" + why + ")");
  }
  SDL_GL_MakeCurrent(win, gl);
  if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  auto w = std::make_unique<SdlWindow>(engine, win, gl);
  if (!w->init(&why)) return fail("cannot draw: " + why);
  return w;
}

}  // namespace pk::engine

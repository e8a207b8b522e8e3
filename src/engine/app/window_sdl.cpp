// The game window on SDL2 and OpenGL: events become input and taps, frames become pixels.
#include <SDL.h>
#include <imgui.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <set>
#include <vector>

#include "backends/imgui_impl_opengl3.h"
#include "backends/imgui_impl_sdl.h"
#include "engine/ads/house_ad_service.h"
#include "engine/app/frame_signature.h"
#include "engine/app/free_memory.h"
#include "engine/app/fullscreen.h"
#include "engine/app/icon.h"
#include "engine/app/pad_prime.h"
#ifdef __EMSCRIPTEN__
#include "engine/app/page_probe.h"
#endif
#include "engine/app/ui_solid_fill.h"
#include "engine/app/window.h"
#include "engine/audio/mixer.h"
#include "engine/audio/sound_director.h"
#include "engine/core/audio.h"
#include "engine/core/log.h"
#include "engine/core/menu_focus.h"
#include "engine/render/debug_lines.h"
#include "engine/render/gl.h"
#include "engine/render/render_scale.h"
#include "engine/render/renderer.h"
#include "engine/render/textures.h"
#include "engine/ui/controls.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/painter.h"

namespace pk::engine {

namespace {

// Prepares each started scene's drawing (meshes, textures, baked shadows) in the loading wait.
// The engine keeps calling its systems after a window closes, so each watch lives as long as
// the process and goes quiet with its window.
class StartWatch final : public System {
 public:
  void sceneStarted(Scene& scene) override {
    if (*live && started) started(scene);
  }
  std::shared_ptr<bool> live;
  std::function<void(Scene&)> started;
};

StartWatch& newStartWatch(Engine& engine) {
  static std::deque<StartWatch> watches;
  StartWatch& w = watches.emplace_back();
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
    *alive_ = false;
    writeFrameLog();
    AudioOut::setBackend(nullptr);
    SoundDirector::setOutput(nullptr);
    audio_.reset();
    for (auto& [_, pad] : pads_) SDL_GameControllerClose(pad);
    if (imgui_) {
      ImGui_ImplOpenGL3_Shutdown();
      ImGui_ImplSDL2_Shutdown();
      ImGui::DestroyContext();
    }
    solidFill_.release();
    renderer_.reset();  // its GL objects go while the context is still current
    SDL_GL_DeleteContext(gl_);
    SDL_DestroyWindow(win_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);  // sound stays up: see Window::open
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
    painter_.setSolidFill(&UiSolidFill::use, &solidFill_);
    if (!painter_.loadFonts(&why)) Log::write("ui: " + why + "; using the built-in font");
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForOpenGL(win_, gl_);
    ImGui_ImplOpenGL3_Init(kGlslVersion);
    // Once the font texture is in GL, the atlas's own pixels and the font files' bytes (about
    // 13 MB) are not needed again.
    ImGui_ImplOpenGL3_CreateDeviceObjects();
    io.Fonts->ClearTexData();
    io.Fonts->ClearInputData();
    audio_ = MixerAudio::open(&why);
    if (audio_) {
      AudioOut::setBackend(audio_.get());
      SoundDirector::setOutput(&audio_->mix());
    } else {
      Log::write(why + "; the game is silent");
    }
    // The player's settings apply the moment they change.
    engine_.preferences().onChange([this, live = alive_](const PlayerSettings& p) {
      if (!*live) return;
      float master = p.muted ? 0 : p.volume;
      if (audio_) audio_->setVolumes(master * p.musicVolume, master * p.effectsVolume);
      overlay_ = p.frameOverlay;
    });
    // Meshes, textures and baked shadows are made in the loading wait, not in the first frame.
    StartWatch& watch = newStartWatch(engine_);
    watch.live = alive_;
    watch.started = [this](Scene& scene) {
      SDL_GL_GetDrawableSize(win_, &drawW_, &drawH_);
      renderer_->prepare(scene, drawW_, drawH_, renderScale().scale());
      releaseFreeMemory();
    };
    if (const char* v = SDL_getenv("PARKING_RENDER_SCALE"); v && !renderScale().readEnvironment(v))
      Log::write(std::string("PARKING_RENDER_SCALE=") + v + " is not a number in (0, 1]; the 3D scale adapts");
    if (const char* v = SDL_getenv("PARKING_ANTIALIAS"); v && std::string(v) == "0") renderer_->setAntiAlias(false);
    // Benchmarks time the frames themselves, not the wait for the display.
    if (const char* v = SDL_getenv("PARKING_UNPACED"); v && std::string(v) == "1") paced_ = false;
    // The floor benchmark: every other frame drawn in the plainest way, timed in the same run.
    if (const char* v = SDL_getenv("PARKING_FLOOR"); v && std::string(v) == "alternate") floorEvery_ = 2;
    // Benchmarks time frames of a view that may stand still.
    if (const char* v = SDL_getenv("PARKING_REST"); v && std::string(v) == "0") rests_ = false;
    if (const char* v = SDL_getenv("PARKING_FRAME_LOG"); v && *v) {
      frameLogPath_ = v;
      frameLog_.reserve(1 << 16);
    }
    lastDraw_ = lastPresent_ = now();
    return true;
  }

  bool pump(std::vector<InputEvent>& out) override {
    double t0 = now();
#ifdef __EMSCRIPTEN__
    // The page rests the game while its tab is hidden or it asks to turn the phone sideways.
    setMinimized(EM_ASM_INT({ return Module.parkingResting && Module.parkingResting() ? 1 : 0; }) != 0);
#endif
    SDL_GL_GetDrawableSize(win_, &drawW_, &drawH_);
    int winW = 1, winH = 1;
    SDL_GetWindowSize(win_, &winW, &winH);
    float sx = float(drawW_) / float(std::max(winW, 1)), sy = float(drawH_) / float(std::max(winH, 1));
    if (drawW_ != sentW_ || drawH_ != sentH_) {
      InputEvent e;
      e.kind = InputEvent::Kind::Screen;
      e.at = {float(drawW_), float(drawH_)};
      out.push_back(e);
      sentW_ = drawW_;
      sentH_ = drawH_;
    }
    auto pointer = [&](InputEvent::Kind kind, int64_t id, Vec2 p) {
      InputEvent e;
      e.kind = kind;
      e.id = id;
      e.at = p;
      out.push_back(e);
    };
    using K = InputEvent::Kind;

    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (imgui_) ImGui_ImplSDL2_ProcessEvent(&e);
      switch (e.type) {
        case SDL_QUIT:
          return false;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) return false;
#ifndef __EMSCRIPTEN__  // a page says when it rests (above)
          if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN) setMinimized(true);
          if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
              e.window.event == SDL_WINDOWEVENT_MAXIMIZED || e.window.event == SDL_WINDOWEVENT_EXPOSED) {
            setMinimized(false);
            shown_.reset();  // what was on screen may be gone
          }
#endif
          break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
          bool down = e.type == SDL_KEYDOWN;
          auto key = keyOf(e.key.keysym.scancode);
          // A held arrow walks on through a menu; any other key held acts once.
          bool arrow = key && (*key == Key::Up || *key == Key::Down || *key == Key::Left || *key == Key::Right);
          if (e.key.repeat && !(down && arrow)) break;
          SDL_Keycode sym = e.key.keysym.sym;
          if (down && sym == SDLK_F11) {
            fullscreen_.toggle();
          } else if (down && sym == SDLK_F3) {
            PlayerSettings p = engine_.preferences().get();
            p.frameOverlay = !p.frameOverlay;
            engine_.preferences().set(p);
          } else if (down && sym == SDLK_F4) {
            gizmos_ = !gizmos_;
          } else if (down && sym == SDLK_F9) {
            bugReport_ = true;
          } else if (key) {
            InputEvent k;
            k.kind = down ? K::KeyDown : K::KeyUp;
            k.code = int32_t(*key);
            out.push_back(k);
          }
          break;
        }
        case SDL_MOUSEBUTTONDOWN:
          if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            pointer(K::PointerDown, -1, {float(e.button.x) * sx, float(e.button.y) * sy});
          break;
        case SDL_MOUSEMOTION:
          if (e.motion.which != SDL_TOUCH_MOUSEID && (e.motion.state & SDL_BUTTON_LMASK))
            pointer(K::PointerMove, -1, {float(e.motion.x) * sx, float(e.motion.y) * sy});
          break;
        case SDL_MOUSEBUTTONUP:
          if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            pointer(K::PointerUp, -1, {float(e.button.x) * sx, float(e.button.y) * sy});
          break;
        case SDL_FINGERDOWN:
          pointer(K::PointerDown, fingerId(e), {e.tfinger.x * float(drawW_), e.tfinger.y * float(drawH_)});
          break;
        case SDL_FINGERMOTION:
          pointer(K::PointerMove, fingerId(e), {e.tfinger.x * float(drawW_), e.tfinger.y * float(drawH_)});
          break;
        case SDL_FINGERUP:
          pointer(K::PointerUp, fingerId(e), {e.tfinger.x * float(drawW_), e.tfinger.y * float(drawH_)});
          break;
        case SDL_CONTROLLERDEVICEADDED:
          if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
            SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
            pads_[id] = pad;
            primePad(pad, id, out);
          }
          break;
        case SDL_CONTROLLERDEVICEREMOVED:
          if (auto it = pads_.find(e.cdevice.which); it != pads_.end()) {
            SDL_GameControllerClose(it->second);
            pads_.erase(it);
            InputEvent r;
            r.kind = K::PadRemoved;
            r.device = e.cdevice.which;
            out.push_back(r);
          }
          break;
        case SDL_CONTROLLERAXISMOTION:
          if (auto axis = padAxisOf(e.caxis.axis)) {
            InputEvent a;
            a.kind = K::PadAxis;
            a.device = e.caxis.which;
            a.code = int32_t(*axis);
            a.value = std::clamp(float(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
            out.push_back(a);
          }
          break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
          if (auto button = buttonOf(e.cbutton.button)) {
            InputEvent b;
            b.kind = e.type == SDL_CONTROLLERBUTTONDOWN ? K::PadButtonDown : K::PadButtonUp;
            b.device = e.cbutton.which;
            b.code = int32_t(*button);
            out.push_back(b);
          }
          break;
        default:
          break;
      }
    }
    pumpMs_ = (now() - t0) * 1000;
    pumpEnd_ = now();
    return true;
  }

  double now() const override { return pk::engine::now(); }
  void toggleFullscreen() override { fullscreen_.toggle(); }
  bool bugReportRequested() override { return std::exchange(bugReport_, false); }
  bool shows() const override { return true; }
  void setPaced(bool paced) override { paced_ = paced; }

  bool minimized() const override { return minimized_; }

  void render(const FrameView& view) override {
    view_ = view;
    if (minimized_) {
#ifndef __EMSCRIPTEN__
      SDL_Delay(16);  // no vsync to wait on while hidden (a browser simply calls again later)
#endif
      return;
    }
    double t0 = now();
    float frameDelta = float(t0 - lastDraw_);
    gameMs_ = (t0 - pumpEnd_) * 1000;
    updateListener();
    buildUi();
    unseenSeconds_ += view.gameSeconds;
    if (rest(view)) return;
    lastWake_ = t0;
    bool floor = floorEvery_ && presented_ % floorEvery_ == 1;
    renderer_->setFloor(floor);
    drawFrame(std::exchange(unseenSeconds_, 0.0f));
    renderer_->setFloor(false);
    double t1 = now();
    SDL_GL_SwapWindow(win_);
    double t2 = now();
    ++presented_;
    if (!frameLogPath_.empty() && frameLog_.size() < frameLog_.capacity()) {
      const RenderStats& s = renderer_->stats();
      frameLog_.push_back({t2, floor, s.scale, s.drawCalls, s.triangles});
    }
    // Where the swap does not wait for the display (no vsync, a virtual display), wait here:
    // frames beyond the display's rate only burn a core.
    double gap = 1.0 / refreshRate() - 0.0008;
    if (paced_ && t2 - lastPresent_ < gap) SDL_Delay(Uint32((gap - (t2 - lastPresent_)) * 1000));
    lastPresent_ = now();
    lastDraw_ = t0;
    drawMs_ = (t1 - t0) * 1000;
    swapMs_ = (t2 - t1) * 1000;
#ifdef __EMSCRIPTEN__
    PageProbe::drawn(renderer_->stats().scale);
#endif
    // The first frame after a rest says nothing of the drawing's cost.
    if (std::exchange(rested_, false)) return;
    renderScale().update(frameDelta * 1000);
    history_[historyNext_] = frameDelta * 1000;
    historyNext_ = (historyNext_ + 1) % history_.size();
    historyCount_ = std::min(historyCount_ + 1, history_.size());
  }

  bool screenshot(const std::string& path, std::string* error) override {
    buildUi();
    drawFrame(0);
    shown_.reset();  // the back buffer now holds this frame, not the one on screen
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
    if (m) pauseLevel();
  }

  // A level left in the background is paused there, so coming back does not crash the car.
  void pauseLevel() {
    Scene* scene = engine_.scene();
    if (!scene) return;
    for (uint32_t i : MenuFocus::reachable(*scene, engine_.ui())) {
      const std::string& b = scene->data(i).button->binding;
      if (b.size() > 6 && b.compare(b.size() - 6, 6, ".pause") == 0) {
        scene->press(i);
        return;
      }
    }
  }

  static std::optional<Key> keyOf(SDL_Scancode c) {
    switch (c) {
      case SDL_SCANCODE_UP: case SDL_SCANCODE_W: return Key::Up;
      case SDL_SCANCODE_DOWN: case SDL_SCANCODE_S: return Key::Down;
      case SDL_SCANCODE_LEFT: case SDL_SCANCODE_A: return Key::Left;
      case SDL_SCANCODE_RIGHT: case SDL_SCANCODE_D: return Key::Right;
      case SDL_SCANCODE_SPACE: return Key::Handbrake;
      case SDL_SCANCODE_ESCAPE: case SDL_SCANCODE_AC_BACK: return Key::Back;
      case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return Key::Enter;
      case SDL_SCANCODE_P: return Key::Pause;
      case SDL_SCANCODE_TAB: return Key::Tab;
      default: return std::nullopt;
    }
  }
  static std::optional<PadButton> buttonOf(Uint8 b) {
    switch (b) {
      case SDL_CONTROLLER_BUTTON_A: return PadButton::A;
      case SDL_CONTROLLER_BUTTON_B: return PadButton::B;
      case SDL_CONTROLLER_BUTTON_BACK: return PadButton::Back;
      case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
      case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::DpadUp;
      case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::DpadDown;
      case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::DpadLeft;
      case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::DpadRight;
      default: return std::nullopt;
    }
  }

  double refreshRate() const {
    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(win_, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
    return 60;
  }

  // Spatial clips fade with their distance from the player's car.
  void updateListener() {
    if (!audio_ || !engine_.scene()) return;
    if (SceneObject car = engine_.findWithTag("Player"); car.valid()) audio_->setListener(car.position());
  }

  // The UI of the frame about to be drawn, into list_.
  void buildUi() {
    SDL_GL_GetDrawableSize(win_, &drawW_, &drawH_);
    engine_.ui().setScreen(float(drawW_), float(drawH_));
    Scene* scene = engine_.scene();
    if (!scene) {
      list_.clear();
      return;
    }
    // Kept between frames (the list's items keep their storage): a steady UI allocates nothing.
    if (turn_.size() != (view_.wheel ? 1u : 0u) || (view_.wheel && !turn_.count(*view_.wheel))) turn_.clear();
    if (view_.wheel) turn_[*view_.wheel] = view_.wheelAngle;
    // The crash replay takes the whole screen; the fail panel shows when it ends.
    if (view_.replayingCrash) list_.clear();
    else buildUiDrawList(*scene, engine_.ui(), turn_, list_);
    if (!view_.replayingCrash) {
      if (view_.steerButtons)
        if (auto w = TouchControls::findWheel(*scene))
          if (auto r = engine_.ui().rectOf(*scene, *w)) drawSteerButtons(list_, *w, *r, view_.steerHeld);
      if (auto f = engine_.focus().shown(*scene, engine_.ui()))
        if (auto r = engine_.ui().rectOf(*scene, *f)) drawFocusFrame(list_, *r, std::max(3.0f, 8 * engine_.ui().scale()));
    }
    // The replay is the one thing on screen: its banners wait until the panel shows.
    if (HouseAdService* ads = HouseAdService::current())
      appendAds(list_, ads->drawList(float(drawW_), float(drawH_), !view_.replayingCrash));
    appendNotice(list_, engine_.app().notice, float(drawW_), float(drawH_));
  }

  // A frame that would show what is on screen already, with nothing animating, is not drawn:
  // the window waits for input or the next tick instead (a menu at rest costs next to nothing).
  bool rest(const FrameView& view) {
    FrameSignature& sig = signature_;
    sig.reset();
    bool animating = overlay_ || gizmos_ || floorEvery_ || !rests_;
    if (Scene* scene = engine_.scene()) sig.addScene(*scene, unseenSeconds_, &animating);
    sig.addUi(list_);
    sig.add(drawW_);
    sig.add(drawH_);
    sig.add(view.replayingCrash);
    if (view.mark) sig.add(*view.mark);
    if (animating || sig.value() != shown_) {
      shown_ = animating ? std::nullopt : std::optional<uint64_t>(sig.value());
      return false;
    }
    rested_ = true;
#ifndef __EMSCRIPTEN__
    // The browser calls again at its next animation frame; here, sleep until an event comes
    // or the next tick is due.
    double wake = lastWake_ + 1.0 / refreshRate() - 0.0008, t = now();
    if (wake > t) {
      SDL_WaitEventTimeout(nullptr, int((wake - t) * 1000) + 1);
      // The wait leaves SDL's end-of-poll marker queued, which would end the next poll before
      // any event pushed after it (a test's, another thread's).
      SDL_FlushEvent(SDL_POLLSENTINEL);
    }
    lastWake_ = now();
#endif
    return true;
  }

  void writeFrameLog() {
    if (frameLogPath_.empty()) return;
    FILE* f = std::fopen(frameLogPath_.c_str(), "w");
    if (!f) return;
    std::fprintf(f, "# swap_end_s floor scale draws triangles\n");
    for (const FrameRecord& r : frameLog_)
      std::fprintf(f, "%.6f %d %.3f %d %d\n", r.at, r.floor ? 1 : 0, double(r.scale), r.draws, r.triangles);
    std::fclose(f);
  }

  void drawFrame(float dt) {
    Scene* scene = engine_.scene();
    glViewport(0, 0, drawW_, drawH_);
    if (scene) {
      LineRecorder rec;
      if (gizmos_)
        scene->forEachBehaviour([&](uint32_t, BehaviourSlot& slot) {
          if (slot.enabled && slot.behaviour) slot.behaviour->onDrawGizmos(rec);
        });
      if (view_.mark) {
        // The point of contact: a red star inside two rings.
        Vec3 c = *view_.mark;
        rec.setColor({1, 0.15f, 0.1f, 1});
        rec.drawWireSphere(c, 0.45f);
        rec.drawWireSphere(c, 0.9f);
        for (Vec3 d : {Vec3{1.4f, 0, 0}, Vec3{0, 1.4f, 0}, Vec3{0, 0, 1.4f}}) rec.drawLine(c - d, c + d);
      }
      renderer_->render(*scene, drawW_, drawH_, rec.lines, dt, renderScale().scale());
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
    if (scene) painter_.paint(list_, ImGui::GetBackgroundDrawList(), textureOf_);
    if (view_.replayingCrash) drawReplayCaption();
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

  void drawReplayCaption() {
    const char* text = "The crash, slowed down - tap to skip";
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    float size = std::max(22.0f, float(drawH_) * 0.035f);
    ImVec2 extent = ImGui::GetFont()->CalcTextSizeA(size, FLT_MAX, 0, text);
    ImVec2 at{(float(drawW_) - extent.x) / 2, float(drawH_) * 0.03f};
    dl->AddRectFilled({at.x - 14, at.y - 8}, {at.x + extent.x + 14, at.y + extent.y + 8}, IM_COL32(0, 0, 0, 170), 8);
    dl->AddText(ImGui::GetFont(), size, at, IM_COL32(255, 235, 120, 255), text);
  }

  void drawOverlay() {
    const RenderStats& s = renderer_->stats();
    ImGui::SetNextWindowPos({10, 10}, ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(0.6f);
    ImGui::Begin("frame", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoInputs |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
    float avg = 0;
    for (size_t i = 0; i < historyCount_; ++i) avg += history_[i];
    avg = historyCount_ ? avg / float(historyCount_) : 0;
    ImGui::Text("frame %.2f ms (%.0f fps)", double(avg), avg > 0 ? 1000.0 / double(avg) : 0.0);
    ImGui::Text("input %.2f  game %.2f  shadow %.2f  scene %.2f  ui %.2f  present %.2f ms", pumpMs_, gameMs_,
                s.shadowMs, s.sceneMs, uiMs_, swapMs_);
    ImGui::Text("%d draws, %d triangles, %dx%d, 3D at %.0f%%%s", s.drawCalls, s.triangles, drawW_, drawH_,
                double(s.scale * 100), renderScale().fixed() ? " (fixed)" : "");
    // Oldest first: once the ring is full, its oldest sample is the next to be written.
    int oldest = historyCount_ == history_.size() ? int(historyNext_) : 0;
    if (historyCount_) ImGui::PlotLines("##ft", history_.data(), int(historyCount_), oldest, nullptr, 0, 50, {360, 60});
    ImGui::End();
  }

  Engine& engine_;
  SDL_Window* win_;
  SDL_GLContext gl_;
  std::unique_ptr<SceneRenderer> renderer_;
  UiPainter painter_;
  UiSolidFill solidFill_;
  UiDrawList list_;
  std::map<uint32_t, float> turn_;
  std::function<unsigned(const std::string&)> textureOf_ = [this](const std::string& n) { return renderer_->texture(n); };
  std::unique_ptr<MixerAudio> audio_;
  bool imgui_ = false;
  std::map<SDL_JoystickID, SDL_GameController*> pads_;
  FrameView view_;
  bool paced_ = true, minimized_ = false, overlay_ = false, gizmos_ = false, bugReport_ = false;
  int drawW_ = 1280, drawH_ = 720, sentW_ = 0, sentH_ = 0;
  double pumpEnd_ = 0, lastDraw_ = 0, lastPresent_ = 0;
  double pumpMs_ = 0, gameMs_ = 0, drawMs_ = 0, swapMs_ = 0, uiMs_ = 0;
  FrameSignature signature_;
  std::optional<uint64_t> shown_;  // the signature of the frame on screen, when it may rest
  bool rested_ = false, rests_ = true;
  float unseenSeconds_ = 0;  // game time since the last drawn frame: what the wheels turn by
  double lastWake_ = 0;
  int floorEvery_ = 0;
  int64_t presented_ = 0;
  struct FrameRecord {
    double at;
    bool floor;
    float scale;
    int draws, triangles;
  };
  std::string frameLogPath_;
  std::vector<FrameRecord> frameLog_;  // reserved up front: logging allocates nothing per frame
  std::array<float, 180> history_{};  // the last frames' times, ms: a ring, so a frame allocates nothing
  size_t historyNext_ = 0, historyCount_ = 0;
  Fullscreen fullscreen_{win_};
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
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
  // Sound stays up until the process ends. Shutting SDL's ALSA backend down waits for its device
  // watcher, which first reads ALSA's whole configuration once more (1.7 s on a desktop with the
  // PulseAudio plugins): a SIGTERM would take that long to close the window.
  static const bool soundKept = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  (void)soundKept;
#ifdef __EMSCRIPTEN__
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);  // WebGL 2
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#endif
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);  // the ground's cast shadows mark their pixels
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  SDL_Window* win = nullptr;
  SDL_GLContext gl = nullptr;
  std::string why;
  // Smooth edges where a GPU offers them; software GL draws plain, which is several times faster.
#ifdef __EMSCRIPTEN__
  std::vector<int> sampleCounts = {4, 0};
  const bool plainFirst = false;
  // A canvas keeps the first context made on it, and a browser names its WebGL, not the GPU:
  // a scratch canvas's unmasked renderer tells software drawing before the game's is made.
  if (EM_ASM_INT({
        var g = document.createElement("canvas").getContext("webgl2");
        var e = g && g.getExtension("WEBGL_debug_renderer_info");
        return e && /SwiftShader|llvmpipe|softpipe/.test(g.getParameter(e.UNMASKED_RENDERER_WEBGL)) ? 1 : 0;
      }))
    sampleCounts = {0};
#else
  // Plain first: software GL is where start-up time is short, and a GPU reopens quickly (and
  // falls back to plain again if it offers no multisampling).
  std::vector<int> sampleCounts = {0, 4, 0};
  const bool plainFirst = true;
#endif
  for (size_t t = 0; t < sampleCounts.size(); ++t) {
    int samples = sampleCounts[t];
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
    if (plainFirst ? (t > 0 || software) : (!samples || !software)) break;
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(win);
    gl = nullptr;
    win = nullptr;
  }
  if (!win || !gl) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return fail("cannot open the game window (" + why + ")");
  }
  std::vector<uint8_t> icon = drawIcon(64);
  if (SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.data(), 64, 64, 32, 64 * 4, SDL_PIXELFORMAT_RGBA32)) {
    SDL_SetWindowIcon(win, surface);  // SDL copies the pixels
    SDL_FreeSurface(surface);
  }
#ifndef __EMSCRIPTEN__
  // The smallest phone's landscape: below it the buttons would be too small to hit.
  SDL_SetWindowMinimumSize(win, 640, 360);
#endif
  SDL_GL_MakeCurrent(win, gl);
  if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  auto w = std::make_unique<SdlWindow>(engine, win, gl);
  if (!w->init(&why)) return fail("cannot draw: " + why);
  return w;
}

}  // namespace pk::engine

// The window on SDL2, on the desktop and in the browser: OS events become the game's input,
// frames reach the display at its pace.
#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <utility>

#include "backends/imgui_impl_sdl.h"
#include "engine/os/backend.h"
#include "engine/os/browser.h"
#include "engine/os/fullscreen.h"
#include "engine/os/pad_prime.h"
#include "engine/render/gl.h"

namespace pk::engine {

namespace {

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::optional<Key> keyOf(SDL_Scancode c) {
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

// By the key's meaning, not its place: F-keys stay where they are printed.
std::optional<Key> functionKeyOf(SDL_Keycode k) {
  switch (k) {
    case SDLK_F3: return Key::FrameTimes;
    case SDLK_F4: return Key::Helpers;
    case SDLK_F9: return Key::BugReport;
    case SDLK_F11: return Key::Fullscreen;
    default: return std::nullopt;
  }
}

std::optional<PadButton> buttonOf(Uint8 b) {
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

int64_t fingerId(const SDL_Event& e) { return int64_t(e.tfinger.fingerId) & 0x7fffffffffffffff; }

class SdlBackend final : public Backend {
 public:
  SdlBackend(SDL_Window* win, SDL_GLContext gl) : win_(win), gl_(gl) {
    // Dear ImGui's platform side lives with the window; the presenter makes its drawing side.
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui_ImplSDL2_InitForOpenGL(win_, gl_);
    lastPresent_ = steadySeconds();
  }

  ~SdlBackend() override {
    for (auto& [_, pad] : pads_) SDL_GameControllerClose(pad);
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    SDL_GL_DeleteContext(gl_);
    SDL_DestroyWindow(win_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);  // sound stays up: see open()
  }

  bool pump(std::vector<InputEvent>& out) override {
#ifdef __EMSCRIPTEN__
    // The page rests the game while its tab is hidden or it asks to turn the phone sideways.
    minimized_ = browserResting();
#endif
    PixelSize d = drawable();
    int winW = 1, winH = 1;
    SDL_GetWindowSize(win_, &winW, &winH);
    float sx = float(d.w) / float(std::max(winW, 1)), sy = float(d.h) / float(std::max(winH, 1));
    if (d.w != sent_.w || d.h != sent_.h) {
      InputEvent e;
      e.kind = InputEvent::Kind::Screen;
      e.at = {float(d.w), float(d.h)};
      out.push_back(e);
      sent_ = d;
    }
    auto pointer = [&](InputEvent::Kind kind, int64_t id, Vec2 p) {
      InputEvent e;
      e.kind = kind;
      e.id = id;
      e.at = p;
      out.push_back(e);
    };
    auto finger = [&](const SDL_Event& e) { return Vec2{e.tfinger.x * float(d.w), e.tfinger.y * float(d.h)}; };
    using K = InputEvent::Kind;

    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      ImGui_ImplSDL2_ProcessEvent(&e);
      switch (e.type) {
        case SDL_QUIT:
          return false;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) return false;
#ifndef __EMSCRIPTEN__  // a page says when it rests (above)
          if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN) minimized_ = true;
          if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
              e.window.event == SDL_WINDOWEVENT_MAXIMIZED || e.window.event == SDL_WINDOWEVENT_EXPOSED) {
            minimized_ = false;
            exposed_ = true;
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
          if (!key) key = functionKeyOf(e.key.keysym.sym);
          if (key) {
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
        case SDL_FINGERDOWN: pointer(K::PointerDown, fingerId(e), finger(e)); break;
        case SDL_FINGERMOTION: pointer(K::PointerMove, fingerId(e), finger(e)); break;
        case SDL_FINGERUP: pointer(K::PointerUp, fingerId(e), finger(e)); break;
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
    return true;
  }

  bool minimized() const override { return minimized_; }
  double now() const override { return steadySeconds(); }
  PixelSize drawable() const override {
    PixelSize d;
    SDL_GL_GetDrawableSize(win_, &d.w, &d.h);
    return d;
  }
  void newUiFrame() override { ImGui_ImplSDL2_NewFrame(); }
  void setPaced(bool paced) override { paced_ = paced; }
  void toggleFullscreen() override { fullscreen_.toggle(); }

  void present() override {
#ifdef __EMSCRIPTEN__
    browserCallAgainEachFrame();  // drawing again: at the browser's frames
#endif
    SDL_GL_SwapWindow(win_);
    // Where the swap does not wait for the display (no vsync, a virtual display), wait here:
    // frames beyond the display's rate only burn a core.
    double t = steadySeconds(), gap = 1.0 / refreshRate() - 0.0008;
    if (paced_ && t - lastPresent_ < gap) SDL_Delay(Uint32((gap - (t - lastPresent_)) * 1000));
    lastPresent_ = steadySeconds();
  }

  void waitEvents(double seconds) override {
#ifdef __EMSCRIPTEN__
    // The page's timer is the wait, and input ends it. Every other display frame, whenever the
    // next tick is due: a call costs the page more than the ticks it runs, and what a tick shows
    // waits one display frame at most.
    (void)seconds;
    browserCallAgainIn(2 / refreshRate());
#else
    if (seconds <= 0) return;
    SDL_WaitEventTimeout(nullptr, int(seconds * 1000) + 1);
    // The wait leaves SDL's end-of-poll marker queued, which would end the next poll before
    // any event pushed after it (a test's, another thread's).
    SDL_FlushEvent(SDL_POLLSENTINEL);
#endif
  }

  void idle() override {
#ifdef __EMSCRIPTEN__
    browserCallAgainIn(0.25);  // nothing ticks under the page's prompt; turning the phone wakes it
#else
    SDL_Delay(16);  // no vsync to wait on while hidden
#endif
  }

  double refreshRate() const override {
    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(win_, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
    return 60;
  }

  bool exposed() override { return std::exchange(exposed_, false); }

 private:
  SDL_Window* win_;
  SDL_GLContext gl_;
  std::map<SDL_JoystickID, SDL_GameController*> pads_;
  PixelSize sent_;
  bool minimized_ = false, paced_ = true, exposed_ = false;
  double lastPresent_ = 0;
  Fullscreen fullscreen_{win_};
};

}  // namespace

std::unique_ptr<Backend> Backend::open(const std::string& title, const std::vector<uint8_t>& icon64,
                                       std::string* error) {
  auto fail = [&](std::string why) -> std::unique_ptr<Backend> {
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
  // A canvas keeps the first context made on it: ask before the game's is made.
  if (browserDrawsInSoftware()) sampleCounts = {0};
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
    win = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720, flags);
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
  if (icon64.size() == 64 * 64 * 4)
    if (SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(icon64.data()), 64, 64, 32,
                                                                  64 * 4, SDL_PIXELFORMAT_RGBA32)) {
      SDL_SetWindowIcon(win, surface);  // SDL copies the pixels
      SDL_FreeSurface(surface);
    }
#ifndef __EMSCRIPTEN__
  // The smallest phone's landscape: below it the buttons would be too small to hit.
  SDL_SetWindowMinimumSize(win, 640, 360);
#endif
  SDL_GL_MakeCurrent(win, gl);
  if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  return std::make_unique<SdlBackend>(win, gl);
}

}  // namespace pk::engine

// The engine's presenter: the scene, its UI, ads and overlays drawn into the OS backend's
// window, frames left out while nothing changes; the game's sound beside them.
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <set>
#include <vector>

#include "backends/imgui_impl_opengl3.h"
#include "engine/ads/house_ad_service.h"
#include "engine/app/frame_signature.h"
#include "engine/app/icon.h"
#ifdef __EMSCRIPTEN__
#include "engine/app/page_probe.h"
#endif
#include "engine/app/ui_solid_fill.h"
#include "engine/app/window.h"
#include "engine/app/window_sound.h"
#include "engine/core/log.h"
#include "engine/core/menu_focus.h"
#include "engine/os/backend.h"
#include "engine/os/free_memory.h"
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

// The UI backend uploads the font atlas as white texels of four channels (8 MB); the same
// texture holds only their coverage, read back as white with it as alpha. WebGL 2 reads no
// channel swizzles, so the browser keeps the four.
void keepFontTextureOneChannel() {
#ifndef __EMSCRIPTEN__
  ImGuiIO& io = ImGui::GetIO();
  unsigned char* coverage = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsAlpha8(&coverage, &w, &h);
  if (!coverage) return;
  int bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glBindTexture(GL_TEXTURE_2D, unsigned(intptr_t(io.Fonts->TexID)));
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, coverage);  // rows of a power of two
  const int white[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, white);
  glBindTexture(GL_TEXTURE_2D, unsigned(bound));
#endif
}

StartWatch& newStartWatch(Engine& engine) {
  static std::deque<StartWatch> watches;
  StartWatch& w = watches.emplace_back();
  engine.addSystem(&w);
  return w;
}

class Presenter final : public Window {
 public:
  Presenter(Engine& engine, std::unique_ptr<Backend> backend)
      : engine_(engine), backend_(std::move(backend)), renderer_(std::make_unique<SceneRenderer>(engine.loader().assetsDir())) {}

  ~Presenter() override {
    *alive_ = false;
    writeFrameLog();
    sound_.reset();
    if (imgui_) ImGui_ImplOpenGL3_Shutdown();
    solidFill_.release();
    renderer_.reset();  // its GL objects go while the context is still current
  }

  bool init(std::string* error) {
    if (!renderer_->init(error)) return false;
    imgui_ = true;
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    std::string why;
    painter_.setSolidFill(&UiSolidFill::use, &solidFill_);
    if (!painter_.loadFonts(&why)) Log::write("ui: " + why + "; using the built-in font");
    ImGui::StyleColorsDark();
    ImGui_ImplOpenGL3_Init(kGlslVersion);
    // Once the font texture is in GL, the atlas's own pixels and the font files' bytes (about
    // 13 MB) are not needed again.
    ImGui_ImplOpenGL3_CreateDeviceObjects();
    keepFontTextureOneChannel();
    io.Fonts->ClearTexData();
    io.Fonts->ClearInputData();
    sound_ = std::make_unique<WindowSound>(engine_);
    // The player's settings apply the moment they change.
    engine_.preferences().onChange([this, live = alive_](const PlayerSettings& p) {
      if (!*live) return;
      sound_->apply(p);
      overlay_ = p.frameOverlay;
    });
    // Meshes, textures and baked shadows are made in the loading wait, not in the first frame.
    StartWatch& watch = newStartWatch(engine_);
    watch.live = alive_;
    watch.started = [this](Scene& scene) {
      readDrawable();
      renderer_->prepare(scene, drawW_, drawH_, renderScale().scale());
      releaseFreeMemory();
      heldScene_ = nullptr;
    };
    if (const char* v = std::getenv("PARKING_RENDER_SCALE"); v && !renderScale().readEnvironment(v))
      Log::write(std::string("PARKING_RENDER_SCALE=") + v + " is not a number in (0, 1]; the 3D scale adapts");
    if (const char* v = std::getenv("PARKING_ANTIALIAS"); v && std::string(v) == "0") renderer_->setAntiAlias(false);
    // Benchmarks time the frames themselves, not the wait for the display.
    if (const char* v = std::getenv("PARKING_UNPACED"); v && std::string(v) == "1") backend_->setPaced(false);
    // The floor benchmark: every other frame drawn in the plainest way, timed in the same run.
    if (const char* v = std::getenv("PARKING_FLOOR"); v && std::string(v) == "alternate") floorEvery_ = 2;
    // Benchmarks time frames of a view that may stand still.
    if (const char* v = std::getenv("PARKING_REST"); v && std::string(v) == "0") rests_ = false;
    if (const char* v = std::getenv("PARKING_FRAME_LOG"); v && *v) {
      frameLogPath_ = v;
      frameLog_.reserve(1 << 16);
    }
    lastDraw_ = now();
    return true;
  }

  bool pump(std::vector<InputEvent>& out) override {
    double t0 = now();
    bool open = backend_->pump(out);
    setMinimized(backend_->minimized());
    if (backend_->exposed()) shown_.reset();  // what was on screen may be gone
    readDrawable();
    pumpMs_ = (now() - t0) * 1000;
    pumpEnd_ = now();
    return open;
  }

  double now() const override { return backend_->now(); }
  void toggleFullscreen() override { backend_->toggleFullscreen(); }
  bool shows() const override { return true; }
  void setPaced(bool paced) override { backend_->setPaced(paced); }

  bool minimized() const override { return minimized_; }

  void render(const FrameView& view) override {
    view_ = view;
    if (minimized_) {
      backend_->idle();
      return;
    }
    double t0 = now();
    float frameDelta = float(t0 - lastDraw_);
    gameMs_ = (t0 - pumpEnd_) * 1000;
    sound_->followListener();
    buildUi();
    unseenSeconds_ += view.gameSeconds;
    if (rest(view)) return;
    lastWake_ = t0;
    bool floor = floorEvery_ && presented_ % floorEvery_ == 1;
    renderer_->setFloor(floor);
    drawFrame(std::exchange(unseenSeconds_, 0.0f));
    renderer_->setFloor(false);
    double t1 = now();
    backend_->present();
    double t2 = now();
    ++presented_;
    if (!frameLogPath_.empty() && frameLog_.size() < frameLog_.capacity()) {
      const RenderStats& s = renderer_->stats();
      frameLog_.push_back({t2, floor, s.scale, s.drawCalls, s.triangles});
    }
    lastDraw_ = t0;
    drawMs_ = (t1 - t0) * 1000;
    swapMs_ = (t2 - t1) * 1000;
#ifdef __EMSCRIPTEN__
    PageProbe::drawn(renderer_->stats().scale);
#endif
    // The first frame after a rest says nothing of the drawing's cost.
    if (std::exchange(rested_, false)) return;
    // Nor does a frame with no 3D view (a menu): lowered there, the scale would start play low.
    if (renderer_->stats().triangles > 0) renderScale().update(frameDelta * 1000);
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
  void setMinimized(bool m) {
    if (m == minimized_) return;
    minimized_ = m;
    sound_->pause(m);
  }

  void readDrawable() {
    PixelSize d = backend_->drawable();
    drawW_ = d.w;
    drawH_ = d.h;
  }

  // The UI of the frame about to be drawn, into list_.
  void buildUi() {
    readDrawable();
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
    bool animating = overlay_ || view.helpers || floorEvery_ || !rests_;
    if (Scene* scene = engine_.scene()) {
      // Behind the pause, completion and failure panels the clock runs at a hundredth: traffic
      // creeps a few millimetres a second, which no player sees, so the 3D view keeps the
      // picture it had when the clock stopped (a paused Road level drew every frame).
      bool frozen = engine_.clock().timeScale() < kFrozenScale && !view.replayingCrash;
      if (!frozen || heldScene_ != scene) {
        sceneSignature_.reset();
        sceneSignature_.addScene(*scene, unseenSeconds_, &animating);
        heldScene_ = frozen && !animating ? scene : nullptr;
      }
      sig.add(sceneSignature_.value());
    }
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
    // Sleep until an event comes or the next tick is due (the browser calls again at its next
    // animation frame instead).
    backend_->waitEvents(lastWake_ + 1.0 / backend_->refreshRate() - 0.0008 - now());
    lastWake_ = now();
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
      if (view_.helpers)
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
    backend_->newUiFrame();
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
  std::unique_ptr<Backend> backend_;  // first made, last gone: the GL context outlives what is drawn with it
  std::unique_ptr<SceneRenderer> renderer_;
  UiPainter painter_;
  UiSolidFill solidFill_;
  UiDrawList list_;
  std::map<uint32_t, float> turn_;
  std::function<unsigned(const std::string&)> textureOf_ = [this](const std::string& n) { return renderer_->texture(n); };
  std::unique_ptr<WindowSound> sound_;
  bool imgui_ = false;
  FrameView view_;
  bool minimized_ = false, overlay_ = false;
  int drawW_ = 1280, drawH_ = 720;
  double pumpEnd_ = 0, lastDraw_ = 0;
  double pumpMs_ = 0, gameMs_ = 0, drawMs_ = 0, swapMs_ = 0, uiMs_ = 0;
  FrameSignature signature_, sceneSignature_;
  static constexpr float kFrozenScale = 0.05f;
  const Scene* heldScene_ = nullptr;  // the scene whose picture is held while the clock is stopped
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
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

std::unique_ptr<Window> Window::open(Engine& engine, std::string* error) {
  auto backend = Backend::open("Parking", drawIcon(64), error);
  if (!backend) return nullptr;
  auto w = std::make_unique<Presenter>(engine, std::move(backend));
  std::string why;
  if (!w->init(&why)) {
    if (error) *error = "cannot draw: " + why;
    return nullptr;
  }
  return w;
}

}  // namespace pk::engine

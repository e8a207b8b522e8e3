#include "engine/app/app.h"

#include <SDL.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/app/modules.h"
#include "engine/app/script.h"
#include "engine/app/store.h"
#include "engine/app/window.h"
#include "engine/core/log.h"

namespace pk::engine {

namespace {

constexpr const char* kUsage =
    "usage: parking [--headless] [--data-dir DIR] [--script FILE|-] [--help] [--version]\n"
    "  --headless      run with no window, no GPU and no sound; each frame is 1/60 s\n"
    "  --data-dir DIR  keep progress (settings.db) in DIR\n"
    "  --script FILE   run the commands in FILE (- reads standard input)\n"
    "  --help          show this help\n"
    "  --version       show the version\n";

struct Options {
  bool headless = false;
  std::string dataDir;
  std::string script;
  bool hasScript = false;
};

enum Exit { kOk = 0, kScriptError = 1, kUsageError = 2, kContentError = 3 };

std::optional<int> parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--data-dir" || a == "--script") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "parking: %s needs a value\n%s", a.c_str(), kUsage);
        return kUsageError;
      }
      (a == "--data-dir" ? o.dataDir : o.script) = argv[++i];
      if (a == "--script") o.hasScript = true;
    } else if (a == "--help" || a == "-h") {
      std::printf("%s", kUsage);
      return kOk;
    } else if (a == "--version") {
      std::printf("parking %s\n", PARKING_VERSION);
      return kOk;
    } else {
      std::fprintf(stderr, "parking: unknown option \"%s\"\n%s", a.c_str(), kUsage);
      return kUsageError;
    }
  }
  if (o.headless && !o.hasScript) {
    std::fprintf(stderr, "parking: --headless needs --script FILE\n%s", kUsage);
    return kUsageError;
  }
  return std::nullopt;
}

// A script is a file (or a pipe) of at most this many bytes; /dev/zero is not one.
constexpr size_t kMaxScriptBytes = 16u << 20;

bool readScript(const std::string& path, std::string* text, std::string* why) {
  std::ifstream file;
  std::istream* in = &std::cin;
  if (path != "-") {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
      *why = "it is a folder";
      return false;
    }
    file.open(path, std::ios::binary);
    if (!file) {
      *why = std::strerror(errno);
      return false;
    }
    in = &file;
  }
  text->assign(kMaxScriptBytes + 1, '\0');
  in->read(text->data(), std::streamsize(text->size()));
  text->resize(size_t(in->gcount()));
  if (in->bad()) {
    *why = "read error";
    return false;
  }
  if (text->size() > kMaxScriptBytes) {
    *why = "longer than " + std::to_string(kMaxScriptBytes) + " bytes";
    return false;
  }
  return true;
}

std::filesystem::path defaultDataDir() {
  char* p = SDL_GetPrefPath("parking", "parking");
  std::filesystem::path dir = p ? p : ".";
  SDL_free(p);
  return dir;
}

}  // namespace

int runApp(int argc, char** argv) {
  Options opt;
  if (auto code = parse(argc, argv, opt)) return *code;

  // Read the script first: a missing file is the caller's mistake, not the game's.
  std::string scriptText, scriptName = opt.script;
  std::vector<ScriptLine> lines;
  if (opt.hasScript) {
    std::string why;
    if (opt.script == "-") scriptName = "<stdin>";
    if (!readScript(opt.script, &scriptText, &why)) {
      std::fprintf(stderr, "parking: cannot read script \"%s\": %s\n", opt.script.c_str(), why.c_str());
      return kUsageError;
    }
    if (auto err = parseScript(scriptText, scriptName, &lines)) {
      std::fprintf(stderr, "%s\n", err->message().c_str());
      return kScriptError;
    }
  }

  std::filesystem::path dataDir = opt.dataDir.empty() ? defaultDataDir() : std::filesystem::path(opt.dataDir);
  auto store = openStore(dataDir);

  Registry registry;
  registerGameBehaviours(registry);
  Engine engine(findAssetsDir(), registry, *store->store);
  engine.app().notice = store->notice();
  engine.endOfFrame = [&] {
    store->commit();
    if (store->notice() != engine.app().notice) engine.app().notice = store->notice();
  };
  engine.app().launchBrowser = !opt.headless;
  Modules modules = createModules(engine, registry, !opt.headless);
  // The scene ends while the modules that follow it are still alive.
  struct SceneEnd {
    Engine& engine;
    ~SceneEnd() { engine.shutdown(); }
  } sceneEnd{engine};

  std::unique_ptr<Window> window;
  if (!opt.headless) {
    std::string why;
    window = Window::open(engine, &why);
    if (!window) {
      std::fprintf(stderr, "parking: %s\n", why.c_str());
      return kUsageError;
    }
  }

  try {
    engine.validateAllScenes();
    engine.loadNow(0);
  } catch (const ContentError& e) {
    std::fprintf(stderr, "parking: bad content: %s\n", e.what());
    return kContentError;
  }

  // One frame of the game, headless or windowed; false once the game has ended.
  double headlessTime = 0;
  auto steady = [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  std::function<bool()> runFrame = [&]() -> bool {
    if (engine.app().quitRequested) return false;
    if (window) {
      if (!window->pump()) return false;
      if (!window->minimized()) {
        float dt = window->frameDelta();
        modules.update(dt);
        engine.frame(dt);
      }
      window->render();
    } else {
      modules.update(1.0f / 60.0f);
      engine.frame(1.0f / 60.0f);
      headlessTime += 1.0 / 60.0;
    }
    return !engine.app().quitRequested;
  };

  int code = kOk;
  bool scriptQuit = false;
  try {
    if (opt.hasScript) {
      ScriptHost host;
      host.engine = &engine;
      host.runFrame = runFrame;
      host.now = [&] { return window ? steady() : headlessTime; };
      host.tap = [&](Vec2 p) { return modules.tap(p) || engine.tap(p); };
      host.screenshot = [&](const std::string& path, std::string* err) {
        if (!window) {
          *err = "a headless run has no frame to save";
          return false;
        }
        return window->screenshot(path, err);
      };
      host.storeValues = [&] { return store->all(); };
      host.visibleBanners = [&] { return modules.visibleBanners(); };
      host.interstitialsShown = [&] { return modules.interstitialsShown(); };
      host.backConsumed = [&] { return modules.backConsumed(); };
      ScriptRunner runner(host, std::cout);
      if (auto err = runner.run(lines, scriptName)) {
        std::fprintf(stderr, "%s\n", err->message().c_str());
        code = kScriptError;
      }
      scriptQuit = runner.quitCalled() || code != kOk;
    }
    // Windowed, the game goes on after the script until the player leaves, unless it quit.
    if (window && !scriptQuit)
      while (runFrame()) {
      }
  } catch (const ContentError& e) {
    std::fprintf(stderr, "parking: bad content: %s\n", e.what());
    code = kContentError;
  }
  store->commit();
  return code;
}

}  // namespace pk::engine

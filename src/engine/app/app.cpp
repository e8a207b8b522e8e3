#include "engine/app/app.h"

#include <SDL.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/app/game_loop.h"
#include "engine/app/modules.h"
#include "engine/app/null_window.h"
#include "engine/app/script.h"
#include "engine/app/store.h"
#include "engine/app/window.h"
#include "engine/core/log.h"

namespace pk::engine {

namespace {

constexpr const char* kUsage =
    "usage: parking [--headless] [--data-dir DIR] [--script FILE|-] [--help] [--version]\n"
    "  --headless      run with no window, no GPU and no sound, as fast as it goes\n"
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
    if (opt.script == "-") {
      std::stringstream ss;
      ss << std::cin.rdbuf();
      scriptText = ss.str();
      scriptName = "<stdin>";
    } else {
      std::ifstream in(opt.script);
      if (!in) {
        std::fprintf(stderr, "parking: cannot read script \"%s\"\n", opt.script.c_str());
        return kUsageError;
      }
      std::stringstream ss;
      ss << in.rdbuf();
      scriptText = ss.str();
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
  engine.endOfFrame = [&] { store->commit(); };
  engine.app().launchBrowser = !opt.headless;
  Modules modules = createModules(engine, registry, !opt.headless);
  // The scene ends while the modules that follow it are still alive.
  struct SceneEnd {
    Engine& engine;
    ~SceneEnd() { engine.shutdown(); }
  } sceneEnd{engine};

  std::unique_ptr<Window> window;
  if (opt.headless) {
    window = std::make_unique<NullWindow>();
  } else {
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

  GameLoop loop(engine, *window);
  loop.everyTick = [&] { modules.update(float(kTickSeconds)); };

  int code = kOk;
  bool scriptQuit = false;
  try {
    if (opt.hasScript) {
      ScriptHost host;
      host.engine = &engine;
      host.runFrame = [&] { return loop.tick(); };
      host.now = [&] { return double(loop.ticks()) * kTickSeconds; };
      host.post = [&](const InputEvent& e) { loop.post(e); };
      host.screenshot = [&](const std::string& path, std::string* err) { return window->screenshot(path, err); };
      host.storeValues = [&] { return store->all(); };
      host.visibleBanners = [&] { return modules.visibleBanners(); };
      host.interstitialsShown = [&] { return modules.interstitialsShown(); };
      ScriptRunner runner(host, std::cout);
      if (auto err = runner.run(lines, scriptName)) {
        std::fprintf(stderr, "%s\n", err->message().c_str());
        code = kScriptError;
      }
      scriptQuit = runner.quitCalled() || code != kOk;
    }
    // Windowed, the game goes on after the script until the player leaves, unless it quit.
    if (window->shows() && !scriptQuit)
      while (loop.frame()) {
      }
  } catch (const ContentError& e) {
    std::fprintf(stderr, "parking: bad content: %s\n", e.what());
    code = kContentError;
  }
  store->commit();
  return code;
}

}  // namespace pk::engine

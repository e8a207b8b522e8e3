#include "engine/app/app.h"

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <future>
#include <iostream>
#include <sstream>

#include "engine/app/bug_report.h"
#include "engine/app/crash_replay.h"
#include "engine/app/engine_components.h"
#include "engine/app/game_loop.h"
#include "engine/app/ghost_run.h"
#include "engine/app/modules.h"
#include "engine/app/null_window.h"
#ifdef __EMSCRIPTEN__
#include "engine/app/page_probe.h"
#endif
#include "engine/app/recording.h"
#include "engine/app/script.h"
#include "engine/app/store.h"
#include "engine/app/window.h"
#include "engine/core/bounded_read.h"
#include "engine/core/log.h"
#include "engine/os/data_folder.h"
#include "engine/os/free_memory.h"
#include "engine/os/main_loop.h"

namespace pk::engine {

namespace {

constexpr const char* kUsage =
    "usage: parking [--headless] [--data-dir DIR] [--script FILE|-] [--record FILE] [--replay FILE]\n"
    "               [--help] [--version]\n"
    "  --headless      run with no window, no GPU and no sound, as fast as it goes\n"
    "  --data-dir DIR  keep progress (settings.db) and bug reports in DIR\n"
    "  --script FILE   run the commands in FILE (- reads standard input)\n"
    "  --record FILE   write the run's input to FILE, to be played back with --replay\n"
    "  --replay FILE   play back a recording or a bug report, then print the state it reached\n"
    "  --help          show this help\n"
    "  --version       show the version\n";

struct Options {
  bool headless = false;
  std::string dataDir, script, record, replay;
  bool hasScript = false;
};

enum Exit { kOk = 0, kScriptError = 1, kUsageError = 2, kContentError = 3, kReplayDiffers = 4, kNotSaved = 5 };

std::optional<int> parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--data-dir" || a == "--script" || a == "--record" || a == "--replay") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "parking: %s needs a value\n%s", a.c_str(), kUsage);
        return kUsageError;
      }
      std::string v = argv[++i];
      // An empty value would quietly mean "none": the player's own folder, no recording.
      if (v.empty()) {
        std::fprintf(stderr, "parking: %s needs a value, not an empty one\n%s", a.c_str(), kUsage);
        return kUsageError;
      }
      if (a == "--data-dir") o.dataDir = v;
      else if (a == "--record") o.record = v;
      else if (a == "--replay") o.replay = v;
      else {
        o.script = v;
        o.hasScript = true;
      }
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
  if (!o.replay.empty() && (o.hasScript || !o.record.empty())) {
    std::fprintf(stderr, "parking: --replay plays a recording on its own (no --script, no --record)\n%s", kUsage);
    return kUsageError;
  }
  if (o.headless && !o.hasScript && o.replay.empty()) {
    std::fprintf(stderr, "parking: --headless needs --script FILE or --replay FILE\n%s", kUsage);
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
  bool fits = readAtMost(*in, kMaxScriptBytes, text);
  if (in->bad()) {
    *why = "read error";
    return false;
  }
  if (!fits) {
    *why = "longer than " + std::to_string(kMaxScriptBytes) + " bytes";
    return false;
  }
  return true;
}

std::string timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// What a run reads before it starts: its script, the recording it replays, the file it records to.
struct RunInputs {
  std::string scriptName;
  std::vector<ScriptLine> lines;
  std::optional<Recording> replay;
  std::ofstream record;
};

// Reads them, first of all: a missing file is the caller's mistake, not the game's. An exit
// code when one cannot be had.
std::optional<int> readInputs(const Options& opt, RunInputs& in) {
  std::string scriptText;
  in.scriptName = opt.script;
  if (opt.hasScript) {
    std::string why;
    if (opt.script == "-") in.scriptName = "<stdin>";
    if (!readScript(opt.script, &scriptText, &why)) {
      std::fprintf(stderr, "parking: cannot read script \"%s\": %s\n", opt.script.c_str(), why.c_str());
      return kUsageError;
    }
    if (auto err = parseScript(scriptText, in.scriptName, &in.lines)) {
      std::fprintf(stderr, "%s\n", err->message().c_str());
      return kScriptError;
    }
  }

  if (!opt.replay.empty()) {
    std::string why;
    in.replay = Recording::read(opt.replay, &why);
    if (!in.replay) {
      std::fprintf(stderr, "parking: %s\n", why.c_str());
      return kUsageError;
    }
    if (in.replay->version != PARKING_VERSION)
      std::fprintf(stderr, "parking: recorded by version %s, played back by %s; it may differ\n",
                   in.replay->version.c_str(), PARKING_VERSION);
  }
  if (!opt.record.empty()) {
    in.record.open(opt.record, std::ios::trunc);
    if (!in.record) {
      std::fprintf(stderr, "parking: cannot write \"%s\"\n", opt.record.c_str());
      return kUsageError;
    }
  }

  return std::nullopt;
}

// The run's own record: its input, to --record's file and kept for bug reports; the reports
// themselves (F9 and a script's bugreport); the store as scripts print it.
class RunLog final : public InputTap, public RunHost {
 public:
  // `record` is --record's file (closed: none), at `recordPath`.
  RunLog(Engine& engine, StoreHandle& store, std::filesystem::path dataDir, std::ofstream record, std::string recordPath)
      : engine_(engine), store_(store), dataDir_(std::move(dataDir)), path_(std::move(recordPath)), out_(std::move(record)) {}

  // What the run starts from; `keep`: the whole run is kept for a bug report.
  void start(Recording kept, bool keep) {
    kept_ = std::move(kept);
    keep_ = keep;
  }
  void attach(GameLoop& loop) {
    loop_ = &loop;
    if (out_.is_open()) out_ << kept_.headerLine().dump() << "\n";
  }

  void took(int64_t tick, const InputEvent& e) override {
    if (out_.is_open()) out_ << Recording::eventLine(tick, e).dump() << "\n";
    if (keep_ && kept_.events.size() >= Recording::kMaxEvents) {
      keep_ = false;  // a report past the limit could not be played back
      tooLong_ = true;
      kept_.events.clear();
      kept_.events.shrink_to_fit();
      Log::write("this run is too long for a bug report (" + std::to_string(Recording::kMaxEvents) +
                 " input events); F9 saves none from now on");
    }
    if (keep_) kept_.events.push_back({tick, e});
  }

  void frameDone() override {
    flush();
    if (loop_->bugReportRequested() && keep_) {
      std::string why;
      saveBugReport(&why);
    }
  }

  std::string saveBugReport(std::string* why) override {
    store_.commit();
    if (tooLong_ || loop_->ticks() > Recording::kMaxTicks) {
      *why = "this run is too long for a bug report";
      return {};
    }
    Recording report = kept_;
    report.endTick = loop_->ticks();
    report.endState = Recording::state(engine_, loop_->ticks(), store_.all());
    auto saved = pk::engine::saveBugReport(dataDir_, report, timestamp(), why);
    if (!why->empty()) Log::write("bug report: " + *why);
    if (saved) Log::write("bug report saved: " + saved->string());
    return saved ? saved->string() : std::string();
  }

  std::map<std::string, int32_t> storeValues() override { return store_.all(); }

  // The recording's end line; false when the recording did not all reach its file.
  bool finish() {
    if (out_.is_open()) out_ << Recording::endLine(loop_->ticks(), Recording::state(engine_, loop_->ticks(), store_.all())).dump() << "\n";
    flush();
    return !failed_;
  }

 private:
  // A recording that stops reaching its file (a full disk) is said once and fails the run.
  void flush() {
    if (path_.empty() || failed_) return;
    out_.flush();
    if (out_) return;
    failed_ = true;
    std::fprintf(stderr, "parking: cannot write the recording \"%s\": %s\n", path_.c_str(), std::strerror(errno));
  }

  Engine& engine_;
  StoreHandle& store_;
  std::filesystem::path dataDir_;
  GameLoop* loop_ = nullptr;
  Recording kept_;
  bool keep_ = false, tooLong_ = false, failed_ = false;
  std::string path_;
  std::ofstream out_;
};

}  // namespace

// Plays the run as asked: the replay to its end, the script, then (windowed) the player's own
// game until the window closes. The exit code so far.
int play(const Options& opt, RunInputs& in, GameLoop& loop, StoreHandle& store) {
  int code = kOk;
  bool scriptQuit = false;
  try {
    if (in.replay) {
      loop.endAfter(in.replay->lastTick());
      while (loop.frame()) {
      }
      nlohmann::json reached = Recording::state(loop.engine(), loop.ticks(), store.all());
      std::cout << reached.dump() << std::endl;
      if (!in.replay->endTick) {
        // Cut short (a killed run, a copy broken off): played as far as it goes, checked against nothing.
        std::fprintf(stderr, "parking: the recording has no end line (cut short?); played to its last event, "
                             "with no recorded state to compare\n");
        code = kReplayDiffers;
      } else if (in.replay->endState) {
        std::string why = Recording::differences(*in.replay->endState, reached);
        if (!why.empty()) {
          std::fprintf(stderr, "parking: the replay did not reach the recorded state: %s\n", why.c_str());
          code = kReplayDiffers;
        }
      }
    } else if (opt.hasScript) {
      ScriptRunner runner(loop, std::cout);
      if (auto err = runner.run(in.lines, in.scriptName)) {
        std::fprintf(stderr, "%s\n", err->message().c_str());
        code = kScriptError;
      }
      scriptQuit = runner.quitCalled() || runner.gameEnded() || code != kOk;
    }
    // Windowed, the game goes on after the script until the player leaves, unless it quit.
    if (loop.window().shows() && !in.replay && !scriptQuit) runMainLoop([&] { return loop.frame(); });
  } catch (const ContentError& e) {
    std::fprintf(stderr, "parking: bad content: %s\n", e.what());
    code = kContentError;
  }
  return code;
}

// What could not be saved is said, and the run does not pass for a success.
int saved(int code, StoreHandle& store, PreferencesFile& prefs) {
  auto reason = [](std::string notice) {  // "X is not being saved: why. Retrying." -> "why"
    notice.erase(0, notice.find(": ") == std::string::npos ? 0 : notice.find(": ") + 2);
    for (const char* tail : {" Retrying.", "."})
      if (notice.size() >= std::strlen(tail) && notice.ends_with(tail)) notice.resize(notice.size() - std::strlen(tail));
    return notice;
  };
  if (!store.finish()) {
    std::fprintf(stderr, "parking: progress was not saved: %s\n", reason(store.notice()).c_str());
    if (code == kOk) code = kNotSaved;
  }
  if (!prefs.finish()) {
    std::fprintf(stderr, "parking: the settings were not saved: %s\n", reason(prefs.notice()).c_str());
    if (code == kOk) code = kNotSaved;
  }
  return code;
}

int runApp(int argc, char** argv) {
  oneHeap();
  Options opt;
  if (auto code = parse(argc, argv, opt)) return *code;

  RunInputs in;
  if (auto code = readInputs(opt, in)) return *code;
  std::optional<Recording>& replay = in.replay;

  std::filesystem::path dataDir = opt.dataDir.empty() ? playerDataFolder() : std::filesystem::path(opt.dataDir);
  // A replay starts from the recorded store and leaves the player's own progress alone.
  auto store = replay ? openMemoryStore(replay->store) : openStore(dataDir);
  // Full-screen ads close differently headless and windowed; a replay keeps the recorded way.
  bool headlessAds = replay ? replay->headlessAds : opt.headless;

  Registry registry;
  registerGameBehaviours(registry);
  Engine engine(findAssetsDir(), registry, *store->store);
  registerEngineComponents(engine.components());
  engine.setRecords(store->records);
  // The player's settings sit beside the progress, in a file of their own; a replay plays with
  // the recorded ones and leaves the player's file alone.
  if (replay) {
    std::vector<std::string> problems;
    if (replay->preferences)
      engine.preferences().set(PreferencesFile::parse(replay->preferences->dump(), &problems));
  } else {
    engine.preferences() = PreferencesFile(dataDir / "preferences.json");
  }
  // The strip at the foot of the screen: progress first, then a setting that is not saved.
  auto notice = [&]() -> const std::string& {
    return store->notice().empty() ? engine.preferences().notice() : store->notice();
  };
  engine.app().notice = notice();
  engine.endOfFrame = [&] {
    store->commit();
    engine.preferences().retry();
    if (notice() != engine.app().notice) engine.app().notice = notice();
  };
#ifdef __EMSCRIPTEN__
  PageProbe::attach(engine, *store);
#endif
  engine.app().launchBrowser = !opt.headless && !replay;
  Modules modules = createModules(engine, registry, !headlessAds);
  // Best runs are kept beside the progress; a replay, or a copy that another holds the folder
  // from, neither reads nor writes them.
  if (store->savesToFolder()) modules.ghost->folder = dataDir / "ghosts";
  modules.ghost->enabled = [&engine] { return engine.preferences().get().ghost; };
  // The scene ends while the modules that follow it are still alive.
  struct SceneEnd {
    Engine& engine;
    ~SceneEnd() { engine.shutdown(); }
  } sceneEnd{engine};

  // The window keeps the terminal quiet: its debug lines go to a log file in the data folder.
  std::ofstream logFile;
  struct SinkReset {
    ~SinkReset() { Log::setSink(nullptr); }
  } sinkReset;
  if (!opt.headless) {
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    logFile.open(dataDir / "parking.log", std::ios::trunc);
    if (logFile)
      Log::setSink([&logFile](std::string_view line) {
        logFile << line << '\n';
        logFile.flush();
      });
  }

  // Every scene is checked for bad content while the window opens: neither touches the other,
  // and no scene is live on this thread until the check is done.
  // The browser build has no threads; there the check runs when its answer is asked for.
#ifdef __EMSCRIPTEN__
  const auto policy = std::launch::deferred;
#else
  const auto policy = std::launch::async;
#endif
  auto checked = std::async(policy, [&engine]() -> std::optional<std::string> {
    try {
      engine.validateAllScenes();
    } catch (const ContentError& e) {
      return std::string(e.what());
    }
    return std::nullopt;
  });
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
  // What the run starts from, for --record and for bug reports.
  Recording kept;
  kept.version = PARKING_VERSION;
  kept.store = store->all();
  kept.preferences = nlohmann::json::parse(PreferencesFile::format(engine.preferences().get()));
  kept.headlessAds = headlessAds;
  if (replay && replay->screen.x > 0 && replay->screen.y > 0) engine.ui().setScreen(replay->screen.x, replay->screen.y);
  kept.screen = {engine.ui().width(), engine.ui().height()};

  try {
    if (auto bad = checked.get()) {
      std::fprintf(stderr, "parking: bad content: %s\n", bad->c_str());
      return kContentError;
    }
    releaseFreeMemory();  // what checking every scene built
    engine.loadNow(0);
  } catch (const ContentError& e) {
    std::fprintf(stderr, "parking: bad content: %s\n", e.what());
    return kContentError;
  }

  // The window (and a script) keeps the whole run for a bug report; a replay has its file already.
  RunLog runLog(engine, *store, dataDir, std::move(in.record), opt.record);
  runLog.start(kept, (window->shows() || opt.hasScript) && !replay);
  RunParts parts = modules.parts();
  parts.tap = &runLog;
  parts.host = &runLog;
  if (replay) parts.source = &*replay;
  GameLoop loop(engine, *window, parts);
  runLog.attach(loop);

  int code = play(opt, in, loop, *store);
  code = saved(code, *store, engine.preferences());
  if (!runLog.finish() && code == kOk) code = kNotSaved;
  return code;
}

}  // namespace pk::engine

// Any bytes as the player's preferences.json: read from a file in a scratch folder (bounded,
// set aside when damaged), then changed and read back. What the game writes must read back
// as itself (to the hundredth it keeps) with nothing to report.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "engine/core/preferences_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pk;
  using namespace pk::engine;
  namespace fs = std::filesystem;
  static const fs::path dir = [] {
    std::string tmpl = (fs::temp_directory_path() / "pk_fuzz_prefs_XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    return fs::path(tmpl);
  }();
  LogCapture quiet;
  for (auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
  const fs::path file = dir / "preferences.json";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
  PreferencesFile prefs(file);
  PlayerSettings changed = prefs.get();
  changed.muted = !changed.muted;
  prefs.set(changed);
  std::string text = PreferencesFile::format(prefs.get());
  std::vector<std::string> problems;
  PlayerSettings back = PreferencesFile::parse(text, &problems);
  if (!problems.empty() || PreferencesFile::format(back) != text || PreferencesFile::format(PreferencesFile(file).get()) != text) {
    std::fprintf(stderr, "the settings do not read back as written:\n%s", text.c_str());
    std::abort();
  }
  return 0;
}

#include "engine/app/bug_report.h"

#include <fstream>

namespace pk::engine {

std::optional<std::filesystem::path> saveBugReport(const std::filesystem::path& dataDir, const Recording& report,
                                                   const std::string& stamp, std::string* why) {
  std::error_code ec;
  std::filesystem::path dir = dataDir / "bug-reports";
  std::filesystem::create_directories(dir, ec);
  // Two reports in one second keep both.
  std::filesystem::path base = dir / ("bug-" + stamp);
  for (int n = 2; std::filesystem::exists(base.string() + ".replay", ec); ++n)
    base = dir / ("bug-" + stamp + "-" + std::to_string(n));
  std::filesystem::path file = base.string() + ".replay";
  {
    std::ofstream out(file, std::ios::trunc);
    report.write(out);
    out.flush();
    if (!out) {
      *why = "cannot write " + file.string();
      return std::nullopt;
    }
  }
  if (std::filesystem::exists(dataDir / "settings.db", ec))
    std::filesystem::copy_file(dataDir / "settings.db", base.string() + ".settings.db",
                               std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) {
    *why = "saved " + file.string() + " but not the store beside it (" + ec.message() + ")";
    return file;
  }
  return file;
}

}  // namespace pk::engine

#pragma once
// A bug report: the run so far as a recording, and a copy of the store beside it, saved in
// the data folder's bug-reports/ under the time it was taken.
#include <filesystem>
#include <optional>
#include <string>

#include "engine/app/recording.h"

namespace pk::engine {

// Saves `report` (which ends with the state to reach) as bug-reports/bug-STAMP.replay and
// copies settings.db beside it; the path of the .replay, or nullopt and a reason.
std::optional<std::filesystem::path> saveBugReport(const std::filesystem::path& dataDir, const Recording& report,
                                                   const std::string& stamp, std::string* why);

}  // namespace pk::engine

#pragma once
// A copy of a settings store as it stands, write-ahead log included, for a bug report.
#include <filesystem>
#include <string>

namespace pk::engine {

// Copies the SQLite file `from` (and what its log holds) into a new file `to` through SQLite's
// backup API. False with the reason when it cannot; `to` is then removed.
bool copyStore(const std::filesystem::path& from, const std::filesystem::path& to, std::string* why);

}  // namespace pk::engine

#pragma once
// Where the player's progress lives unless asked otherwise.
#include <filesystem>

namespace pk::engine {

// The system's folder for this game's own files (created if need be); "." when it has none.
std::filesystem::path playerDataFolder();

}  // namespace pk::engine

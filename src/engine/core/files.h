#pragma once
// Small file operations that outside files (the player's, a stranger's) need to be safe with.
#include <cstddef>
#include <filesystem>
#include <string>

namespace pk::engine {

// Renames without ever replacing what is already at `to`; false with the reason (errno set:
// EEXIST when `to` is taken).
bool renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to, std::string* why);

enum class ReadResult { ok, missing, notRegular, tooLarge, failed };
// Reads a regular file of at most `maxBytes` into `text`, never waiting on a pipe or reading a
// device without end; `why` says what went wrong.
ReadResult readRegularFile(const std::filesystem::path& path, size_t maxBytes, std::string* text, std::string* why);

}  // namespace pk::engine

#pragma once
// A level file that cannot be built: the file, the JSON pointer and the reason.
#include <stdexcept>
#include <string>

namespace pk::engine::level {

class LevelError : public std::runtime_error {
 public:
  LevelError(std::string f, std::string p, std::string r)
      : std::runtime_error(r), file(std::move(f)), pointer(std::move(p)), reason(std::move(r)) {}
  const std::string file, pointer, reason;
};

}  // namespace pk::engine::level

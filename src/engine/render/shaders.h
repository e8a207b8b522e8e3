#pragma once
// The GLSL programs' sources, read from the content's shaders/ folder (a `name.vert` and a
// `name.frag` each); a program's variants are the defines put before its source.
#include <filesystem>
#include <map>
#include <string>

namespace pk::engine {

class ShaderLibrary {
 public:
  explicit ShaderLibrary(std::filesystem::path dir) : dir_(std::move(dir)) {}
  // Builds the program of shaders/<vs> and shaders/<fs> behind `defines`; 0 with the file and
  // the driver's reason in `error` (when given) if a file is unreadable or the driver refuses it.
  unsigned build(const std::string& vs, const std::string& fs, std::string* error = nullptr,
                 const std::string& defines = "");
  const std::filesystem::path& dir() const { return dir_; }

 private:
  // A file's text, read once; null if it cannot be read.
  const std::string* source(const std::string& file);
  std::filesystem::path dir_;
  std::map<std::string, std::string> sources_;
};

}  // namespace pk::engine

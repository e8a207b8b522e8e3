/*
 * Builds shader programs from source files kept in memory after their first successful read, so
 * the variants of a program share one text and differ only in their defines.
 */
#include "engine/render/shaders.h"

#include <fstream>
#include <sstream>

#include "engine/render/gl_build.h"

namespace pk::engine {

const std::string* ShaderLibrary::source(const std::string& file) {
  auto it = sources_.find(file);
  if (it != sources_.end()) return &it->second;
  std::ifstream in(dir_ / file, std::ios::binary);
  // A failed read is not remembered, so a later build tries the file again.
  if (!in) return nullptr;
  std::ostringstream text;
  text << in.rdbuf();
  return &sources_.emplace(file, text.str()).first->second;
}

unsigned ShaderLibrary::build(const std::string& vs, const std::string& fs, std::string* error,
                              const std::string& defines) {
  // Reading the second file cannot spoil the first pointer: inserting into a std::map moves no
  // other entry.
  const std::string *v = source(vs), *f = source(fs);
  if (!v || !f) {
    if (error) *error = "shader " + (dir_ / (v ? fs : vs)).string() + " cannot be read";
    return 0;
  }
  std::string why;
  unsigned p = buildProgram(v->c_str(), f->c_str(), &why, defines.c_str());
  if (!p && error) {
    std::string named = defines;  // "#define A\n#define B\n" as "A B"
    for (size_t at; (at = named.find("#define ")) != std::string::npos;) named.erase(at, 8);
    // The closing newline becomes the last space, which substr then cuts.
    for (char& c : named) c = c == '\n' ? ' ' : c;
    *error = vs + " + " + fs + (named.empty() ? "" : " (" + named.substr(0, named.size() - 1) + ")") + ": " + why;
  }
  return p;
}

}  // namespace pk::engine

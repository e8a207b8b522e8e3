#pragma once
// Reading typed values out of content JSON, each failure naming the file, the JSON pointer
// and the reason. Header-only: the level builder reads with it below the core.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/math.h"

namespace pk::engine {

// Bad content: names the file, the JSON pointer and the reason.
class ContentError : public std::runtime_error {
 public:
  ContentError(std::string f, std::string p, std::string r)
      : std::runtime_error(f + ": " + (p.empty() ? "/" : p) + ": " + r),
        file(std::move(f)),
        pointer(std::move(p)),
        reason(std::move(r)) {}
  const std::string file, pointer, reason;
};

// A place in a content file.
struct JsonPlace {
  const std::string& file;
  std::string ptr;

  [[noreturn]] void fail(const std::string& reason) const { throw ContentError(file, ptr, reason); }
  JsonPlace at(const std::string& key) const { return {file, ptr + "/" + key}; }
  JsonPlace at(size_t i) const { return {file, ptr + "/" + std::to_string(i)}; }
};

inline void onlyKeys(const nlohmann::json& j, const JsonPlace& c, std::initializer_list<const char*> allowed) {
  if (!j.is_object()) c.fail("expected an object");
  for (const auto& item : j.items()) {
    const std::string& k = item.key();  // a plain name: clang 14 (the browser build) cannot capture a binding
    if (std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return k == a; }))
      c.at(k).fail("unknown key \"" + k + "\"");
  }
}

inline float number(const nlohmann::json& j, const JsonPlace& c) {
  if (!j.is_number()) c.fail("expected a number");
  double v = j.get<double>();
  // Beyond a float's range the value would turn infinite in the scene.
  if (!std::isfinite(v) || std::fabs(v) > double(std::numeric_limits<float>::max()))
    c.fail("number out of range");
  return float(v);
}

inline int32_t integer(const nlohmann::json& j, const JsonPlace& c) {
  if (!j.is_number_integer()) c.fail("expected an integer");
  auto v = j.get<int64_t>();
  if (v < INT32_MIN || v > INT32_MAX) c.fail("integer out of the 32-bit range");
  return int32_t(v);
}

inline bool boolean(const nlohmann::json& j, const JsonPlace& c) {
  if (!j.is_boolean()) c.fail("expected true or false");
  return j.get<bool>();
}

inline std::string text(const nlohmann::json& j, const JsonPlace& c) {
  if (!j.is_string()) c.fail("expected a string");
  return j.get<std::string>();
}

inline Vec2 vec2(const nlohmann::json& j, const JsonPlace& c) {
  if (!j.is_array() || j.size() != 2) c.fail("expected [x, y]");
  return {number(j[0], c.at(0)), number(j[1], c.at(1))};
}

inline Vec3 vec3(const nlohmann::json& j, const JsonPlace& c) {
  if (!j.is_array() || j.size() != 3) c.fail("expected [x, y, z]");
  return {number(j[0], c.at(0)), number(j[1], c.at(1)), number(j[2], c.at(2))};
}

inline Color color(const nlohmann::json& j, const JsonPlace& c) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      auto hex = [&](size_t at) { return float(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.0f; };
      try {
        return {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
      } catch (...) {
      }
    }
    c.fail("expected a colour as \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a]");
  }
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) c.fail("expected a colour [r, g, b, a]");
  return {number(j[0], c.at(0)), number(j[1], c.at(1)), number(j[2], c.at(2)),
          j.size() == 4 ? number(j[3], c.at(3)) : 1.0f};
}

}  // namespace pk::engine

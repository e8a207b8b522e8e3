#pragma once
// Reading an engine module's component JSON (ObjectData::extra). Scene files are checked
// against each kind's key rules at load (loader.cpp); scenes built in code are not, so a
// wrong key or value here is logged and the default kept.
#include <initializer_list>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace pk::engine {

inline bool componentObject(const nlohmann::json& j, const std::string& where,
                            std::initializer_list<const char*> keys) {
  if (j.is_null()) return false;
  if (!j.is_object()) {
    Log::write(where + ": expected an object; defaults used");
    return false;
  }
  for (auto& [k, _] : j.items()) {
    bool ok = false;
    for (const char* a : keys) ok = ok || k == a;
    if (!ok) Log::write(where + "/" + k + ": unknown key; ignored");
  }
  return true;
}

inline void readNumber(const nlohmann::json& j, const char* key, float& out, const std::string& where,
                       float lo = -1e9f, float hi = 1e9f) {
  if (!j.contains(key)) return;
  const auto& v = j[key];
  if (!v.is_number() || v.get<double>() < lo || v.get<double>() > hi) {
    Log::write(where + "/" + key + ": expected a number from " + std::to_string(lo) + " to " +
               std::to_string(hi) + "; default used");
    return;
  }
  out = v.get<float>();
}

inline void readString(const nlohmann::json& j, const char* key, std::string& out, const std::string& where) {
  if (!j.contains(key) || j[key].is_null()) return;
  if (!j[key].is_string()) {
    Log::write(where + "/" + key + ": expected a string; ignored");
    return;
  }
  out = j[key].get<std::string>();
}

}  // namespace pk::engine

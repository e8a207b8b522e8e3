#pragma once
// Hands a web address to the system: a new tab in the browser build, the desktop's opener elsewhere.
#include <optional>
#include <string>

namespace pk::engine {

// Opens `url` through the program `launcher`, its output silenced (in the browser: a new tab).
// False when the program could not start; `pid` is the launch to reap, or -1 for none.
bool launchUrl(const std::string& launcher, const std::string& url, int* pid);

// Whether launch `pid` has ended, without waiting: nullopt while it runs, else whether it succeeded.
std::optional<bool> launchEnded(int pid);

}  // namespace pk::engine

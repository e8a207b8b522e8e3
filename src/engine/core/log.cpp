#include "engine/core/log.h"

#include <cstdio>
#include <mutex>

namespace pk::engine {

namespace {
Log::Sink& sink() {
  static Log::Sink s;
  return s;
}
}  // namespace

void Log::write(std::string_view message) {
  // A message never spans lines, so each log line is one message.
  std::string line(message);
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  // Scenes are checked on a worker at start-up: one line at a time into the sink.
  static std::mutex one;
  std::lock_guard<std::mutex> lock(one);
  if (sink()) {
    sink()(line);
    return;
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

Log::Sink Log::setSink(Sink s) {
  Sink old = std::move(sink());
  sink() = std::move(s);
  return old;
}

LogCapture::LogCapture() {
  previous_ = Log::setSink([this](std::string_view l) { lines_.emplace_back(l); });
}
LogCapture::~LogCapture() { Log::setSink(std::move(previous_)); }

bool LogCapture::contains(std::string_view needle) const {
  for (auto& l : lines_)
    if (l.find(needle) != std::string::npos) return true;
  return false;
}

int LogCapture::count(std::string_view exact) const {
  int n = 0;
  for (auto& l : lines_) n += l == exact;
  return n;
}

}  // namespace pk::engine

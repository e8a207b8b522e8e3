#pragma once
// The debug log: one message a line on stderr. Tests capture it.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pk::engine {

class Log {
 public:
  static void write(std::string_view message);
  // Replaces the sink (nullptr restores stderr); returns the previous one.
  using Sink = std::function<void(std::string_view)>;
  static Sink setSink(Sink sink);
};

// Captures every log line while alive; for tests.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  const std::vector<std::string>& lines() const { return lines_; }
  bool contains(std::string_view needle) const;
  int count(std::string_view exact) const;
  void clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
  Log::Sink previous_;
};

}  // namespace pk::engine

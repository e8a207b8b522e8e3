#pragma once
// Reads a stream to its end, or to one byte past a limit, growing as the text comes: a small
// file costs its own size, not the limit's (which would be touched, and kept, in full).
#include <algorithm>
#include <istream>
#include <string>

namespace pk::engine {

// True when the whole stream fits in `limit` bytes; else `out` holds limit + 1 of them.
inline bool readAtMost(std::istream& in, size_t limit, std::string* out) {
  out->clear();
  char chunk[1 << 14];
  while (out->size() <= limit && in) {
    in.read(chunk, std::streamsize(std::min(sizeof chunk, limit + 1 - out->size())));
    out->append(chunk, size_t(in.gcount()));
  }
  return out->size() <= limit;
}

}  // namespace pk::engine

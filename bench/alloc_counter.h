#pragma once
// Counts heap allocations in a benchmark program: C++ `new` and ImGui's allocations as our
// code's, every malloc of the process (the GL driver's, SDL's, ours) as all. Include in one
// file of the program only: it replaces the global allocation functions.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace pk::bench {

struct AllocCounts {
  int64_t ours = 0;  // operator new and ImGui, any thread
  int64_t all = 0;   // every malloc, calloc, realloc and aligned allocation, any thread
};
AllocCounts allocCounts();
// Routes ImGui's allocations through the counter; call after ImGui's context exists.
void countImGuiAllocations();

}  // namespace pk::bench

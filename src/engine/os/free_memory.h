#pragma once
// Hands the allocator's free pages back to the system. Loading frees far more than play ever
// allocates again (every scene checked at start-up, the scene before, the driver's compilers),
// and glibc keeps it, scattered through its heaps, unless asked.
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace pk::engine {

inline void releaseFreeMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

// One heap for every thread, set before any thread starts. glibc gives each thread that
// allocates its own heap, and the start-up check of every scene left 15 MB in one that no
// trim gave back; the game's threads (that check, the software rasteriser's) rarely allocate.
inline void oneHeap() {
#ifdef __GLIBC__
  mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace pk::engine

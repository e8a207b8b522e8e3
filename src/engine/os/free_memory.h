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

}  // namespace pk::engine

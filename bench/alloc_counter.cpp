/*
 * Counts heap allocations in two process-wide atomic counters while libc still does the
 * allocating. The throwing forms of new and ImGui's allocator add one to both counters; the
 * replaced malloc family adds one to the total alone. All of them take memory from libc's heap,
 * and every release goes back through __libc_free. A caller reads the counts before and after a
 * stretch of work and subtracts.
 */
#include "alloc_counter.h"

#include <imgui.h>

#include <cstdlib>
#include <new>

extern "C" {
// The wrappers below call these because a call to malloc from inside malloc would recurse.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
std::atomic<int64_t> g_ours{0}, g_all{0};
inline void countAll() { g_all.fetch_add(1, std::memory_order_relaxed); }
void* ourAlloc(size_t n) {
  g_ours.fetch_add(1, std::memory_order_relaxed);
  countAll();
  // Straight to libc, so one new counts once in g_all, not twice. A request for 0 bytes asks for
  // 1, since new must return a non-null pointer.
  void* p = __libc_malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
void* imguiAlloc(size_t n, void*) {
  g_ours.fetch_add(1, std::memory_order_relaxed);
  countAll();
  return __libc_malloc(n);
}
void imguiFree(void* p, void*) { __libc_free(p); }
}  // namespace

// The process's own malloc family: the executable's definitions come before libc's for every library.
extern "C" {
void* malloc(size_t n) { countAll(); return __libc_malloc(n); }
void* calloc(size_t a, size_t b) { countAll(); return __libc_calloc(a, b); }
void* realloc(void* p, size_t n) { countAll(); return __libc_realloc(p, n); }
void free(void* p) { __libc_free(p); }
void* memalign(size_t a, size_t n) { countAll(); return __libc_memalign(a, n); }
void* aligned_alloc(size_t a, size_t n) { countAll(); return __libc_memalign(a, n); }
int posix_memalign(void** out, size_t a, size_t n) {
  countAll();
  void* p = __libc_memalign(a, n);
  if (!p) return 12;
  *out = p;
  return 0;
}
}

void* operator new(size_t n) { return ourAlloc(n); }
void* operator new[](size_t n) { return ourAlloc(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return __libc_malloc(n ? n : 1); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return __libc_malloc(n ? n : 1); }
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t) noexcept { __libc_free(p); }

namespace pk::bench {

AllocCounts allocCounts() { return {g_ours.load(), g_all.load()}; }

void countImGuiAllocations() { ImGui::SetAllocatorFunctions(imguiAlloc, imguiFree, nullptr); }

}  // namespace pk::bench

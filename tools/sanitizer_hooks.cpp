// Linked into every program of a sanitizer build (PARKING_SANITIZE).
#include <dlfcn.h>

extern "C" {

// Libraries opened at run time (the GL driver, sound and desktop-bus plugins) stay loaded to
// the end, so a leak report names them and tools/sanitizer-suppressions.txt can match it.
int dlclose(void*) { return 0; }

// Reports are fatal even when a run forgets tools/sanitizer-env.sh.
const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

}  // extern "C"

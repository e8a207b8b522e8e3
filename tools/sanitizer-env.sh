# Sourced by tools/sanitize.sh and tools/fuzz.sh: how the sanitizers report, and what they leave out.
supp="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/sanitizer-suppressions.txt"
export ASAN_OPTIONS=detect_leaks=1:strict_init_order=1:check_initialization_order=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$supp:print_suppressions=0

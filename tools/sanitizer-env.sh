# Sourced by tools/sanitize.sh and tools/fuzz.sh: every sanitizer report is fatal, except those
# listed in tools/sanitizer-suppressions.txt. That one file holds the lines of every tool; each
# tool is handed its own kind (leak: for LeakSanitizer, the rest for UndefinedBehaviorSanitizer).
supp="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/sanitizer-suppressions.txt"
supp_dir=$(mktemp -d "${TMPDIR:-/tmp}/parking-sanitizers.XXXXXX")
grep -E '^leak:' "$supp" > "$supp_dir/lsan.txt" || true
grep -E '^[a-z-]+:' "$supp" | grep -v -E '^leak:' > "$supp_dir/ubsan.txt" || true
# verify_asan_link_order=0: stdbuf (the scene-sound test's line buffering) preloads its library
# ahead of gcc's shared ASan runtime, which otherwise refuses to start.
export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:verify_asan_link_order=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$supp_dir/ubsan.txt
export LSAN_OPTIONS=suppressions=$supp_dir/lsan.txt:print_suppressions=0

// Run-time options of the sanitizer build, linked into every test program so
// that the same settings hold under ctest, test discovery and a run by hand.

extern "C" {

// The program checks every large allocation for failure: a refused one
// returns null here too, as it does without the sanitizer.
const char* __asan_default_options() {
    return "detect_leaks=1:allocator_may_return_null=1:check_initialization_order=1";
}

const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

// Leaks inside the system's libraries (fonts, the platform plugin) are theirs to
// mend; the list names only those.
const char* __lsan_default_options() {
    return "suppressions=" QUILBA_LSAN_SUPPRESSIONS ":print_suppressions=0";
}
}

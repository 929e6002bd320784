// For test programs that mark job options in a PPD: libcups keeps a few strings of the PPD cache
// that cupsMarkOptions builds, even after ppdClose; that leak is the library's own, so the leak
// checker of the sanitizer build is told to pass over it. libcups has no frame pointers, so only
// the slow unwinder sees the cache function on those stacks. Include from the one source file of
// a test program (it defines the sanitizer's hook functions).
#pragma once

extern "C" const char* __lsan_default_suppressions() {
    return "leak:_ppdCacheCreateWithPPD\n";
}
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

// The jobenvelope CUPS filter: CUPS runs it with job id, user, title, copies, options and
// optionally the job file; it writes the job's MIME multipart envelope to standard output.
#include "filter/jobformatconverter.h"

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds only: libcups keeps a few bytes of the PPD cache that cupsMarkOptions builds
// beyond ppdClose (seen with every "media" option), which would turn every job into a leak
// failure. Only that allocation site is excused; finding it needs full malloc stacks, because
// libcups is built without frame pointers.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
extern "C" const char* __lsan_default_suppressions() {
    return "leak:_ppdCacheCreateWithPPD\n";
}
#endif

int main(int argc, const char** argv) {
    return qz::filterMain(argc, argv);
}

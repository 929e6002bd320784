// The jobenvelope CUPS filter: CUPS runs it with job id, user, title, copies, options and
// optionally the job file; it writes the job's MIME multipart envelope to standard output.
#include "filter/jobformatconverter.h"

int main(int argc, const char** argv) {
    return qz::filterMain(argc, argv);
}

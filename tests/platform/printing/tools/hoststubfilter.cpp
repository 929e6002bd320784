// A CUPS filter for the print-dialog host's scheduler tests. A command job's lines
// "Store <keyword> <value>" become "PPD: <keyword>=<value>" status lines, which the scheduler
// writes into the queue's PPD; any other job becomes one line "OPTIONS <argv[5]>" on standard
// output, which reaches the queue's device, so a test sees the options exactly as CUPS gave them.
#include <cstdio>
#include <sstream>
#include <string>

namespace {

std::string readAll(FILE* in) {
    std::string text;
    char buffer[8192];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
        text.append(buffer, got);
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 6 || argc > 7) {
        std::fputs("ERROR: usage: hoststubfilter job user title copies options [file]\n", stderr);
        return 1;
    }
    FILE* in = argc == 7 ? std::fopen(argv[6], "rb") : stdin;
    if (in == nullptr) {
        std::fprintf(stderr, "ERROR: cannot open %s\n", argv[6]);
        return 1;
    }
    const std::string job = readAll(in);
    if (in != stdin) {
        std::fclose(in);
    }
    if (job.rfind("#CUPS-COMMAND", 0) != 0) {
        std::printf("OPTIONS %s\n", argv[5]);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    std::istringstream lines(job);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("Store ", 0) != 0) {
            continue;
        }
        const std::size_t blank = line.find(' ', 6);
        if (blank == std::string::npos) {
            std::fprintf(stderr, "ERROR: bad line %s\n", line.c_str());
            return 1;
        }
        std::fprintf(stderr, "PPD: %s=%s\n", line.substr(6, blank - 6).c_str(),
                     line.substr(blank + 1).c_str());
    }
    return 0;
}

// A CUPS filter for the rig's own tests: it copies a print job behind a marker line, and for a
// command job it walks the OIDs named by "Walk <oid>" lines through the backend's SNMP side
// channel, printing what it got, so a test can see the whole path from filter to agent work.
#include <cstdio>
#include <cstring>
#include <cups/sidechannel.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

void printValue(const char* oid, const char* data, int length, void*) {
    std::printf("%s = %.*s\n", oid, length, data);
}

std::string readAll(FILE* in) {
    std::string text;
    char buffer[8192];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        text.append(buffer, got);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 6 || argc > 7) {
        std::fputs("ERROR: usage: rigfilter job user title copies options [file]\n", stderr);
        return 1;
    }
    FILE* in = argc == 7 ? std::fopen(argv[6], "rb") : stdin;
    if (!in) {
        std::fprintf(stderr, "ERROR: cannot open %s\n", argv[6]);
        return 1;
    }
    std::string job = readAll(in);
    if (in != stdin)
        std::fclose(in);

    if (job.rfind("#CUPS-COMMAND", 0) != 0) {
        std::printf("RIGFILTER uid=%d title=%s\n", static_cast<int>(getuid()), argv[3]);
        std::fwrite(job.data(), 1, job.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    std::istringstream lines(job);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("Walk ", 0) != 0)
            continue;
        std::string oid = line.substr(5);
        cups_sc_status_t status = cupsSideChannelSNMPWalk(oid.c_str(), 5.0, printValue, nullptr);
        if (status == CUPS_SC_STATUS_OK)
            std::printf("WALK %s ok\n", oid.c_str());
        else {
            std::fprintf(stderr, "ERROR: SNMP walk of %s failed with status %d\n", oid.c_str(),
                         static_cast<int>(status));
            return 1;
        }
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

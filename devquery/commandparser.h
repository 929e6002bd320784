// capsquery's command-file parser: reads the CUPS filter arguments and the command file, and
// hands "AutoConfigure", "<VendorCommandPrefix>.StoreSpecialPages" and
// "<VendorCommandPrefix>.StoreUserPresets" to their handlers.
#pragma once

#include "devquery/snmpwalker.h"

#include <cups/cups.h>
#include <cups/file.h>
#include <cups/ppd.h>
#include <iosfwd>
#include <memory>

namespace qz {

// What the parser's handlers use from outside: the SNMP walker of the auto-configuration and
// the stream of the status lines. Defaults: the backend's side channel and standard error.
struct CommandParserSeams {
    std::shared_ptr<SNMPWalker> walker;
    std::ostream* statusOut = nullptr;
};

// One per run: the job options, the queue's PPD (from the environment variable PPD) and the
// command file (standard input or the file argument).
class QVCommandParser {
public:
    // With 6 or 7 arguments (program job user title copies options [file]) parses the options,
    // opens and marks the PPD and opens the input; with any other count opens nothing. A PPD
    // that cannot be opened is left out (the handlers then answer their failures); a command
    // file that cannot be opened is reported on an "ERROR: " line and parse() then fails.
    QVCommandParser(int argc, const char* const* argv, CommandParserSeams seams = {});
    ~QVCommandParser();
    QVCommandParser(const QVCommandParser&) = delete;
    QVCommandParser& operator=(const QVCommandParser&) = delete;

    // Runs the directives of the command file; the exit status: 0 success, 1 failure (the
    // command file could not be opened, a store failed, or the sum of failed
    // auto-configurations). Stops before a directive once the stop flag is set.
    [[nodiscard]] int parse();

    // The PPD handle (null when none was opened).
    ppd_file_t* ppd() const { return m_ppd; }

private:
    int m_num_options = 0;
    cups_option_t* m_options = nullptr;
    ppd_file_t* m_ppd = nullptr;
    cups_file_t* m_infile = nullptr;
    unsigned m_bufsize = 1024;
    bool ownsInfile_ = false;
    bool unopenedInput_ = false;
    std::shared_ptr<SNMPWalker> walker_;
    std::ostream& statusOut_;
};

// The whole capsquery program: signal set-up, log level, one parser, its result as the exit
// status.
int commandFilterMain(int argc, const char* const* argv);

// True when the two texts are equal ignoring ASCII letter case.
[[nodiscard]] bool equalsIgnoringCase(const char* a, const char* b);

} // namespace qz

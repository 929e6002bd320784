// The command-file grammar (configuration lines, comments, case-insensitive directives) and
// the dispatch to the stores and the auto-configuration.
#include "devquery/commandparser.h"

// The PPD calls are libcups's PPD API, which libcups marks as deprecated; this driver is a PPD
// driver and keeps using it.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "base/driverlog.h"
#include "base/stopsignals.h"
#include "devquery/autoconfigure.h"
#include "devquery/specialpagesstore.h"
#include "devquery/userpresetstore.h"
#include "qz/buildconstants.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace qz {

namespace {

constexpr const char* kConstructorSignature =
    "QVCommandParser::QVCommandParser(int, const char **)";
constexpr const char* kParseSignature = "int QVCommandParser::parse()";
constexpr const char* kAutoConfigure = "AutoConfigure";

// Maps only A to Z, so 'C' becomes 'c' while digits, punctuation and bytes outside ASCII pass
// through unchanged, whatever the process locale is.
char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool equalsIgnoringCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (lowerAscii(*a) != lowerAscii(*b)) {
            return false;
        }
    }
    // At least one text has ended here, so the two are equal only if both have: "Auto" against
    // "AutoConfigure" compares the terminator with 'C' and gives false.
    return *a == *b;
}

// The status stream is held by reference, so a stream passed in the seams must outlive the parser.
QVCommandParser::QVCommandParser(int argc, const char* const* argv, CommandParserSeams seams)
    : walker_(seams.walker ? std::move(seams.walker) : defaultSNMPWalker()),
      statusOut_(seams.statusOut != nullptr ? *seams.statusOut : std::cerr) {
    writeLog(LogLevel::Full, "%s: BEGIN", kConstructorSignature);
    // The count includes the program name, so 6 means standard input and 7 adds a file. For any
    // other count m_infile stays null and parse() returns 0 without reading anything.
    if (argc == 6 || argc == 7) {
        m_num_options = cupsParseOptions(argv[5], 0, &m_options);
        if (const char* ppdPath = std::getenv("PPD")) {
            m_ppd = ppdOpenFile(ppdPath);
            if (m_ppd != nullptr) {
                // Defaults are marked before the job's options so that a choice made for the job
                // replaces the PPD's default; the reverse order would lose it.
                ppdMarkDefaults(m_ppd);
                cupsMarkOptions(m_ppd, m_num_options, m_options);
            }
        }
        if (argc == 6) {
            m_infile = cupsFileStdin();
            writeLog(LogLevel::Full, "%s: m_infile = (stdin)", kConstructorSignature);
        } else {
            m_infile = cupsFileOpen(argv[6], "r");
            ownsInfile_ = m_infile != nullptr;
            writeLog(LogLevel::Full, "%s: m_infile = %s", kConstructorSignature, argv[6]);
            if (m_infile == nullptr) {
                // Saved before logging, since a later library call may change errno and both
                // messages below need the original reason.
                const int error = errno;
                writeLog(LogLevel::Full, "%s: cannot open %s: %s", kConstructorSignature, argv[6],
                         std::strerror(error));
                statusOut_ << "ERROR: The command file cannot be opened: " << std::strerror(error)
                           << "\n"
                           << std::flush;
                // A null m_infile alone can't tell a failed open from a wrong argument count; this
                // flag makes parse() return 1 for the failed open only.
                unopenedInput_ = true;
            }
        }
        for (int i = 0; i < m_num_options; ++i) {
            writeLog(LogLevel::Full, "%s: m_options[%d]: %s=%s", kConstructorSignature, i,
                     m_options[i].name,
                     loggableValue(m_options[i].name, m_options[i].value).c_str());
        }
    } else {
        writeLog(LogLevel::Light, "Usage: %s job user title copies options [file]",
                 argc > 0 && argv[0] != nullptr ? argv[0] : "capsquery");
    }
    writeLog(LogLevel::Full, "%s: END", kConstructorSignature);
}

QVCommandParser::~QVCommandParser() {
    // Standard input belongs to the process; only a file this parser opened is closed.
    if (ownsInfile_) {
        cupsFileClose(m_infile);
    }
    cupsFreeOptions(m_num_options, m_options);
    if (m_ppd != nullptr) {
        ppdClose(m_ppd);
    }
}

int QVCommandParser::parse() {
    writeLog(LogLevel::Full, "%s: BEGIN", kParseSignature);
    if (unopenedInput_) {
        writeLog(LogLevel::Full, "%s: END", kParseSignature);
        return 1;
    }
    const std::string storeSpecialPages = std::string(VendorCommandPrefix) + ".StoreSpecialPages";
    const std::string storeUserPresets = std::string(VendorCommandPrefix) + ".StoreUserPresets";
    int sum = 0;
    std::vector<char> line(m_bufsize);
    // cupsFileGetConf points this into the line buffer, or sets it to null when the directive has
    // no value, so it holds only until the next read.
    char* value = nullptr;
    int lineNumber = 0;
    while (m_infile != nullptr &&
           cupsFileGetConf(m_infile, line.data(), line.size(), &value, &lineNumber) != nullptr) {
        const char* directive = line.data();
        writeLog(LogLevel::Full, "%s: command=%s value=%s", kParseSignature, directive,
                 value != nullptr ? value : "");
        // Checked after the read, so the directive just read is dropped and the sum of the runs so
        // far is returned.
        if (isCanceled()) {
            break;
        }
        // A directive matching none of the three names is logged above and otherwise skipped,
        // leaving the sum as it was.
        if (equalsIgnoringCase(directive, kAutoConfigure)) {
            QVAutoConfigure configure(m_ppd, walker_, statusOut_);
            // The handler continues on the same open file, just after the directive line. Each
            // failed run adds 1, so two failures return 2.
            sum += configure.autoconfigure(m_infile);
        } else if (equalsIgnoringCase(directive, storeSpecialPages.c_str())) {
            QVSpecialPagesStore store(statusOut_);
            const int result = store.storeData(m_infile);
            writeLog(LogLevel::Full, "%s: END", kParseSignature);
            // Ends the run with the store's own result, so nothing left in the file is taken for
            // another directive.
            return result;
        } else if (equalsIgnoringCase(directive, storeUserPresets.c_str())) {
            QVUserPresetStore store(statusOut_);
            const int result = store.storeData(m_infile, value);
            writeLog(LogLevel::Full, "%s: END", kParseSignature);
            return result;
        }
    }
    writeLog(LogLevel::Full, "%s: END", kParseSignature);
    return sum;
}

int commandFilterMain(int argc, const char* const* argv) {
    setupSignalHandlers();
    // Loaded before the parser is made, because its constructor already writes log lines.
    loadLogLevel();
    QVCommandParser parser(argc, argv);
    return parser.parse();
}

} // namespace qz

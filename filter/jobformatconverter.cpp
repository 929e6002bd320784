// The jobenvelope converter: writes the MIME header and the JMF part, builds the JDF ticket
// through the ticket generator into a temporary file and copies it out, then streams pstops'
// output framed by PJL; every failure ends the run with status 1 and one "ERROR: " line.
#include "filter/jobformatconverter.h"

#include "base/driverlog.h"
#include "base/stopsignals.h"
#include "filter/jobformatconverter-rows.h"
#include "filter/jobformatconverter-stream.h"
#include "filter/jobinfo.h"
#include "filter/jobticketinfo.h"
#include "filter/pstopsoptions.h"
#include "platform/foundation/uniquefd.h"
#include "platform/tqg/job.h"

#include <array>
#include <boost/lexical_cast.hpp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cups/file.h>
#include <fcntl.h>
#include <new>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace qz {

namespace {

constexpr const char* kErrorTag = "PX9 PX7 PZ2";

// One line on the job's standard error, read by cupsd into the job's log and state message.
void reportError(const std::string& message) {
    std::fprintf(stderr, "ERROR: %s\n", message.c_str());
    std::fflush(stderr);
}

// Where the options are among the filter's arguments and among pstops' arguments.
constexpr int kOptionsArgument = 5;
constexpr std::size_t kPstopsOptionsIndex = 5;

// Closes a CUPS file on every path out of a step.
struct CupsFileCloser {
    void operator()(cups_file_t* file) const { cupsFileClose(file); }
};
using CupsFilePtr = std::unique_ptr<cups_file_t, CupsFileCloser>;

// Removes the job's ticket file when the run leaves convertToMime, whichever way it leaves.
class TicketFileRemover {
public:
    explicit TicketFileRemover(JobInfo& job) : job_(job) {}
    ~TicketFileRemover() { static_cast<void>(job_.cleanEnvironment()); } // logs its own failure
    TicketFileRemover(const TicketFileRemover&) = delete;
    TicketFileRemover& operator=(const TicketFileRemover&) = delete;

private:
    JobInfo& job_;
};

// Creates a new ticket file in the job's TMPDIR (/tmp when unset), readable and writable by the
// filter's user only, never through a link or over an existing file; answers its descriptor
// and puts its path into *path, or -1 with errno set.
int createPrivateTicketFile(std::string* path) {
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string folder = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
    std::random_device seed;
    std::mt19937_64 random(static_cast<std::uint64_t>(seed()) << 32 ^ seed() ^
                           static_cast<std::uint64_t>(getpid()));
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "/qzticket-%016llx.jdf",
                      static_cast<unsigned long long>(random()));
        const std::string candidate = folder + name;
        const int fd =
            ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            *path = candidate;
            return fd;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

// Writes all of text to the descriptor; false on a failed or short write.
bool writeWholeText(int fd, const char* text, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        text += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

// The pstops command line as the log may show it: the option argument through the log filter.
std::string loggableCommand(const std::vector<std::string>& argv, std::size_t optionsIndex) {
    std::string command;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        command +=
            (i == 0 ? "" : " ") + (i == optionsIndex ? loggableOptions(argv[i].c_str()) : argv[i]);
    }
    return command;
}

TicketDataFactory& ticketDataFactory() {
    static TicketDataFactory factory;
    return factory;
}

TicketGeneratorCall& ticketGenerator() {
    static TicketGeneratorCall call;
    return call;
}

std::shared_ptr<job_ticket_generator::JobTicketInfoIF> makeTicketData(JobInfo& job) {
    if (ticketDataFactory()) {
        return ticketDataFactory()(job);
    }
    return job_ticket_generator::newJobTicketInfo(job);
}

int generateTicket(job_ticket_generator::Job& generator, char** text,
                   job_ticket_generator::JobTicketInfoIF* info, bool debug) {
    if (ticketGenerator()) {
        return ticketGenerator()(text, info, debug);
    }
    return generator.createJobTicket(text, info, nullptr, nullptr, debug);
}

} // namespace

void setTicketDataFactoryForTesting(TicketDataFactory factory) {
    ticketDataFactory() = std::move(factory);
}

void setTicketGeneratorForTesting(TicketGeneratorCall call) {
    ticketGenerator() = std::move(call);
}

JobFormatConverter::JobFormatConverter(int argc, const char** argv)
    : jobInfo_(JobInfo::createJobInfo(argc, argv)) {}

JobFormatConverter::JobFormatConverter(std::shared_ptr<JobInfo> jobInfo)
    : jobInfo_(std::move(jobInfo)) {}

JobFormatConverter::~JobFormatConverter() = default;

bool JobFormatConverter::convertToMime() {
    static const char* const kSignature = "bool JobFormatConverter::convertToMime()";
    writeLog(LogLevel::Light, "BEGIN: %s", kSignature);
    if (!jobInfo_) {
        reportError("The PPD file named by the PPD environment variable cannot be opened");
        writeLog(LogLevel::Light, "END: %s", kSignature);
        return true;
    }
    const TicketFileRemover remover(*jobInfo_);
    try {
        const int status = makeMimeFormat(*jobInfo_);
        if (status != 0) {
            // The driver log's fixed line for this failure, on top of the step's own report.
            writeLog(LogLevel::Full, "ERROR: Writing MIME Section is failed!!!");
            static_cast<void>(jobInfo_->cleanEnvironment()); // logs its own failure
            writeLog(LogLevel::Light, "END: %s", kSignature);
            return true;
        }
        static_cast<void>(jobInfo_->cleanEnvironment()); // logs its own failure
    } catch (const boost::bad_lexical_cast& error) {
        writeLog(LogLevel::Full, "%s: %s, source = %s, target = %s", kSignature, error.what(),
                 error.source_type().name(), error.target_type().name());
        writeLog(LogLevel::Light, "END: %s", kSignature);
        reportError(std::string("The job settings could not be converted: ") + error.what());
        return true;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        writeLog(LogLevel::Full, "ERROR: Unknown exception is occured!");
        reportError(error.what());
        writeLog(LogLevel::Light, "END: %s", kSignature);
        return true;
    } catch (...) {
        writeLog(LogLevel::Full, "ERROR: Unknown exception is occured!");
        reportError("The job envelope could not be written");
        writeLog(LogLevel::Light, "END: %s", kSignature);
        return true;
    }
    writeLog(LogLevel::Light, "END: %s", kSignature);
    return false;
}

int JobFormatConverter::makeMimeFormat(JobInfo& job) {
    static const char* const kSignature = "int JobFormatConverter::makeMimeFormat(JobInfo&)";
    writeLog(LogLevel::Light, "BEGIN: %s", kSignature);
    int status = 0;
    if (isCanceled()) {
        reportError("The job was stopped before its output began");
        status = 1;
    } else {
        try {
            writeMimeHeader(job);
            writeBoundary();
            writeJMFPart(job);
            writeBoundary();
            status = writeJDFPart(job);
            if (status == 0 && isCanceled()) {
                throw EnvelopeStopped("the job was cancelled before its PostScript was sent");
            }
            if (status == 0) {
                writeBoundary();
                status = writePSPart(job);
            }
            if (status == 0) {
                writeCloseBoundary();
            }
        } catch (const EnvelopeWriteError& error) {
            reportError(error.what());
            status = 1;
        } catch (const EnvelopeStopped& error) {
            // A cancelled job never looks finished at the printer: the envelope stays open.
            reportError(std::string(error.what()) + "; the job envelope was not closed");
            status = 1;
        }
        if (status != 0) {
            // The driver log's fixed line for a failed run, which support searches for.
            writeLog(LogLevel::Full, "%s: an error occured, see above log...", kSignature);
        }
    }
    writeLog(LogLevel::Light, "END: %s: status=%d", kSignature, status);
    return status;
}

void JobFormatConverter::writeMimeHeader(JobInfo& job) {
    writeToStdout(mimeHeaderText(job.modelName(), job.driverVersion(), osVersionString()));
}

void JobFormatConverter::writeBoundary() {
    writeToStdout(envelope::kBoundaryLine);
}

void JobFormatConverter::writeJMFPart(JobInfo& job) {
    const std::string jmf = createSubmitNewJobJMF(job.contentIDHost());
    writeToStdout(envelope::kJmfPartHeader);
    writeToStdout(jmf + "\r\n");
}

int JobFormatConverter::writeJDFPart(JobInfo& job) {
    writeToStdout(jdfPartHeader(job.contentIDHost()));
    if (createJobTicketFile(job) != 0) {
        // The driver log's fixed line for this failure, on top of the step's own report.
        writeLog(LogLevel::Full, "FILTER: ERROR: TQG Error");
        return 1;
    }
    writeLog(LogLevel::Full, "FILTER: the JDF file is created %s", job.ticketFileName().c_str());
    return copyJobTicketFile(job);
}

int JobFormatConverter::createJobTicketFile(JobInfo& job) {
    auto generator = std::make_shared<job_ticket_generator::Job>();
    std::string name;
    const int fd = createPrivateTicketFile(&name);
    if (fd < 0) {
        writeLog(LogLevel::Full, "FILTER: failed to create a ticket file");
        reportError(std::string("No temporary file for the job ticket: ") + std::strerror(errno));
        return 1;
    }
    job.setTicketFileName(name);
    platform::UniqueFd file(fd);

    const std::shared_ptr<job_ticket_generator::JobTicketInfoIF> info = makeTicketData(job);
    if (!info) {
        reportError("The job's ticket data could not be built");
        return 1;
    }
    // The PostScript step tells pstops what the ticket settled on, so the two never disagree.
    if (const auto* ours = dynamic_cast<const job_ticket_generator::JobTicketInfo*>(info.get())) {
        job.setSettledItems(ours->settledItems());
    }
    const bool debug = isDebugMode();
    char* text = nullptr;
    const int generatorStatus = generateTicket(*generator, &text, info.get(), debug);
    writeLog(LogLevel::Full, debug ? "Debug Mode" : "Normal Mode");
    if (generatorStatus != 0 || text == nullptr) {
        std::fprintf(stderr, "%s: %s : %s: %i\n", "ERROR", kErrorTag, "Job ticket generator status",
                     generatorStatus);
        std::fflush(stderr);
        info->clear();
        return 1;
    }
    if (!writeWholeText(file.get(), text, std::strlen(text)) || ::close(file.release()) != 0) {
        reportError("The job ticket could not be written to its temporary file");
        info->clear();
        return 1;
    }
    return info->clear();
}

int JobFormatConverter::copyJobTicketFile(JobInfo& job) {
    // Opened again without following a link: only the file this run created is copied out.
    const int fd = ::open(job.ticketFileName().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    CupsFilePtr file(fd >= 0 ? cupsFileOpenFd(fd, "r") : nullptr);
    if (!file) {
        if (fd >= 0) {
            ::close(fd);
        }
        writeLog(LogLevel::Full, "ERROR: The JDF ticket file couldn't be opened for reading");
        reportError("The job ticket file could not be opened for reading");
        return 1;
    }
    // The ticket may carry values the printer needs but the log must not see (secret items), so
    // only the sizes of the pieces are logged.
    std::array<char, 1024> piece{};
    std::size_t total = 0;
    for (;;) {
        const std::size_t got = cupsFileGetLine(file.get(), piece.data(), piece.size());
        if (got == 0) {
            break;
        }
        writeAllBytes(STDOUT_FILENO, piece.data(), got);
        total += got;
    }
    writeLog(LogLevel::Light, "\tcopied %zu bytes of the JDF ticket", total);
    return 0;
}

int JobFormatConverter::writePSPart(JobInfo& job) {
    writeToStdout(psPartHeader(job.contentIDHost()));
    writeToStdout(envelope::kPjlStart);
    if (writePSData(job) != 0) {
        // The driver log's fixed line for this failure, on top of the step's own report.
        writeLog(LogLevel::Full, "FILTER: ERROR: Writing PS Data to PS Stream failed!!!");
        return 1;
    }
    writeToStdout(envelope::kPjlEnd);
    return 0;
}

int JobFormatConverter::writePSData(JobInfo& job) {
    static const char* const kSignature = "int JobFormatConverter::writePSData(JobInfo&)";
    writeLog(LogLevel::Light, "BEGIN: %s", kSignature);
    const std::string options = serializePSOptions(job);
    const char* serverBin = std::getenv("CUPS_SERVERBIN");
    if (serverBin == nullptr) {
        throw std::runtime_error("CUPS_SERVERBIN is not set, so pstops cannot be found");
    }
    const std::vector<std::string> argv =
        pstopsArguments(std::string(serverBin) + "/filter/pstops", job.jobId(), job.user(),
                        job.title(), options, job.fileName());
    writeLog(LogLevel::Light, "\tpstops command => %s",
             loggableCommand(argv, kPstopsOptionsIndex).c_str());

    const ChildOutcome outcome = runChildToFd(argv, STDOUT_FILENO);
    int status = 0;
    if (outcome.started && isCanceled()) {
        throw EnvelopeStopped("the job was cancelled while pstops was running");
    }
    if (!outcome.started) {
        writeLog(LogLevel::Light, "\tERROR: Can't get the pstops output data");
        reportError("pstops could not be started: " + argv[0] + ": " +
                    std::strerror(outcome.startError));
        status = 1;
    } else if (outcome.termSignal != 0) {
        reportError("pstops was killed by signal " + std::to_string(outcome.termSignal));
        status = 1;
    } else if (!outcome.succeeded()) {
        reportError("pstops failed with exit status " + std::to_string(outcome.exitStatus));
        status = 1;
    } else {
        writeToStdout(envelope::kPsDataEnd);
    }
    writeLog(LogLevel::Light, "END: %s", kSignature);
    return status;
}

std::string JobFormatConverter::serializePSOptions(JobInfo& job) {
    static const char* const kSignature = "std::string JobFormatConverter::serializePSOptions()";
    writeLog(LogLevel::Light, "BEGIN: %s:", kSignature);
    const std::vector<PstopsOption> chosen =
        pstopsOptions(job.optionMap(), job.jobOptions(), job.settledItems());
    for (const auto& [name, value] : chosen) {
        writeLog(LogLevel::Light, "\t%s: (key, value) = (%s, %s)", "serializePSOptions",
                 name.c_str(), loggableValue(name, value.c_str()).c_str());
    }
    const std::string options = pstopsOptionText(chosen);
    writeLog(LogLevel::Light, "\tsrialized psoptions = %s",
             loggableOptions(options.c_str()).c_str());
    writeLog(LogLevel::Light, "END: %s:", kSignature);
    return options;
}

void JobFormatConverter::writeCloseBoundary() {
    writeToStdout(envelope::kCloseBoundary);
}

int filterMain(int argc, const char** argv) {
    // A reader that goes away makes the next write fail, so the job ends through its own error
    // path (status 1, ticket file removed) rather than being killed by SIGPIPE.
    setupSignalHandlers(BrokenPipe::failsTheWrite);
    if (argc < 6 || argc > 8) {
        std::printf("Usage: %s job user title copies options [file]\n",
                    argc > 0 && argv[0] != nullptr ? argv[0] : "jobenvelope");
        std::fflush(stdout);
        return 1;
    }
    try {
        loadLogLevel();
        writeLog(LogLevel::Light, "argc = %d", argc);
        for (int i = 0; i < argc; ++i) {
            // The options argument may carry secrets; it goes through the one log filter.
            writeLog(LogLevel::Light, "argv[%d]= >%s<", i,
                     i == kOptionsArgument ? loggableOptions(argv[i]).c_str() : argv[i]);
        }
        JobFormatConverter converter(argc, argv);
        return converter.convertToMime() ? 1 : 0;
    } catch (const std::bad_alloc&) {
        std::fputs("BAD ALLOC Exception\n", stderr);
        return 1;
    }
}

} // namespace qz

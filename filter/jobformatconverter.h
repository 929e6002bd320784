// The converter of the jobenvelope filter: turns one CUPS print job into the MIME multipart job
// envelope on standard output (JMF job submission, JDF ticket, PJL-framed pstops output).
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace job_ticket_generator {
class JobTicketInfoIF;
}

namespace qz {

class JobInfo;

// Makes the ticket data of a job; answers nullptr when it cannot be built.
using TicketDataFactory =
    std::function<std::shared_ptr<job_ticket_generator::JobTicketInfoIF>(JobInfo& job)>;
// Runs the ticket generator on the ticket data; answers its status and, on 0, the text in *text.
using TicketGeneratorCall =
    std::function<int(char** text, job_ticket_generator::JobTicketInfoIF* info, bool debug)>;

// Test seams of the JDF step: replace how the ticket data is made and how the generator is
// called; an empty function puts the real one back.
void setTicketDataFactoryForTesting(TicketDataFactory factory);
void setTicketGeneratorForTesting(TicketGeneratorCall call);

// One print job's conversion; made once per run by the program's entry.
class JobFormatConverter {
public:
    // Builds the job context from the filter arguments; a PPD that cannot be opened leaves
    // the converter without one, and convertToMime then fails at once.
    JobFormatConverter(int argc, const char** argv);
    // A converter of a job context the caller made (null: convertToMime fails at once).
    explicit JobFormatConverter(std::shared_ptr<JobInfo> jobInfo);
    virtual ~JobFormatConverter();
    JobFormatConverter(const JobFormatConverter&) = delete;
    JobFormatConverter& operator=(const JobFormatConverter&) = delete;

    // Writes the whole envelope to standard output and removes the ticket file; answers true
    // on failure (after an "ERROR: " line on standard error), false on success.
    [[nodiscard]] bool convertToMime();

private:
    [[nodiscard]] int makeMimeFormat(JobInfo& job);
    void writeMimeHeader(JobInfo& job);
    void writeBoundary();
    void writeJMFPart(JobInfo& job);
    [[nodiscard]] int writeJDFPart(JobInfo& job);
    [[nodiscard]] int createJobTicketFile(JobInfo& job);
    [[nodiscard]] int copyJobTicketFile(JobInfo& job);
    [[nodiscard]] int writePSPart(JobInfo& job);
    [[nodiscard]] int writePSData(JobInfo& job);
    std::string serializePSOptions(JobInfo& job);
    void writeCloseBoundary();

    std::shared_ptr<JobInfo> jobInfo_;
};

// The program's entry: checks the argument count (6 to 8), loads the log level and runs the
// converter; answers the process exit status, 0 on success and 1 on any failure.
int filterMain(int argc, const char** argv);

} // namespace qz

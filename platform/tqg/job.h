// The job-ticket generator: pulls the ticket data of one job through JobTicketInfoIF and writes
// it as a JDF 1.3 Combined digital-printing ticket. Values without a standard JDF home travel as
// <qz:Setting Key="ticket key" Value="ticket value"/> elements in our own extension namespace
// kTicketExtensionNamespace (prefix "qz"), so that a reader of ours gets every value back; so do
// values whose standard form other choices of the same setting share.
#pragma once

#include "platform/tqg/jobticketimport.h"
#include "platform/tqg/jobticketinfo.h"

#include <chrono>
#include <functional>
#include <string>

namespace job_ticket_generator {

// The namespace of the JDF and of our private extension.
inline constexpr const char* kJdfNamespace = "http://www.CIP4.org/JDFSchema_1_1";
inline constexpr const char* kTicketExtensionNamespace =
    "http://www.quorvane.example/schema/jdf-ticket";

// createJobTicket answers.
inline constexpr int kJobTicketOk = 0;
inline constexpr int kJobTicketBadArguments = 1; // null out-pointer or ticket data
inline constexpr int kJobTicketMissingText = 2;  // a job text slot answered null
inline constexpr int kJobTicketValueError = 3;   // getValue answered something unexpected
inline constexpr int kJobTicketXmlError = 4;     // libxml2 could not build or write the text

// One generator; the ticket text it hands out lives until the next call or its destruction.
class Job {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    using IdSource = std::function<std::string()>;

    // A generator on the system clock with random (UUID) job ids.
    Job();
    // A generator on the given clock and job-id source (tests).
    Job(Clock clock, IdSource ids);
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // Writes the JDF ticket of info; kJobTicketOk leaves in *out the NUL-terminated UTF-8 text,
    // ending with a line end, which this object owns; any other status leaves *out null (when
    // out is not null) and no text. The two reserved pointers are not used. debug indents the
    // text.
    int createJobTicket(char** out, JobTicketInfoIF* info, void* reserved1, void* reserved2,
                        bool debug);

    // Writes the JDF ticket of an export container (its items, special pages and media catalog
    // in the same ticket shape as a job's) to the file at path, replacing it whole; secret items
    // travel blank. False, with no file written, when the container is null, the ticket cannot
    // be built or the file cannot be written (logged). The reserved texts are not used; debug
    // indents the text.
    [[nodiscard]] bool generateJobTicket(JobTicketImportSetting* container,
                                         const std::wstring& path, const std::wstring& reserved1,
                                         const std::wstring& driverName,
                                         const std::wstring& driverVersion,
                                         const std::wstring& reserved2,
                                         const std::wstring& reserved3, bool debug);
    // The same ticket as text: kJobTicketOk and the text, or the createJobTicket status.
    [[nodiscard]] int exportJobTicketText(const JobTicketImportSetting& container,
                                          const std::wstring& driverName,
                                          const std::wstring& driverVersion, bool debug,
                                          std::string& text);

private:
    Clock clock_;
    IdSource ids_;
    std::string text_;
};

} // namespace job_ticket_generator

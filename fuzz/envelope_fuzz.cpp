// Fuzz target of a whole print job through the envelope writer: the first four input lines are
// the job's title, user, copies and options arguments, the rest its PostScript document. The job
// context is marked on the reference PPD, the ticket data built on a copy of the reference
// settings database, and the envelope written with a stand-in pstops that copies the document
// (CUPS_SERVERBIN names it; nothing leaves the process's own files). A job reported done is a
// complete envelope with well-formed JMF and JDF parts and the document framed by PJL; a job
// reported failed said why on standard error and is not closed.
// fuzz-deps: qzjobenvelope qzfilter qzresourcepaths
#include "filter/jobformatconverter-rows.h"
#include "filter/jobformatconverter.h"
#include "filter/jobticketinfo.h"
#include "fuzz/jobsupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <libxml/parser.h>
#include <sanitizer/common_interface_defs.h>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

std::filesystem::path gFolder;
int gStdout = -1;
int gStderr = -1;

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Points the descriptor at a new empty file of the private folder.
void redirect(int fd, const std::filesystem::path& path) {
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0 || dup2(file, fd) < 0) {
        std::abort();
    }
    close(file);
}

bool isWellFormedXml(std::string_view text) {
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "part.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlFreeDoc(doc);
    return doc != nullptr;
}

// The part after the headers up to the next boundary line; traps when it is not there.
std::string_view partAfter(std::string_view envelope, const std::string& headers) {
    const std::size_t start = envelope.find(headers);
    const std::size_t end =
        start == std::string_view::npos ? start : envelope.find(qz::envelope::kBoundaryLine, start);
    if (end == std::string_view::npos) {
        __builtin_trap();
    }
    return envelope.substr(start + headers.size(), end - start - headers.size());
}

void checkDoneEnvelope(std::string_view envelope, const qz::JobInfo& job,
                       const std::string& document) {
    const std::string ending = document + std::string(qz::envelope::kPsDataEnd) +
                               std::string(qz::envelope::kPjlEnd) +
                               std::string(qz::envelope::kCloseBoundary);
    if (envelope.rfind("MIME-Version: 1.0\r\n", 0) != 0 || !envelope.ends_with(ending)) {
        __builtin_trap();
    }
    if (!isWellFormedXml(partAfter(envelope, std::string(qz::envelope::kJmfPartHeader))) ||
        !isWellFormedXml(partAfter(envelope, qz::jdfPartHeader(job.contentIDHost())))) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/qz-envelope-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::abort();
    }
    gFolder = pattern;
    std::filesystem::create_directory(gFolder / "tmp");
    setenv("TMPDIR", (gFolder / "tmp").c_str(), 1);
    setenv("CUPS_SERVERBIN", QZ_FUZZ_SERVERBIN, 1);
    // Sanitizer reports still reach the real standard error while a job's is captured.
    gStdout = dup(STDOUT_FILENO);
    gStderr = dup(STDERR_FILENO);
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(gStderr)));
    qz::setTicketDataFactoryForTesting(
        [](qz::JobInfo& job) { return qzfuzz::referenceTicketData(job); });
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(gFolder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (arguments.size() < 4) {
        const std::size_t end = input.find('\n', start);
        arguments.push_back(input.substr(start, end == std::string::npos ? end : end - start));
        start = end == std::string::npos ? input.size() : end + 1;
        if (arguments.back().find('\0') != std::string::npos) {
            return 0; // argv texts end at their first NUL
        }
    }
    const std::string document = input.substr(start);
    const std::filesystem::path documentPath = gFolder / "job.ps";
    std::ofstream(documentPath, std::ios::binary | std::ios::trunc) << document;

    const auto job = qzfuzz::referenceJob({"fuzzqueue", "41", arguments[1], arguments[0],
                                           arguments[2], arguments[3], documentPath.string()});
    std::fflush(stdout);
    std::fflush(stderr);
    redirect(STDOUT_FILENO, gFolder / "envelope");
    redirect(STDERR_FILENO, gFolder / "stderr");
    const bool failed = qz::JobFormatConverter(job).convertToMime();
    std::fflush(stderr);
    dup2(gStdout, STDOUT_FILENO);
    dup2(gStderr, STDERR_FILENO);

    const std::string envelope = fileText(gFolder / "envelope");
    const std::string errors = fileText(gFolder / "stderr");
    if (!failed) {
        checkDoneEnvelope(envelope, *job, document);
    } else if (errors.find("ERROR: ") == std::string::npos ||
               envelope.ends_with(qz::envelope::kCloseBoundary)) {
        __builtin_trap(); // a failure nobody was told of, or a failed job that looks complete
    }
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(gFolder / "tmp", ignored)) {
        std::filesystem::remove_all(entry.path(), ignored);
    }
    return 0;
}

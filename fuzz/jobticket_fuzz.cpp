// Fuzz target of a print job's whole outside input on the job road: the first input line is the
// options argument, the rest the special-pages file capsquery kept for the job. The job context
// on the reference PPD, its ticket data and the JDF ticket are built from it; a ticket that the
// generator answers must be well-formed XML, and the special-pages file is always consumed or
// left, never half-read into a crash. PPD, settings database and key lists are read once
// (jobsupport.h). fuzz-deps: qzfilter qzresourcepaths
#include "filter/jobinfo.h"
#include "filter/jobticketinfo.h"
#include "fuzz/jobsupport.h"
#include "platform/tqg/job.h"
#include "qz/resourcepaths.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <libxml/parser.h>
#include <string>

namespace {

constexpr const char* kUuid = "6f1c2a3b-9d8e-4f70-a1b2-c3d4e5f60718";

std::string gTmpDir;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/qz-jobticket-fuzz-XXXXXX";
    gTmpDir = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    setenv("TMPDIR", gTmpDir.c_str(), 1);
    std::atexit([] {
        if (gTmpDir != "/tmp") {
            std::error_code ignored;
            std::filesystem::remove_all(gTmpDir, ignored);
        }
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = input.find('\n');
    std::string options = input.substr(0, lineEnd);
    if (options.find('\0') != std::string::npos) {
        return 0; // argv texts end at their first NUL
    }
    const std::string plistPath = gTmpDir + "/" + kUuid + ".plist";
    if (lineEnd != std::string::npos) {
        std::ofstream(plistPath, std::ios::binary) << input.substr(lineEnd + 1);
        options += std::string(" psp_uuid=") + kUuid;
    }
    const auto job = qzfuzz::referenceJob({"fuzzqueue", "23", "user", "title", "1", options});
    auto info = qzfuzz::referenceTicketData(*job);
    if (info) {
        job_ticket_generator::Job generator;
        char* text = nullptr;
        if (generator.createJobTicket(&text, info.get(), nullptr, nullptr, false) ==
            job_ticket_generator::kJobTicketOk) {
            if (text == nullptr) {
                __builtin_trap();
            }
            xmlDocPtr doc =
                xmlReadMemory(text, static_cast<int>(std::strlen(text)), "ticket.jdf", nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
            if (doc == nullptr) {
                __builtin_trap();
            }
            xmlFreeDoc(doc);
        }
        (void)info->clear(); // only empties the map; nothing to check
    }
    std::filesystem::remove(plistPath);
    return 0;
}

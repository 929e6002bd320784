// Helpers of the tests that run the driver's filters under the rig's private cupsd: a scheduler
// that runs capsquery for command jobs and the queue PPD that sends them there, sending a command
// file as a command job, clearing the queues, and the keyword lines of a queue's PPD text for
// comparing a PPD before and after a job.
#pragma once

#include "tests/rig/privatecupsd.h"
#include "tests/rig/rigsupport.h"
#include "tests/rig/testppd.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qz::rig {

// Points libcups' CUPS_SERVER at a scheduler for the life of the guard, then puts the old
// value back (or removes the variable when there was none).
class ScopedCupsServer {
public:
    explicit ScopedCupsServer(const std::string& server) {
        if (const char* old = std::getenv("CUPS_SERVER")) {
            old_ = old;
        }
        ::setenv("CUPS_SERVER", server.c_str(), 1);
    }
    ~ScopedCupsServer() {
        if (old_) {
            ::setenv("CUPS_SERVER", old_->c_str(), 1);
        } else {
            ::unsetenv("CUPS_SERVER");
        }
    }
    ScopedCupsServer(const ScopedCupsServer&) = delete;
    ScopedCupsServer& operator=(const ScopedCupsServer&) = delete;

private:
    std::optional<std::string> old_;
};

// A private cupsd on address with the capsquery program at capsqueryPath installed as the
// filter "capsquery", started; throws RigError when it does not start.
inline std::unique_ptr<PrivateCupsd> startCapsqueryCupsd(const std::string& address,
                                                         const std::string& capsqueryPath) {
    auto cupsd = std::make_unique<PrivateCupsd>(PrivateCupsdOptions{address});
    cupsd->installFilter(capsqueryPath, "capsquery");
    cupsd->start();
    return cupsd;
}

// The changes of a test queue PPD whose only filter is capsquery for command jobs, with the
// given keyword edits.
inline TestPpdSpec capsqueryCommandPpd(std::vector<PpdEdit> edits = {}) {
    return {std::move(edits), std::vector<std::string>{"application/vnd.cups-command 0 capsquery"}};
}

// Deletes every queue the scheduler holds (what a test leaves behind); failures are ignored.
inline void deleteAllQueues(PrivateCupsd& cupsd) {
    for (const auto& name : cupsd.queueNames()) {
        cupsd.deleteQueue(name);
    }
}

// Writes text to path and sends it to queue as a command job under the title; answers the job
// id (0 when the scheduler refused it). Throws RigError when the file cannot be written.
inline int submitCommandText(PrivateCupsd& cupsd, const std::string& queue, const std::string& path,
                             const std::string& text, const std::string& title) {
    writeFile(path, text);
    return cupsd.submitFile(queue, path, {{"document-format", "application/vnd.cups-command"}},
                            title);
}

// The keyword lines ("*Key: value") of a PPD text in order, "*%" comments left out.
inline std::vector<std::string> keywordLines(const std::string& ppd) {
    std::vector<std::string> lines;
    std::istringstream in(ppd);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("*", 0) == 0 && line.rfind("*%", 0) != 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

// The same keyword lines as a set, for asking which lines one PPD has and another lacks.
inline std::set<std::string> keywordLineSet(const std::string& ppd) {
    const std::vector<std::string> lines = keywordLines(ppd);
    return {lines.begin(), lines.end()};
}

} // namespace qz::rig

// The fixed pieces of the jobenvelope MIME envelope, the JMF job submission and the pstops
// command line; kept apart from the job context so that each row can be checked on its own.
#include "filter/jobformatconverter-rows.h"

#include "base/driverlog.h"
#include "platform/devtalk/jmf.h"

#include <cctype>
#include <memory>
#include <sys/utsname.h>

namespace qz {

std::string mimeHeaderText(const std::string& modelName, const std::string& driverVersion,
                           const std::string& osVersion) {
    std::string text;
    text += "MIME-Version: 1.0\r\n";
    // The boundary is named here without dashes; kBoundaryLine and kCloseBoundary put "--" before
    // the same text, so the three constants must change together.
    text += "Content-Type: multipart/related;boundary=";
    text += envelope::kBoundary;
    text += "\r\n";
    text += "(created with " + modelName + " driver version " + driverVersion +
            " on Apple Mac OS X " + osVersion + ")\r\n\r\n";
    return text;
}

std::string jdfPartHeader(const std::string& host) {
    return "Content-Type: application/vnd.cip4-jdf+xml\r\n"
           "Content-Transfer-Encoding: 8bit\r\n"
           "Content-ID: <JDF1@" +
           host +
           ".com>\r\n"
           "Content-Disposition: attachment;filename=\"JobTicket1.jdf\";\r\n\r\n";
}

std::string psPartHeader(const std::string& host) {
    return "Content-Type: application/postscript\r\n"
           "Content-Transfer-Encoding: 8bit\r\n"
           "Content-ID: <DATA1@" +
           host +
           ".com>\r\n"
           "Content-Disposition: attachment; filename=\"DataStream1.ps\";\r\n\r\n";
}

std::string jobReference(const std::string& host) {
    constexpr std::size_t kReferenceLimit = 255;
    std::string reference = "cid:JDF1@" + host + ".com";
    // The fixed text takes 13 bytes, so a host of up to 242 bytes fits uncut.
    if (reference.size() > kReferenceLimit) {
        reference.resize(kReferenceLimit);
    }
    return reference;
}

// Each pass copies one run of digits. For "6.1.0-18-amd64" the passes start at positions 0, 2 and
// 4, and the rest is not read.
std::string osVersionFromRelease(const std::string& release) {
    std::string version;
    std::size_t pos = 0;
    for (int number = 0; number < 3; ++number) {
        const std::size_t start = pos;
        // The cast is needed because isdigit is undefined for negative char values.
        while (pos < release.size() && std::isdigit(static_cast<unsigned char>(release[pos]))) {
            ++pos;
        }
        // No digit at this place, as in "", "6..1" or "6.1.", rejects the whole text.
        if (pos == start) {
            return "unknown";
        }
        if (number > 0) {
            version += '.';
        }
        version.append(release, start, pos - start);
        // Only the first two numbers need a dot after them, so "6.1" fails here while "6.1.0" may
        // end or go on with anything.
        if (number < 2) {
            if (pos >= release.size() || release[pos] != '.') {
                return "unknown";
            }
            ++pos;
        }
    }
    return version;
}

std::string osVersionString() {
    struct utsname names {};
    const std::string version =
        ::uname(&names) == 0 ? osVersionFromRelease(names.release) : std::string("unknown");
    writeLog(LogLevel::Light, "\tos_version => %s", version.c_str());
    return version;
}

std::string createSubmitNewJobJMF(const std::string& host) {
    const std::string reference = jobReference(host);
    devtalk::JmfFactory factory(envelope::kJmfFactoryName);
    std::unique_ptr<devtalk::Jmf> jmf =
        factory.newJmf(factory.newMessageCommandSubmitNewJob(reference));
    // The sender id must be added before toStr, which writes out the document.
    jmf->addAttribute(
        std::make_unique<devtalk::JmfAttribute>(devtalk::Jmf::SENDER_ID, envelope::kJmfSenderId));
    return jmf->toStr();
}

std::vector<std::string> pstopsArguments(const std::string& program, const std::string& jobId,
                                         const std::string& user, const std::string& title,
                                         const std::string& options, const std::string& fileName) {
    // The order is that of a CUPS filter's arguments, with the copies fixed at "1". runChildToFd
    // starts the first entry as the program.
    std::vector<std::string> argv{program, jobId, user, title, "1", options};
    // Without a file name a CUPS filter reads its standard input, which the child inherits, so an
    // empty argument must not be passed instead.
    if (!fileName.empty()) {
        argv.push_back(fileName);
    }
    return argv;
}

} // namespace qz

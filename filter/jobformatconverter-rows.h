// The fixed pieces of the MIME multipart job envelope that jobenvelope writes: header rows,
// part headers, PJL framing, the JMF job reference and the pstops command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qz {

namespace envelope {

inline constexpr std::string_view kBoundary = "unique-boundary";
inline constexpr std::string_view kBoundaryLine = "--unique-boundary\r\n";
inline constexpr std::string_view kCloseBoundary = "--unique-boundary--";
inline constexpr std::string_view kJmfPartHeader = "Content-Type: application/vnd.cip4-jmf+xml\r\n"
                                                   "Content-Transfer-Encoding: 8bit\r\n\r\n";
inline constexpr std::string_view kPjlStart = "\x1b%-12345X@PJL JOB\n"
                                              "@PJL ENTER LANGUAGE = POSTSCRIPT \n";
inline constexpr std::string_view kPsDataEnd = "\n";
inline constexpr std::string_view kPjlEnd = "\x1b%-12345X@PJL EOJ\n";
// The JMF's sender id, and the name the JMF factory is made with.
inline constexpr const char* kJmfSenderId = "JMFClient";
inline constexpr const char* kJmfFactoryName = "Factory";

} // namespace envelope

// Rows 1 to 3: MIME version, content type and the "(created with ...)" comment line, ending
// with the empty line; never fails.
std::string mimeHeaderText(const std::string& modelName, const std::string& driverVersion,
                           const std::string& osVersion);

// The JDF part's headers with the Content-ID "<JDF1@host.com>", ending with the empty line.
std::string jdfPartHeader(const std::string& host);

// The PostScript part's headers with the Content-ID "<DATA1@host.com>", ending with the empty
// line.
std::string psPartHeader(const std::string& host);

// "cid:JDF1@<host>.com", cut to 255 bytes as the fixed buffer of the job reference allows.
std::string jobReference(const std::string& host);

// The running system's version as "major.minor.fix", taken from the first three numbers of the
// kernel release (uname); "unknown" when the release does not start with three numbers.
std::string osVersionString();

// The same from a given release text ("6.1.0-18-amd64" gives "6.1.0"); "unknown" when fewer than
// three dot-separated numbers lead the text.
std::string osVersionFromRelease(const std::string& release);

// The complete JMF document (SenderID "JMFClient", one job submission command whose URL is the
// job reference of host); throws what the JMF library throws.
std::string createSubmitNewJobJMF(const std::string& host);

// The argument vector of pstops: the program, job id, user, title, "1", the option string and,
// when fileName is not empty, the file name.
std::vector<std::string> pstopsArguments(const std::string& program, const std::string& jobId,
                                         const std::string& user, const std::string& title,
                                         const std::string& options, const std::string& fileName);

} // namespace qz

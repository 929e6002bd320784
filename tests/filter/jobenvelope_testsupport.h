// Test helpers for the jobenvelope program: running it as CUPS does (argv[0] is the queue name,
// environment given per run) with a time limit, fake pstops programs, and splitting the MIME
// envelope it writes into its parts.
#pragma once

#include "tests/rig/appsocketsink.h"
#include "tests/rig/filetext.h"
#include "tests/rig/tempfolder.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace qztest {

using qz::rig::fileText;

// Writes a file with the given mode; throws on failure.
inline void spit(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    if (!out || ::chmod(path.c_str(), mode) != 0) {
        throw std::runtime_error("cannot write " + path);
    }
}

// One run of a program as a filter.
struct FilterRun {
    int exitCode = -1;  // -1 when killed or stopped at the limit
    int termSignal = 0; // the signal that ended it
    bool timedOut = false;
    std::string out;
    std::string err;
};

// What a run is started with.
struct FilterLaunch {
    std::string program;                    // path of the program
    std::vector<std::string> argv;          // argv[0] is what the program sees as its name
    std::map<std::string, std::string> env; // added to (or replacing) the test's environment
    std::vector<std::string> unset;         // removed from the environment
    std::string stdinPath = "/dev/null";    // the program's standard input
    std::chrono::milliseconds limit{60000}; // stopped (SIGKILL) after this
    std::function<void(pid_t, const std::string& outPath)> whileRunning; // called once started
};

// A scratch folder removed by the destructor.
class ScratchFolder {
public:
    // 0755: the filters under test may run as another user that must reach the folder.
    explicit ScratchFolder(const std::string& stem = "qzje") : folder_(stem, 0755) {}
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return folder_.path(); }
    std::string file(const std::string& name) const { return folder_.file(name); }
    // Makes a sub-folder (and parents) and answers its path.
    std::string folder(const std::string& name) const {
        const std::string command = "mkdir -p '" + file(name) + "'";
        if (std::system(command.c_str()) != 0) {
            throw std::runtime_error("mkdir failed");
        }
        return file(name);
    }

private:
    qz::rig::TempFolder folder_;
};

// Runs the program to its end (or the limit); stdout and stderr are captured in files of
// scratch. The child is always reaped before this returns.
inline FilterRun runFilter(const FilterLaunch& launch, const ScratchFolder& scratch) {
    static int counter = 0;
    const std::string stem = scratch.file("run" + std::to_string(++counter));
    const std::string outPath = stem + ".out";
    const std::string errPath = stem + ".err";

    std::map<std::string, std::string> envMap;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const auto eq = entry.find('=');
        if (eq != std::string::npos) {
            envMap[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
    }
    for (const auto& name : launch.unset) {
        envMap.erase(name);
    }
    for (const auto& [name, value] : launch.env) {
        envMap[name] = value;
    }
    std::vector<std::string> envStrings;
    for (const auto& [name, value] : envMap) {
        envStrings.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (auto& s : envStrings) {
        envp.push_back(s.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> args = launch.argv;
    std::vector<char*> argp;
    for (auto& s : args) {
        argp.push_back(s.data());
    }
    argp.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        const int in = ::open(launch.stdinPath.c_str(), O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) {
            _exit(127);
        }
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // The test program may ignore or block signals; the filter starts as cupsd starts it.
        ::signal(SIGPIPE, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(launch.program.c_str(), argp.data(), envp.data());
        _exit(127);
    }
    if (launch.whileRunning) {
        launch.whileRunning(pid, outPath);
    }
    FilterRun run;
    const auto end = std::chrono::steady_clock::now() + launch.limit;
    int status = 0;
    for (;;) {
        const pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got == pid) {
            break;
        }
        if (std::chrono::steady_clock::now() >= end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            run.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status) && !run.timedOut) {
        run.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.termSignal = WTERMSIG(status);
    }
    run.out = fileText(outPath);
    run.err = fileText(errPath);
    return run;
}

// Polls cond every few milliseconds until it holds or the limit passes; answers the last result.
inline bool waitUntil(const std::function<bool()>& cond, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!cond()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The first job the printer's sink received that is an envelope; "" when none arrives within
// the limit.
inline std::string envelopeAtPrinter(const qz::rig::AppSocketSink& sink,
                                     std::chrono::milliseconds limit) {
    std::string found;
    waitUntil(
        [&] {
            for (std::size_t i = 0; i < sink.jobCount(); ++i) {
                std::string bytes = sink.jobBytes(i);
                if (bytes.rfind("MIME-Version: 1.0\r\n", 0) == 0) {
                    found = std::move(bytes);
                    return true;
                }
            }
            return false;
        },
        limit);
    return found;
}

// True once the process has installed a handler for the signal (its SigCgt mask in /proc).
inline bool catchesSignal(pid_t pid, int signalNumber) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) {
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (signalNumber - 1)) & 1U;
        }
    }
    return false;
}

// One part of a MIME multipart: its header block (up to and including the empty line) and body.
struct MimePart {
    std::string headers;
    std::string body;
};

// The envelope cut at its boundary lines: the preamble (MIME header) and the parts. closed tells
// whether the envelope ends with the close boundary.
struct Envelope {
    std::string preamble;
    std::vector<MimePart> parts;
    bool closed = false;
};

inline Envelope splitEnvelope(const std::string& bytes) {
    static const std::string kLine = "--unique-boundary\r\n";
    static const std::string kClose = "--unique-boundary--";
    Envelope envelope;
    std::string rest = bytes;
    if (rest.size() >= kClose.size() &&
        rest.compare(rest.size() - kClose.size(), kClose.size(), kClose) == 0) {
        envelope.closed = true;
        rest.resize(rest.size() - kClose.size());
    }
    std::size_t pos = rest.find(kLine);
    envelope.preamble = rest.substr(0, pos);
    while (pos != std::string::npos) {
        const std::size_t start = pos + kLine.size();
        // The PostScript part is last and may itself hold anything; the JMF and JDF parts are
        // XML and cannot hold a boundary line.
        std::size_t next = envelope.parts.size() < 2 ? rest.find(kLine, start) : std::string::npos;
        const std::string chunk =
            rest.substr(start, next == std::string::npos ? std::string::npos : next - start);
        MimePart part;
        const std::size_t blank = chunk.find("\r\n\r\n");
        if (blank == std::string::npos) {
            part.headers = chunk;
        } else {
            part.headers = chunk.substr(0, blank + 4);
            part.body = chunk.substr(blank + 4);
        }
        envelope.parts.push_back(part);
        pos = next;
    }
    return envelope;
}

} // namespace qztest

// Starting, waiting for and stopping the rig's child processes with fork/exec, so that each
// child gets its own environment and the test process's environment stays untouched.
#include "tests/rig/childprocess.h"

#include "tests/rig/rigsupport.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace qz::rig {

namespace {

// Builds the null-terminated array that exec expects. The pointers lead into the strings of texts,
// which must outlive the result and stay unchanged.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (auto& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

int openOrDie(const char* path, int flags) {
    // Answers -1 with errno set on failure, for the caller to check. The mode counts only when
    // O_CREAT makes the file.
    int fd = open(path, flags | O_CLOEXEC, 0600);
    return fd;
}

} // namespace

// A name keeps the place where it first appeared and takes the last entry given for it: A=1, B=2
// with the overrides A=3, C=4 gives A=3, B=2, C=4. An entry without "=" counts as a name as a
// whole.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& overrides) {
    std::map<std::string, std::string> entries;
    std::vector<std::string> order;
    auto put = [&](const std::string& entry) {
        auto eq = entry.find('=');
        std::string name = entry.substr(0, eq);
        if (entries.find(name) == entries.end())
            order.push_back(name);
        entries[name] = entry;
    };
    for (char** e = environ; e && *e; ++e)
        put(*e);
    for (const auto& entry : overrides)
        put(entry);
    std::vector<std::string> result;
    for (const auto& name : order)
        result.push_back(entries[name]);
    return result;
}

// Learns through a pipe whether exec worked. The write end is close-on-exec, so a successful exec
// closes it and the parent reads end of file, while a failed one sends its errno first. The
// constructor therefore returns only after the outcome is known.
ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& envOverrides,
                           const std::string& stdoutPath, const std::string& stderrPath,
                           const std::string& stdinPath) {
    if (argv.empty())
        throw RigError("no program to start");
    // Copied and laid out before fork(), because the child must not allocate memory before exec.
    std::vector<std::string> args = argv;
    std::vector<std::string> env = mergedEnvironment(envOverrides);
    std::vector<char*> argp = pointers(args);
    std::vector<char*> envp = pointers(env);

    int in = openOrDie(stdinPath.c_str(), O_RDONLY);
    int out = openOrDie(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    int err = openOrDie(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    int report[2] = {-1, -1};
    if (in < 0 || out < 0 || err < 0 || pipe2(report, O_CLOEXEC) != 0) {
        int saved = errno;
        for (int fd : {in, out, err, report[0], report[1]})
            if (fd >= 0)
                close(fd);
        throw RigError("cannot prepare the files of " + argv[0] + ": " + std::strerror(saved));
    }

    pid_t child = fork();
    if (child < 0) {
        int saved = errno;
        for (int fd : {in, out, err, report[0], report[1]})
            close(fd);
        throw RigError("cannot fork for " + argv[0] + ": " + std::strerror(saved));
    }
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        sigset_t none;
        // A signal mask survives exec; without this, a SIGTERM blocked in the calling thread would
        // stay blocked in the child and stop() would have to wait for its SIGKILL.
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // The copies made by dup2() lack the close-on-exec flag, so they stay open in the new
        // program while the originals close.
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execvpe(argp[0], argp.data(), envp.data());
        // Reached only when execvpe() failed.
        int code = errno;
        ssize_t ignored = write(report[1], &code, sizeof code);
        (void)ignored;
        // Unlike exit(), runs no exit handlers and flushes no stdio buffers inherited from the
        // test process.
        _exit(127);
    }
    close(in);
    close(out);
    close(err);
    // As long as the parent held this end too, the read below would never see end of file.
    close(report[1]);
    int code = 0;
    ssize_t got;
    do {
        got = read(report[0], &code, sizeof code);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    pid_ = child;
    if (got == static_cast<ssize_t>(sizeof code)) {
        int status = 0;
        // Reaped here, since the destructor does not run after a throw from the constructor.
        waitpid(child, &status, 0);
        pid_ = 0;
        status_ = status;
        throw RigError("cannot start " + argv[0] + ": " + std::strerror(code));
    }
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0)
        stop();
}

// Also reaps the child: once it has exited, its status is stored and pid_ becomes 0, so that no
// later signal can hit a process that was given the same number.
bool ChildProcess::running() {
    if (pid_ <= 0)
        return false;
    int status = 0;
    pid_t got = waitpid(pid_, &status, WNOHANG);
    if (got == pid_) {
        status_ = status;
        pid_ = 0;
        return false;
    }
    return got == 0;
}

// Polls every 5 ms. The child is checked before the deadline, so one that has already exited
// yields its status even with a limit of 0.
std::optional<int> ChildProcess::wait(std::chrono::milliseconds limit) {
    Deadline deadline(limit);
    while (running()) {
        if (deadline.passed())
            return std::nullopt;
        pause(std::chrono::milliseconds(5));
    }
    return status_;
}

void ChildProcess::signal(int signalNumber) {
    if (pid_ > 0)
        kill(pid_, signalNumber);
}

// Can be called again after the child was reaped; it then sends nothing and answers the stored
// status, or -1 when there is none.
int ChildProcess::stop(std::chrono::milliseconds termLimit) {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        if (!wait(termLimit)) {
            // SIGKILL cannot be caught or ignored, so the wait that follows needs no limit.
            kill(pid_, SIGKILL);
            int status = 0;
            if (waitpid(pid_, &status, 0) == pid_)
                status_ = status;
            pid_ = 0;
        }
    }
    return status_.value_or(-1);
}

ProcessResult runProgram(const std::vector<std::string>& argv,
                         const std::vector<std::string>& envOverrides,
                         std::chrono::milliseconds limit, const std::string& stdinPath) {
    // Output goes to files and not to pipes, so a program that writes a lot cannot block on a full
    // pipe while the parent only waits.
    TempFolder folder("qzrig-run");
    ProcessResult result;
    {
        ChildProcess child(argv, envOverrides, folder.file("out"), folder.file("err"), stdinPath);
        if (!child.wait(limit)) {
            result.timedOut = true;
            child.stop(std::chrono::milliseconds(2000));
        }
        int status = child.status().value_or(-1);
        // A program stopped at the limit keeps exitCode -1 even if it answers SIGTERM with exit
        // status 0; if the signal kills it, termSignal becomes 15.
        if (WIFEXITED(status) && !result.timedOut)
            result.exitCode = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            result.termSignal = WTERMSIG(status);
    }
    result.out = fileText(folder.file("out"));
    result.err = fileText(folder.file("err"));
    return result;
}

} // namespace qz::rig

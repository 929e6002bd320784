// Byte streams of the jobenvelope filter: whole writes to standard output that end when the
// SIGTERM action (which does not restart system calls) asked the job to stop, and the pstops
// child piped through.
#include "filter/jobformatconverter-stream.h"

#include "base/stopsignals.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qz {

namespace {

std::string systemText(int errorNumber) {
    return std::strerror(errorNumber);
}

// Closes a descriptor once, keeping errno of an earlier failure intact.
void closeQuietly(int& fd) {
    if (fd >= 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        fd = -1;
    }
}

// Waits for the child, again after interruptions; fills the outcome's ending.
void reapChild(pid_t pid, ChildOutcome& outcome) {
    int status = 0;
    pid_t got;
    do {
        got = ::waitpid(pid, &status, 0);
    } while (got < 0 && errno == EINTR);
    if (got != pid) {
        return; // not our child any more: neither exited nor signalled as far as we know
    }
    if (WIFEXITED(status)) {
        outcome.exited = true;
        outcome.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.termSignal = WTERMSIG(status);
    }
}

} // namespace

void writeAllBytes(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        // A signal after part of the data went returns a short count, not EINTR: the stop flag
        // is looked at before every write, too.
        if (isCanceled()) {
            throw EnvelopeStopped("the job was cancelled while its output was written");
        }
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR && isCanceled()) {
                throw EnvelopeStopped("the job was cancelled while its output was written");
            }
            if (errno == EINTR) {
                continue;
            }
            throw EnvelopeWriteError("writing the job output failed: " + systemText(errno));
        }
        if (written == 0) {
            throw EnvelopeWriteError("writing the job output failed: nothing was accepted");
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void writeToStdout(std::string_view bytes) {
    writeAllBytes(STDOUT_FILENO, bytes.data(), bytes.size());
}

ChildOutcome runChildToFd(const std::vector<std::string>& argv, int outFd) {
    ChildOutcome outcome;
    if (argv.empty()) {
        outcome.startError = EINVAL;
        return outcome;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        outcome.startError = errno;
        return outcome;
    }
    int readFd = fds[0];
    int writeFd = fds[1];
    // A larger pipe lets pstops run ahead of our copying instead of waiting at every 64 KiB.
    (void)::fcntl(writeFd, F_SETPIPE_SZ, static_cast<int>(kPipeCapacity));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the child's standard output; both pipe ends close on exec.
    posix_spawn_file_actions_adddup2(&actions, writeFd, STDOUT_FILENO);
    // The filter ignores SIGPIPE; the child starts as CUPS starts a filter, with the default.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);

    pid_t pid = 0;
    const int spawnError =
        ::posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    closeQuietly(writeFd);
    if (spawnError != 0) {
        outcome.startError = spawnError;
        closeQuietly(readFd);
        return outcome;
    }
    outcome.started = true;

    std::array<char, kPipeBlockSize> block;
    try {
        for (;;) {
            if (isCanceled()) {
                throw EnvelopeStopped("the job was cancelled while pstops was running");
            }
            const ssize_t got = ::read(readFd, block.data(), block.size());
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                break; // a broken pipe read ends the data like end of file; the status decides
            }
            if (got == 0) {
                break;
            }
            writeAllBytes(outFd, block.data(), static_cast<std::size_t>(got));
            outcome.bytes += static_cast<std::size_t>(got);
        }
    } catch (...) {
        closeQuietly(readFd);
        ::kill(pid, SIGTERM);
        reapChild(pid, outcome);
        throw;
    }
    closeQuietly(readFd);
    reapChild(pid, outcome);
    return outcome;
}

} // namespace qz

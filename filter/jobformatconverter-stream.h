// Byte streams of the jobenvelope filter: whole writes to standard output that end when the job
// is cancelled, and pstops run as a child whose output is passed through in bounded blocks.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

// Thrown when a write to the envelope's output fails or comes up short; what() says why.
class EnvelopeWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown when the job was asked to stop (the stop flag is set) while its output was written.
class EnvelopeStopped : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The largest block read from the pstops pipe and written on in one go.
inline constexpr std::size_t kPipeBlockSize = 8192;
// The capacity asked for the pstops pipe (the kernel may give less); memory stays bounded by it.
inline constexpr std::size_t kPipeCapacity = 1 << 20;

// Writes every byte of data to the file descriptor, retrying writes interrupted by a signal
// other than a stop request; throws EnvelopeStopped once the stop flag is set (before a write,
// or when it interrupts one), EnvelopeWriteError when the descriptor refuses (EPIPE: the reader
// went away) or accepts nothing.
void writeAllBytes(int fd, const char* data, std::size_t size);

// writeAllBytes on standard output.
void writeToStdout(std::string_view bytes);

// How a child program ended.
struct ChildOutcome {
    bool started = false;  // false: the program could not be started (nothing was read)
    int startError = 0;    // the system error number when it could not be started
    bool exited = false;   // it ended by exiting (not by a signal)
    int exitStatus = -1;   // its exit status when it exited
    int termSignal = 0;    // the signal that ended it, if any
    std::size_t bytes = 0; // bytes passed from its standard output to ours
    // Started, exited with status 0.
    [[nodiscard]] bool succeeded() const { return started && exited && exitStatus == 0; }
};

// Starts argv[0] directly (no shell) with argv as its arguments, the inherited environment and
// standard input (SIGPIPE at its default action), and its standard output on a pipe that is
// copied to outFd in blocks of at most kPipeBlockSize bytes until end of file; then waits for
// it. A program that cannot be started answers started == false. A failed write to outFd throws
// EnvelopeWriteError, and a set stop flag EnvelopeStopped, after the child has been sent SIGTERM
// and reaped.
ChildOutcome runChildToFd(const std::vector<std::string>& argv, int outFd);

} // namespace qz

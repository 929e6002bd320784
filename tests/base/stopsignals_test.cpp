// Tests of the filters' stop signals, each run in a child process so the test program keeps its
// own signal actions: SIGTERM sets the stop flag, SIGPIPE ends the process by default.
#include "base/stopsignals.h"

#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(StopSignalsDeathTest, SigtermOnlySetsTheStopFlag) {
    EXPECT_EXIT(
        {
            qz::setupSignalHandlers();
            const bool before = qz::isCanceled();
            raise(SIGTERM);
            // The process goes on after the signal; the flag stays set.
            raise(SIGTERM);
            _exit(!before && qz::isCanceled() ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(StopSignalsDeathTest, SigtermDoesNotRestartAnInterruptedRead) {
    EXPECT_EXIT(
        {
            qz::setupSignalHandlers();
            int fds[2];
            if (pipe(fds) != 0) {
                _exit(4);
            }
            alarm(5); // The test ends by itself even if the signal never comes.
            if (fork() == 0) {
                usleep(100000);
                kill(getppid(), SIGTERM);
                _exit(0);
            }
            char byte;
            const ssize_t got = read(fds[0], &byte, 1);
            _exit(got == -1 && errno == EINTR && qz::isCanceled() ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(StopSignalsDeathTest, SigpipeIsResetToTheDefaultAction) {
    EXPECT_EXIT(
        {
            signal(SIGPIPE, SIG_IGN);
            qz::setupSignalHandlers();
            int fds[2];
            if (pipe(fds) != 0) {
                _exit(4);
            }
            close(fds[0]);
            const char byte = 'x';
            (void)!write(fds[1], &byte, 1);
            _exit(3);
        },
        ::testing::KilledBySignal(SIGPIPE), "");
}

TEST(StopSignalsTest, FlagIsClearAtStart) {
    EXPECT_FALSE(qz::isCanceled());
}

} // namespace

// Stop-signal set-up of the CUPS filters: SIGPIPE default or ignored, and a SIGTERM action that
// only sets the stop flag tested by the filters at their own points.
#include "base/stopsignals.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace qz {

namespace {

volatile std::sig_atomic_t gStopFlag = 0;

bool installAction(int signalNumber, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    return sigaction(signalNumber, &action, nullptr) == 0;
}

} // namespace

void setupSignalHandlers(BrokenPipe brokenPipe) {
    void (*const pipeAction)(int) = brokenPipe == BrokenPipe::failsTheWrite ? SIG_IGN : SIG_DFL;
    if (!installAction(SIGPIPE, pipeAction) || !installAction(SIGTERM, onTerminateSignal)) {
        std::perror("sigaction");
        std::exit(1);
    }
}

void onTerminateSignal(int) {
    gStopFlag = 1;
}

bool isCanceled() {
    return gStopFlag != 0;
}

} // namespace qz

// Entry of queueprobe, the set-up tool that prints the configured PPD of a new queue
// ("queueprobe device_uri ppdfile"); everything happens in autoSetupMain.
#include "devquery/queueprobe.h"

int main(int argc, char** argv) {
    return qz::autoSetupMain(argc, argv);
}

// papercabinet started from the command line for one queue: without options it opens the queue
// and lists its custom paper table; with -a it runs the queue's auto-configuration and waits for
// its job, answering 0 only when the job completed.
#include "base/driverlog.h"
#include "maintenance/papercabinetwindows.h"
#include "maintenance/qvappdelegate.h"
#include "model/ppd/custompaperppdstore.h"
#include "platform/appkit/application.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/dispatch.h"
#include "platform/printing/printingmanager.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kUsage = "usage: papercabinet [-a] queue\n"
                               "  -a  run the auto-configuration of the queue and wait for it\n";

// The longest an auto-configuration can take: the device query, the job's time limit and the
// polls around it.
constexpr std::chrono::seconds kRunLimit{60};

int usage() {
    std::fputs(kUsage, stderr);
    return 1;
}

// Lists the table as the window shows it: number, name, unit, width, length.
void listTable(const qz::CustomPaperTableController& controller) {
    const qz::CustomPaperTable* table = controller.tableDataDict();
    for (std::size_t row = 0; table != nullptr && row < table->numberOfRows(); ++row) {
        std::printf("%zu\t%s\t%s\t%s\t%s\n", row + 1,
                    table->text(qz::kCustomPaperNameKey, row).c_str(), table->unit(row).c_str(),
                    table->displayWidth(row).c_str(), table->displayLength(row).c_str());
    }
}

} // namespace

int main(int argc, char** argv) {
    bool autoconfigure = false;
    std::string queue;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-a") == 0) {
            autoconfigure = true;
        } else if (argv[i][0] == '-' || !queue.empty()) {
            return usage();
        } else {
            queue = argv[i];
        }
    }
    if (!platform::isUsableQueueName(queue)) {
        return usage();
    }

    qz::loadLogLevel();
    const std::shared_ptr<platform::NSApplication> app = platform::NSApp();
    app->setArguments({std::string("-") + qz::kQueueParameter, queue});
    auto delegate = std::make_shared<qz::QVAppDelegate>();
    app->setDelegate(delegate);
    platform::setApplicationDelegate(delegate);
    app->finishLaunching();
    if (delegate->ppdFile() == nullptr) {
        std::fprintf(stderr, "ERROR: papercabinet: cannot open the PPD of the queue %s\n",
                     queue.c_str());
        return 1;
    }
    qz::PapercabinetWindows windows = qz::buildPapercabinetWindows(delegate);
    windows.mainWindow->makeKeyAndOrderFront(nullptr);
    if (!autoconfigure) {
        listTable(*windows.paperController);
        return 0;
    }

    delegate->autoconfigure(nullptr);
    const bool ended = platform::pumpMainQueue(kRunLimit, [&] {
        return platform::BackgroundQueue::waitUntilIdle(std::chrono::milliseconds(0)) &&
               !windows.updateWindow->isVisible();
    });
    platform::drainMainQueue();
    if (!ended || delegate->lastError()) {
        std::fprintf(stderr, "ERROR: papercabinet: %s\n",
                     delegate->bundle()->localizedString(qz::kGetPrinterInfoErrorKey, "").c_str());
        return 1;
    }
    std::printf("Auto-configuration of %s completed (job %d)\n", queue.c_str(),
                delegate->lastJobId());
    return 0;
}

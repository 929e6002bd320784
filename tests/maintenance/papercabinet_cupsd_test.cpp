// papercabinet against a private cupsd whose command jobs run the built capsquery, on the test
// printer, driven through its windows: Auto Configure completes and the update window closes
// without an alert; a paused queue runs into the time limit, its job is cancelled and the error
// sheet shows; Cancel does the same at once; a printer whose JMF endpoint answers 404 ends with
// the error sheet; and a table of edits sent from the custom paper window is what the queue's
// PPD then holds, as the store and the dialog's loader read it back.
#include "maintenance/papercabinetwindows.h"
#include "model/database/capsdb.h"
#include "model/database/metadata.h"
#include "model/items/pickoneitem.h"
#include "model/items/tableitem.h"
#include "model/loaders/custompapersizeloader.h"
#include "model/ppd/custompaperppdstore.h"
#include "model/ppd/ppd.h"
#include "platform/appkit/testing/uidriver.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/locale.h"
#include "platform/printing/hostcallback.h"
#include "qz/resourcepaths.h"
#include "tests/rig/childprocess.h"
#include "tests/rig/cupsdtestsupport.h"
#include "tests/rig/filetext.h"
#include "tests/rig/privatecupsd.h"
#include "tests/rig/testppd.h"
#include "tests/rig/testprinter.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <algorithm>
#include <cups/cups.h>
#include <cups/ppd.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef QZ_CAPSQUERY_PATH
#error "QZ_CAPSQUERY_PATH must name the built capsquery"
#endif
#ifndef QZ_PAPERCABINET_PATH
#error "QZ_PAPERCABINET_PATH must name the built papercabinet"
#endif

namespace {

using namespace std::chrono_literals;
using platform::testing::UiDriver;
using ::testing::HasSubstr;
namespace rig = qz::rig;

// The sheet shows this one text whatever went wrong; the tests tell the causes apart through
// lastError().
constexpr const char* kErrorMessage = "The printer information could not be obtained.";

class PapercabinetCupsd : public ::testing::Test {
protected:
    // Order matters: the scheduler is started with the printer's address, and the queue needs both
    // the running scheduler and the PPD file written just before.
    void SetUp() override {
        qz::Metadata::resetSharedInstanceForTesting();
        printer_ = std::make_unique<rig::TestPrinter>();
        cupsd_ = rig::startCapsqueryCupsd(printer_->address(), QZ_CAPSQUERY_PATH);
        rig::writeTestPpd(qz::ReferencePpdPath, work_.file("queue.ppd"),
                          rig::capsqueryCommandPpd());
        cupsd_->addQueue(kQueue, printer_->deviceUri(), work_.file("queue.ppd"));
        // The environment variable and the libcups call are both needed: cupsSetServer holds for
        // the calling thread, while other threads, such as the one running the watch, take the
        // server from the environment.
        setenv("CUPS_SERVER", cupsd_->server().c_str(), 1);
        cupsSetServer(cupsd_->server().c_str());
        qz::clearJobMonitorStop();
    }
    void TearDown() override {
        // The watch must have ended while its scheduler, windows and delegate still exist. After
        // that the windows go before the delegate, and the scheduler before the printer it talks
        // to.
        EXPECT_TRUE(platform::pumpMainQueue(
            20s, [] { return platform::BackgroundQueue::waitUntilIdle(0ms); }));
        platform::drainMainQueue();
        windows_ = {};
        platform::NSApplication::sharedApplication()->resetForTesting();
        platform::setApplicationDelegate(nullptr);
        delegate_.reset();
        qz::clearJobMonitorStop();
        unsetenv("CUPS_SERVER");
        // A null name returns libcups to its default server, so later tests do not ask a scheduler
        // that is gone.
        cupsSetServer(nullptr);
        qz::Metadata::resetSharedInstanceForTesting();
        cupsd_.reset();
        printer_.reset();
    }

    // Starts the application for the queue as its launch does, with its windows.
    void launch(qz::JobMonitorTiming timing = {200ms, 30s}) {
        const auto app = platform::NSApplication::sharedApplication();
        // The queue name counts only after -prdt; a bare name is ignored, as the first test shows.
        app->setArguments({"-prdt", kQueue});
        delegate_ = std::make_shared<qz::QVAppDelegate>(
            nullptr, std::make_shared<platform::Bundle>(std::string(qz::ResourcesSourceDir) +
                                                        "/papercabinet"));
        // Set before the launch, so the timing is in place when a test clicks Auto Configure. The
        // clock here is the real one, which is why the tests shorten the intervals.
        delegate_->setMonitorTiming(timing);
        app->setDelegate(delegate_);
        platform::setApplicationDelegate(delegate_);
        app->finishLaunching();
        // Finishing the launch opens the queue's PPD. Without it the windows would have nothing to
        // show, so the test stops here with the CUPS error.
        ASSERT_NE(delegate_->ppdFile(), nullptr) << cupsLastErrorString();
        windows_ = qz::buildPapercabinetWindows(delegate_);
        windows_.mainWindow->makeKeyAndOrderFront(nullptr);
    }
    // Pumps the main queue until the watch has ended and the update window is closed.
    void waitForTheWatch() {
        // Idle alone is not enough, because the window is closed by a block the watch posts to the
        // main queue. The 60 s lie above the longest watch limit used here, 30 s, so a watch that
        // times out still ends inside the wait.
        EXPECT_TRUE(platform::pumpMainQueue(60s, [&] {
            return platform::BackgroundQueue::waitUntilIdle(0ms) &&
                   !windows_.updateWindow->isVisible();
        })) << cupsd_->errorLog();
        platform::drainMainQueue();
    }
    static void expectErrorSheet(const UiDriver& ui) {
        // Stops the helper when the count is wrong, since the lines below read the first alert.
        ASSERT_EQ(ui.alerts().size(), 1u);
        EXPECT_TRUE(ui.alerts()[0].sheet);
        EXPECT_EQ(ui.alerts()[0].messageText, kErrorMessage);
        EXPECT_EQ(ui.alerts()[0].buttons, std::vector<std::string>{"OK"});
    }

    static constexpr const char* kQueue = "qpc7100";
    std::unique_ptr<rig::TestPrinter> printer_;
    std::unique_ptr<rig::PrivateCupsd> cupsd_;
    rig::TempFolder work_{"qzpapercabinet-work", 0755};
    std::shared_ptr<qz::QVAppDelegate> delegate_;
    qz::PapercabinetWindows windows_;
};

TEST_F(PapercabinetCupsd, WithoutTheQueueParameterNothingIsOpened) {
    const auto app = platform::NSApplication::sharedApplication();
    // The queue's name is given without the -prdt in front of it.
    app->setArguments({kQueue});
    delegate_ = std::make_shared<qz::QVAppDelegate>();
    app->setDelegate(delegate_);
    app->finishLaunching();
    EXPECT_EQ(delegate_->queueName(), "");
    EXPECT_EQ(delegate_->ppdFile(), nullptr);
    EXPECT_FALSE(qz::Metadata::sharedInstance()->ppdObject());
}

TEST_F(PapercabinetCupsd, AutoConfigurationCompletesAndTheUpdateWindowCloses) {
    launch();
    EXPECT_EQ(delegate_->queueName(), kQueue);
    UiDriver ui(windows_.mainWindow);
    ui.setStrictAlerts(true);
    ui.click(windows_.autoConfigureButton);
    EXPECT_TRUE(windows_.updateWindow->isVisible());
    // The job is submitted during the click, so its id can be read at once, before the watch has
    // ended.
    const int job = delegate_->lastJobId();
    ASSERT_GT(job, 0);
    waitForTheWatch();
    // The scheduler is asked for the job's state as well, since a closed window would not show how
    // the job ended.
    EXPECT_EQ(cupsd_->jobState(job), IPP_JSTATE_COMPLETED) << cupsd_->errorLog();
    EXPECT_FALSE(windows_.updateWindow->isVisible());
    EXPECT_TRUE(ui.alerts().empty());
    EXPECT_FALSE(delegate_->lastError());
    EXPECT_THAT(cupsd_->queuePpd(kQueue), HasSubstr("*QZMedia"));
}

TEST_F(PapercabinetCupsd, APausedQueueReachesTheTimeLimitAndItsJobIsCancelled) {
    // A disabled queue still accepts jobs but does not process them, so the job stays pending and
    // the watch has to end it. This is done before the launch.
    ASSERT_EQ(cupsd_->runClient({"cupsdisable", kQueue}).exitCode, 0);
    // A poll each 100 ms and a limit of 1.5 s keep the real waiting short.
    launch({100ms, 1500ms});
    UiDriver ui(windows_.mainWindow);
    ui.click(windows_.autoConfigureButton);
    const int job = delegate_->lastJobId();
    ASSERT_GT(job, 0);
    waitForTheWatch();
    EXPECT_EQ(cupsd_->jobState(job), IPP_JSTATE_CANCELED);
    expectErrorSheet(ui);
    // The sheet looks the same after Cancel, so the kind of error is what proves that the limit
    // ended the watch.
    EXPECT_EQ(delegate_->lastError(), qz::AutoConfigureError::timeLimit);
}

TEST_F(PapercabinetCupsd, CancelStopsTheWatchAndCancelsTheJob) {
    ASSERT_EQ(cupsd_->runClient({"cupsdisable", kQueue}).exitCode, 0);
    // The limit is far longer than the test needs, so the job's end must come from the Cancel
    // button and not from the time running out.
    launch({100ms, 30s});
    UiDriver ui(windows_.mainWindow);
    ui.click(windows_.autoConfigureButton);
    const int job = delegate_->lastJobId();
    ASSERT_GT(job, 0);
    // Clicked right after the submission, possibly before the first poll. The request is kept
    // either way, and the watch acts on it after its next poll.
    ui.click(windows_.cancelButton);
    waitForTheWatch();
    EXPECT_EQ(cupsd_->jobState(job), IPP_JSTATE_CANCELED);
    expectErrorSheet(ui);
    EXPECT_EQ(delegate_->lastError(), qz::AutoConfigureError::stopped);
}

TEST_F(PapercabinetCupsd, APrinterAnswering404ShowsTheError) {
    // Set before the job is submitted, so its first request already meets the 404.
    printer_->jmf().setMode(rig::JmfMode::NotFound);
    launch();
    UiDriver ui(windows_.mainWindow);
    ui.click(windows_.autoConfigureButton);
    const int job = delegate_->lastJobId();
    ASSERT_GT(job, 0);
    waitForTheWatch();
    // One request means the failed query was not tried again.
    ASSERT_EQ(printer_->jmf().requests().size(), 1u);
    EXPECT_EQ(printer_->jmf().requests()[0].status, 404);
    // The final state is left open: what matters is that a failed query does not count as
    // completed.
    EXPECT_NE(cupsd_->jobState(job), IPP_JSTATE_COMPLETED);
    expectErrorSheet(ui);
    EXPECT_EQ(delegate_->lastError(), qz::AutoConfigureError::job);
}

TEST_F(PapercabinetCupsd, EditedPaperTableReachesThePpdAndReadsBackThroughTheLoader) {
    // Numbers are typed and shown with a decimal comma, while the stored table keeps periods. The
    // override lasts for the whole test, because the loader's choice texts depend on it too.
    platform::ScopedLocaleOverride german(platform::Locale{"de_DE", true, ",", "."});
    launch();
    UiDriver ui(windows_.mainWindow);
    qz::CustomPaperTableController& c = *windows_.paperController;
    // Typed sizes are brought into the unit's range and digits. A length of 50 mm rises to the
    // smallest one, 139,7, and a width of 2000 points falls to the largest, 936,0; 9,5 inch
    // becomes 9,50. The exact half 1000,25 goes to the even neighbour 1000,2 here, whereas the
    // conversion function rounds halves up.
    const struct {
        std::size_t row;
        const char* name;
        long unitIndex; // mm, inch, point
        const char* width;
        const char* length;
        const char* choiceText; // what the dialog's paper pop-ups then show
    } edits[] = {
        {0, "Flyer", 0, "150,5", "50", "Flyer(150,5 x 139,7 mm)"},
        {3, "Tab", 1, "9,5", "11", "Tab(9,50 x 11,00 inch)"},
        {9, "Poster", 2, "2000", "1000,25", "Poster(936,0 x 1000,2 point)"},
    };
    for (const auto& e : edits) {
        c.selectRow(e.row);
        c.viewName->setStringValue(e.name);
        // The unit comes before the sizes, because the limits and digits applied to the fields
        // depend on it.
        ASSERT_TRUE(c.viewMeasurementUnit->chooseItemAtIndex(e.unitIndex));
        for (const auto& [field, text] :
             {std::pair{c.viewWidth, e.width}, std::pair{c.viewHeight, e.length}}) {
            // Goes through the field as a user would: leaving it with Tab ends the edit, so the
            // typed text is checked and rewritten before Modify reads it.
            ui.click(field);
            ui.type(field, text);
            ui.tab();
        }
        ui.click(windows_.modifyButton);
    }
    // Copied before Send, as the window closes with it and the copy is what the queue's PPD is
    // compared with.
    const platform::PropertyList::Dictionary table = c.tableDataDict()->dictionary();
    ui.click(windows_.sendButton);
    EXPECT_TRUE(windows_.mainWindow->isClosed());
    EXPECT_TRUE(ui.alerts().empty());
    // The store's command job is the queue's next job.
    const int job = cupsd_->waitJob(1, 40s);
    // The variable holds the job's state, not its id. Job 1 is the right one to wait for, since
    // each test has a new scheduler and nothing was printed before.
    ASSERT_EQ(job, IPP_JSTATE_COMPLETED) << cupsd_->errorLog();

    // libcups opens a PPD by file name, so the text fetched from the queue is written out first.
    rig::writeFile(work_.file("stored.ppd"), cupsd_->queuePpd(kQueue));
    ppd_file_t* stored = ppdOpenFile(work_.file("stored.ppd").c_str());
    ASSERT_NE(stored, nullptr);
    // ppd works on the struct opened above, which the test closes itself after the last use.
    const auto ppd = qz::PPD::ppdWithPPDStruct(stored);
    EXPECT_TRUE(qz::CustomPaperPPDStore(ppd).loadCustomPapers() == table);
    qz::CapsDB db;
    auto paper = qz::PickOneItem::pickOneItemWithName(
        "documentsize", qz::Value::valueWithString("a4"), true, false, 0);
    // The standard size sits at index 0, so the custom paper of row r is found at r + 1.
    paper->addElement(qz::Element::elementWithValue(qz::Value::valueWithString("a4")));
    db.addItem(paper);
    qz::CustomPaperSizeLoader(ppd).updateCapsDB(db);
    const auto item = std::dynamic_pointer_cast<qz::PickOneItem>(db.item("documentsize"));
    ASSERT_TRUE(item);
    for (const auto& e : edits) {
        EXPECT_EQ(item->elementList().at(e.row + 1)->value()->localizedValue().value_or(""),
                  e.choiceText);
    }
    ppdClose(stored);
}

TEST_F(PapercabinetCupsd, TheProgramStartsForAQueueFromTheCommandLine) {
    const std::vector<std::string> env = cupsd_->childEnvironment();
    const std::string program = QZ_PAPERCABINET_PATH;
    // No queue, an option that is not known, two names, and a name with a slash, which CUPS does
    // not allow in a queue name. Each is refused with the usage text on the error stream and
    // nothing on the output.
    for (const std::vector<std::string>& argv : {std::vector<std::string>{program},
                                                 {program, "-x", kQueue},
                                                 {program, kQueue, "other"},
                                                 {program, "bad/queue"}}) {
        const rig::ProcessResult bad = rig::runProgram(argv, env);
        EXPECT_EQ(bad.exitCode, 1) << argv.size();
        EXPECT_THAT(bad.err, HasSubstr("usage: papercabinet [-a] queue"));
        EXPECT_TRUE(bad.out.empty());
    }

    // Without -a the program prints the queue's table and submits nothing: one line per row,
    // fields separated by tabs, so ten rows give ten line ends.
    const rig::ProcessResult list = rig::runProgram({program, kQueue}, env);
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 10) << list.out;
    EXPECT_THAT(list.out, HasSubstr("\tmm\t210.0\t297.0\n"));

    // The name is well formed and passes the argument check, so the failure comes from looking up
    // the queue and is reported as an error instead of the usage text.
    const rig::ProcessResult unknown = rig::runProgram({program, "-a", "noSuchQueue"}, env);
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_THAT(unknown.err, HasSubstr("ERROR: "));

    // This runs a real job from submission to the end of the watch in another process, so it gets
    // a longer time limit than the calls above.
    const rig::ProcessResult run = rig::runProgram({program, "-a", kQueue}, env, 90s);
    EXPECT_EQ(run.exitCode, 0) << run.err << cupsd_->errorLog();
    EXPECT_THAT(run.out, HasSubstr("completed"));
    EXPECT_THAT(cupsd_->queuePpd(kQueue), HasSubstr("*QZMedia"));
}

} // namespace

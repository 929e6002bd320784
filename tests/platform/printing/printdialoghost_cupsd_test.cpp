// The print-dialog host against a private scheduler: the Printing Manager's printer calls answer
// the same on the libcups and the in-memory back end; a command job sent through the host
// reaches the queue's filter, whose "PPD: " line shows in the PPD the reopened dialog fetches;
// a job printed through the dialog carries its options, awkward values included, intact to the
// filter's argv.
#include "platform/printing/joboptions.h"
#include "platform/printing/printdialoghost.h"
#include "tests/rig/appsocketsink.h"
#include "tests/rig/cupsdtestsupport.h"
#include "tests/rig/loopbackaddress.h"
#include "tests/rig/privatecupsd.h"
#include "tests/rig/tempfolder.h"
#include "tests/rig/testppd.h"

#include <chrono>
#include <cups/cups.h>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>

#ifndef QZ_HOST_STUB_FILTER
#error "QZ_HOST_STUB_FILTER must name the host's stub filter"
#endif

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

using namespace platform;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

constexpr const char* kQueue = "hostq";

// The members are declared in the order they depend on one another: the sink and the scheduler are
// both built from the address text, and SetUp needs both of them. Destruction runs the other way,
// so the server setting goes first and the scheduler is gone before the sink its queue prints to.
class HostCupsdTest : public ::testing::Test {
protected:
    void SetUp() override {
        cupsd.installFilter(QZ_HOST_STUB_FILTER, "qzhoststub");
        cupsd.start();
        // The two filter lines send plain text and CUPS command files through the same stub, so a
        // printed document and a command job both end up in it. The name in these lines must match
        // the one given to installFilter.
        qz::rig::writeTestPpd(
            std::string(QZ_FIXTURES_DIR) + "/rig/rig-test.ppd", work.file("hostq.ppd"),
            {{},
             std::vector<std::string>{"text/plain 0 qzhoststub",
                                      "application/vnd.cups-command 0 qzhoststub"}});
        cupsd.addQueue(kQueue, sink.deviceUri(), work.file("hostq.ppd"));
        // Made last, because it needs the running scheduler's address. The libcups calls in the
        // tests name no server themselves, so this object has to live until the test ends.
        server = std::make_unique<qz::rig::ScopedCupsServer>(cupsd.server());
    }

    std::string document(const std::string& text) {
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the path is handed out. A second call overwrites the same file.
        std::ofstream(work.file("doc.txt")) << text;
        return work.file("doc.txt");
    }

    // The same printer calls against a back end; `where` names it in failures.
    void runPrinterCalls(const std::shared_ptr<CommandSender>& backEnd, const std::string& where) {
        // An ASSERT that fails in this helper returns from the helper only; the calling test
        // carries on with its next line.
        SCOPED_TRACE(where);
        auto printer = std::make_shared<PMPrinter>(kQueue, backEnd);
        EXPECT_EQ(PMPrinterGetID(printer.get()), kQueue);
        std::string uri;
        ASSERT_EQ(PMPrinterCopyDeviceURI(printer.get(), &uri), kPMNoError);
        EXPECT_EQ(uri, sink.deviceUri());
        PropertyListDictionary state;
        ASSERT_EQ(PMPrinterCopyState(printer.get(), &state), kPMNoError);
        ASSERT_NE(state.find("printer-state"), nullptr);
        // In IPP a printer-state of 3 means idle. The state is read before this run sends a job,
        // so the real queue has had nothing to do yet.
        EXPECT_EQ(state.find("printer-state")->integer(), 3);
        EXPECT_EQ(state.find("printer-is-accepting-jobs")->boolean(), true);
        std::string url;
        ASSERT_EQ(PMPrinterCopyDescriptionURL(printer.get(), kPMPPDDescriptionType, &url),
                  kPMNoError);
        // The refused call gets the same url variable that the fetch below reads, so the test also
        // relies on a refusal leaving the earlier answer in place.
        EXPECT_EQ(PMPrinterCopyDescriptionURL(printer.get(), "other", &url), kPMInvalidParameter);
        std::string ppd;
        ASSERT_EQ(PMCopyPPDData(url, &ppd), kPMNoError);
        EXPECT_THAT(ppd, HasSubstr("*ModelName: \"Quorvane Rig Test Printer\""));
        const std::string localCopy = url.substr(7);
        EXPECT_EQ(PMPrinterSendCommand(*printer, "#CUPS-COMMAND\n", "nothing"), kPMNoError);
        int job = 0;
        ASSERT_EQ(PMPrinterPrintFile(printer.get(), document("x\n"), "t", "", &job), kPMNoError);
        EXPECT_GT(job, 0);
        EXPECT_EQ(PMRelease(printer), kPMNoError);
        EXPECT_FALSE(fs::exists(localCopy)) << "the PPD copy goes with the printer";

        // A queue that does not exist must give kPMInvalidPrinter from both back ends, rather than
        // a communication error from one of them.
        auto missing = std::make_shared<PMPrinter>("nosuchqueue", backEnd);
        EXPECT_EQ(PMPrinterCopyDeviceURI(missing.get(), &uri), kPMInvalidPrinter);
        EXPECT_EQ(PMPrinterCopyState(missing.get(), &state), kPMInvalidPrinter);
        EXPECT_EQ(PMPrinterCopyDescriptionURL(missing.get(), kPMPPDDescriptionType, &url),
                  kPMInvalidPrinter);
        EXPECT_EQ(PMPrinterPrintFile(missing.get(), document("x\n"), "t", "", &job),
                  kPMInvalidPrinter);
    }

    qz::rig::LoopbackAddress address;
    qz::rig::AppSocketSink sink{address.text()};
    qz::rig::PrivateCupsd cupsd{qz::rig::PrivateCupsdOptions{.address = address.text()}};
    qz::rig::TempFolder work{"qzhost-cupsd", 0755};
    std::unique_ptr<qz::rig::ScopedCupsServer> server;
};

TEST_F(HostCupsdTest, PrinterCallsAnswerTheSameOnBothBackEnds) {
    auto cups = std::make_shared<CupsCommandSender>();
    runPrinterCalls(cups, "libcups");
    // The real scheduler works on jobs in its own time, so the test waits up to 20 seconds for one
    // to arrive and shows the scheduler's error log if none does.
    ASSERT_TRUE(sink.waitForJobs(1, 20s)) << cupsd.errorLog();

    auto memory = std::make_shared<MemoryCommandSender>();
    // The in-memory queue is loaded with the sink's URI, the PPD the scheduler now holds and the
    // same state values, so the expectations in runPrinterCalls apply unchanged.
    memory->setQueue(kQueue, {sink.deviceUri(), cupsd.queuePpd(kQueue),
                              PropertyListDictionary{{"printer-state", 3},
                                                     {"printer-is-accepting-jobs", true}}});
    runPrinterCalls(memory, "memory");
    // One command and one document: the print call to the missing queue must leave no record.
    EXPECT_EQ(memory->sent().size(), 1u);
    EXPECT_EQ(memory->printed().size(), 1u);
}

TEST_F(HostCupsdTest, ACommandJobThroughTheHostShowsInThePPDTheReopenedDialogFetches) {
    std::string error;
    auto first = CupsHostCallback::open(kQueue, nullptr, &error);
    ASSERT_NE(first, nullptr) << error;
    // The mark must be absent at first, or finding it later would prove nothing about the command
    // job.
    EXPECT_EQ(ppdFindAttr(first->ppdFile(), "QZHostMark", nullptr), nullptr);
    ASSERT_EQ(PMPrinterSendCommand(*first->PMPrinter(), "#CUPS-COMMAND\nStore QZHostMark hello\n",
                                   "Update PPD"),
              kPMNoError);
    // A fresh scheduler numbers its first job 1. The dialog may be reopened only after that job
    // has completed, since the filter's PPD change comes out of running it.
    ASSERT_EQ(cupsd.waitJob(1, 20s), IPP_JSTATE_COMPLETED) << cupsd.errorLog();

    EXPECT_EQ(ppdFindAttr(first->ppdFile(), "QZHostMark", nullptr), nullptr)
        << "an open dialog keeps the PPD it fetched";
    auto reopened = CupsHostCallback::open(kQueue, nullptr, &error);
    ASSERT_NE(reopened, nullptr) << error;
    // The attribute points into the PPD owned by the reopened callback, which must stay alive
    // while the mark is read.
    const ppd_attr_t* mark = ppdFindAttr(reopened->ppdFile(), "QZHostMark", nullptr);
    ASSERT_NE(mark, nullptr) << cupsd.queuePpd(kQueue);
    EXPECT_STREQ(mark->value, "hello");
}

TEST_F(HostCupsdTest, APrintJobsOptionsReachTheFilterIntact) {
    // These values hold characters that the option text uses for its own syntax: blanks end a
    // value, quotes and backslashes change how it is read, commas separate lists and braces
    // enclose collections. The trailing blank and trailing backslash test the end of a value.
    const std::map<std::string, std::string> awkward = {
        {"QZblanks", "two  words "},
        {"QZquotes", "it's \"quoted\""},
        {"QZbackslash", "C:\\tmp\\"},
        {"QZcommas", "a,b,,c"},
        {"QZbraces", "{x}"},
        {"QZutf8", "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"},
        {"QZempty", ""},
        {"QZplain", "plain"},
    };
    std::string error;
    auto host = CupsHostCallback::open(kQueue, nullptr, &error);
    ASSERT_NE(host, nullptr) << error;
    for (const auto& [key, value] : awkward) {
        ASSERT_EQ(PMPrintSettingsSetValue(host->printSettings().get(), key, value, false),
                  kPMNoError);
    }
    ASSERT_TRUE(host->willChangePPDOptionKeyValue("QZFinisher", "Staple"));
    ASSERT_EQ(PMSetOrientation(host->pageFormat().get(), kPMReverseLandscape, false), kPMNoError);
    std::string options;
    ASSERT_EQ(PMPrintSettingsToOptionsWithPrinterAndPageFormat(host->printSettings().get(),
                                                               host->PMPrinter().get(),
                                                               host->pageFormat().get(), &options),
              kPMNoError);
    int job = 0;
    ASSERT_EQ(
        PMPrinterPrintFile(host->PMPrinter().get(), document("hello\n"), "awkward", options, &job),
        kPMNoError);
    ASSERT_TRUE(sink.waitForJobs(1, 20s)) << cupsd.errorLog();
    const std::string bytes = sink.jobBytes(0);
    ASSERT_EQ(bytes.rfind("OPTIONS ", 0), 0u) << bytes;
    // The stub writes "OPTIONS ", its fifth argument and a newline. With "OPTIONS a=b\n" the
    // newline is at 11, so 11 - 8 = 3 characters, "a=b", are taken.
    const std::string argv5 = bytes.substr(8, bytes.find('\n') - 8);

    cups_option_t* parsed = nullptr;
    // Parsing with libcups shows what a real filter would read. The names and values belong to the
    // parsed array, so they are copied into the map before it is freed.
    const int count = cupsParseOptions(argv5.c_str(), 0, &parsed);
    std::map<std::string, std::string> got;
    for (int i = 0; i < count; ++i) {
        got[parsed[i].name] = parsed[i].value;
    }
    cupsFreeOptions(count, parsed);
    for (const auto& [key, value] : awkward) {
        // Presence is checked first because got[key] would insert an empty string for a missing
        // key, and QZempty would then pass without having arrived.
        ASSERT_TRUE(got.count(key)) << key << " missing from " << argv5;
        EXPECT_EQ(got[key], value) << key << " in " << argv5;
    }
    EXPECT_EQ(got["QZFinisher"], "Staple") << argv5;
    // kPMReverseLandscape has to arrive as 5, the IPP orientation value for reverse landscape.
    EXPECT_EQ(got["orientation-requested"], "5") << argv5;
    // The test sets no page size, so A4 has to come from what the host opened with.
    EXPECT_EQ(got["PageSize"], "A4") << argv5;
}

} // namespace

#pragma GCC diagnostic pop

// Tests of the host-callback stand-in: the Printing Manager calls on page formats, papers and
// print settings with their failure codes, the in-memory host's PPD choice requests on a real
// PPD opened with libcups, and printers made from queue names.
#include "platform/printing/hostcallback.h"

#include <cups/ppd.h>
#include <gtest/gtest.h>
#include <string>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

using namespace platform;

// Calls the Printing Manager functions on plain local objects and compares both the status code
// and what each call writes through its output pointers. The PPD test lends one ppd_file_t to the
// in-memory host and reads the marks back from that same file, so a granted choice has to show
// there. The last two tests install an object that outlives the call, a command sender and an
// application delegate. Both set it back to null at the end, because later tests in the same
// process would otherwise find it.
TEST(PageFormatCalls, ValidationAndPaperWithTheirFailures) {
    PMPrintSession session;
    PMPageFormat format;
    // Starts as true so that the false read after the refused call can only have been written by
    // that call.
    bool changed = true;
    EXPECT_EQ(PMSessionValidatePageFormat(nullptr, &format, &changed), kPMInvalidParameter);
    EXPECT_FALSE(changed);
    EXPECT_EQ(PMSessionValidatePageFormat(&session, nullptr, nullptr), kPMInvalidParameter);
    EXPECT_EQ(PMSessionValidatePageFormat(&session, &format, nullptr), kPMInvalidPageFormat)
        << "no paper";

    // A dummy paper fills the output first; the null seen after the failure then proves a reset
    // and not merely an untouched variable.
    std::shared_ptr<PMPaper> paper = std::make_shared<PMPaper>(1.0, 1.0);
    EXPECT_EQ(PMGetPageFormatPaper(&format, &paper), kPMInvalidPageFormat);
    EXPECT_EQ(paper, nullptr) << "the output is reset on failure";
    EXPECT_EQ(PMGetPageFormatPaper(nullptr, &paper), kPMInvalidParameter);

    format.setPaper(std::make_shared<PMPaper>(595.276, 841.89, "A4", "A4 (ISO)"));
    EXPECT_EQ(PMSessionValidatePageFormat(&session, &format, nullptr), kPMNoError);
    // The format has its paper and has just passed, so the status stored in the session alone
    // turns the next answer into a failure.
    session.setValidationStatus(kPMInvalidPageFormat);
    EXPECT_EQ(PMSessionValidatePageFormat(&session, &format, nullptr), kPMInvalidPageFormat);

    ASSERT_EQ(PMGetPageFormatPaper(&format, &paper), kPMNoError);
    double width = 0;
    double height = 0;
    EXPECT_EQ(PMPaperGetWidth(paper.get(), &width), kPMNoError);
    EXPECT_EQ(PMPaperGetHeight(paper.get(), &height), kPMNoError);
    EXPECT_EQ(width, 595.276);
    EXPECT_EQ(height, 841.89);
    std::string name;
    EXPECT_EQ(PMPaperGetPPDPaperName(paper.get(), &name), kPMNoError);
    EXPECT_EQ(name, "A4");
    EXPECT_EQ(PMPaperGetPPDPaperName(nullptr, &name), kPMInvalidParameter);
    // Built from its size alone, this paper has no PPD name, which is answered with kPMKeyNotFound
    // and not with an empty name.
    const PMPaper custom(100, 200);
    EXPECT_EQ(PMPaperGetPPDPaperName(&custom, &name), kPMKeyNotFound);
    EXPECT_EQ(PMPaperGetWidth(nullptr, &width), kPMInvalidParameter);
    // width still held 595.276 from the successful call, so 0.0 shows that a refused call writes
    // its output too.
    EXPECT_EQ(width, 0.0);
}

TEST(PrintSettingsCalls, ValuesAreSetAndReadByKey) {
    PMPrintSettings settings;
    EXPECT_EQ(PMPrintSettingsGetValue(&settings, "k"), std::nullopt);
    EXPECT_EQ(PMPrintSettingsSetValue(&settings, "k", "v", false), kPMNoError);
    EXPECT_EQ(PMPrintSettingsGetValue(&settings, "k"), "v");
    // Setting an existing key replaces the value and takes over the lock flag given as the last
    // argument.
    EXPECT_EQ(PMPrintSettingsSetValue(&settings, "k", "w", true), kPMNoError);
    EXPECT_EQ(PMPrintSettingsGetValue(&settings, "k"), "w");
    EXPECT_TRUE(settings.entries().at("k").locked);
    EXPECT_EQ(PMPrintSettingsSetValue(&settings, "", "v", false), kPMInvalidParameter);
    EXPECT_EQ(PMPrintSettingsSetValue(nullptr, "k", "v", false), kPMInvalidParameter);
    EXPECT_EQ(PMPrintSettingsGetValue(nullptr, "k"), std::nullopt);
}

TEST(MemoryHost, PPDChoicesAreGrantedOnlyForChoicesThePPDDefines) {
    const std::string path = std::string(QZ_FIXTURES_DIR) + "/context/context-plain.ppd";
    ppd_file_t* ppd = ppdOpenFile(path.c_str());
    ASSERT_NE(ppd, nullptr);
    ppdMarkDefaults(ppd);
    MemoryHostCallback host;
    host.setPpdFile(ppd);
    EXPECT_TRUE(host.willChangePPDOptionKeyValue("PageSize", "Letter"));
    EXPECT_STREQ(ppdFindMarkedChoice(ppd, "PageSize")->choice, "Letter") << "and marked";
    EXPECT_FALSE(host.willChangePPDOptionKeyValue("PageSize", "B5"));
    EXPECT_FALSE(host.willChangePPDOptionKeyValue("NoSuchOption", "A4"));
    EXPECT_STREQ(ppdFindMarkedChoice(ppd, "PageSize")->choice, "Letter");
    host.setRefusesPPDChoices(true);
    EXPECT_FALSE(host.willChangePPDOptionKeyValue("PageSize", "A4"));
    // Refused requests are recorded as well: Letter, B5, NoSuchOption and the A4 turned down by
    // the switch make four, with B5 at index 1.
    EXPECT_EQ(host.ppdChoiceRequests().size(), 4u);
    EXPECT_EQ(host.ppdChoiceRequests()[1], (std::pair<std::string, std::string>{"PageSize", "B5"}));
    // The host was given a bare pointer, so it must not be asked for another choice once the file
    // is closed.
    ppdClose(ppd);

    MemoryHostCallback noPPD;
    // With no PPD to check against, the host grants even a choice that no option list contains.
    EXPECT_TRUE(noPPD.willChangePPDOptionKeyValue("PageSize", "anything"));
    ASSERT_NE(noPPD.printSession(), nullptr);
    ASSERT_NE(noPPD.pageFormat(), nullptr);
    ASSERT_NE(noPPD.printSettings(), nullptr);
    EXPECT_EQ(noPPD.PMPrinter(), nullptr);
}

TEST(PrintersFromQueueNames, UseTheInstalledSender) {
    auto sender = std::make_shared<MemoryCommandSender>();
    // Installed before the printer is made, so that the command sent below lands in this sender's
    // record instead of going to libcups.
    setCommandSenderForPrinters(sender);
    const auto printer = PMPrinterCreateFromPrinterID("QPC7100");
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(printer->queueName(), "QPC7100");
    EXPECT_EQ(PMPrinterSendCommand(*printer, "bytes", "title"), kPMNoError);
    ASSERT_EQ(sender->sent().size(), 1u);
    EXPECT_EQ(sender->sent()[0].queueName, "QPC7100");
    // An empty name, a slash, a blank and a question mark each make the queue name unusable, and
    // no printer is created.
    for (const char* bad : {"", "a/b", "with space", "q?x"}) {
        EXPECT_EQ(PMPrinterCreateFromPrinterID(bad), nullptr) << bad;
    }
    // Null brings back the libcups sender for printers made from now on, which the cast below
    // confirms.
    setCommandSenderForPrinters(nullptr);
    const auto cups = PMPrinterCreateFromPrinterID("QPC7100");
    ASSERT_NE(cups, nullptr);
    EXPECT_NE(dynamic_cast<CupsCommandSender*>(cups->sender().get()), nullptr);
}

class NamedQueue : public ApplicationDelegate {
public:
    std::string queueName() const override { return "Q1"; }
};

TEST(ApplicationDelegateSeam, InstalledDelegateIsAnsweredUntilRemoved) {
    // Holds only while no earlier test in the process has left a delegate installed.
    EXPECT_EQ(applicationDelegate(), nullptr);
    auto delegate = std::make_shared<NamedQueue>();
    setApplicationDelegate(delegate);
    EXPECT_EQ(applicationDelegate(), delegate);
    EXPECT_EQ(applicationDelegate()->queueName(), "Q1");
    setApplicationDelegate(nullptr);
    EXPECT_EQ(applicationDelegate(), nullptr);
}

} // namespace

#pragma GCC diagnostic pop

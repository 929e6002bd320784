// pdehost, the print-dialog host program, against a private scheduler with the stub plug-in:
// it lists the panels, applies settings, PPD choices and button presses from a script and its
// command line, writes every panel as PNG, prints with the options the dialog built, sends a
// command job whose "PPD: " line a later dialog reads from the fetched PPD, and answers a bad
// command line with its usage text and exit status 1.
#include "platform/foundation/plist.h"
#include "platform/printing/pluginbundle.h"
#include "tests/rig/appsocketsink.h"
#include "tests/rig/filetext.h"
#include "tests/rig/loopbackaddress.h"
#include "tests/rig/privatecupsd.h"
#include "tests/rig/tempfolder.h"
#include "tests/rig/testppd.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef QZ_PDEHOST_PROGRAM
#error "QZ_PDEHOST_PROGRAM must name the pdehost program"
#endif

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace fs = std::filesystem;

// Runs pdehost as a child process and judges it by its output, its exit status and what arrives at
// the far end of the queue. A job goes from pdehost to the scheduler, through the stub filter
// named in the queue's PPD, and on to the socket sink, whose bytes the tests read. Each test gets
// its own scheduler, queue and plug-in bundle, so job numbers and the stored PPD start fresh.
// SetUp has to finish the queue and the bundle before the first run, since pdehost needs both.
class PdeHostCupsd : public ::testing::Test {
protected:
    void SetUp() override {
        // The PPD written below names this filter, so it is put in place before the scheduler
        // starts and the queue is added.
        cupsd.installFilter(QZ_HOST_STUB_FILTER, "qzhoststub");
        cupsd.start();
        // Each filter line holds a source type, a cost and a program. Plain text and CUPS command
        // files both go to the stub, so printed documents and command jobs take the same path.
        qz::rig::writeTestPpd(
            std::string(QZ_FIXTURES_DIR) + "/rig/rig-test.ppd", work.file("hostq.ppd"),
            {{},
             std::vector<std::string>{"text/plain 0 qzhoststub",
                                      "application/vnd.cups-command 0 qzhoststub"}});
        cupsd.addQueue("hostq", sink.deviceUri(), work.file("hostq.ppd"));
        fs::create_directories(bundle());
        // The executable named here must match the file name the module is copied to below, or the
        // bundle would point at nothing.
        const platform::PropertyListDictionary info{
            {platform::kPrincipalClassKey, "QZStubPDEPlugIn"},
            {platform::kBundleExecutableKey, "StubPlugIn"}};
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before any pdehost run reads it.
        std::ofstream(bundle() + "/Info.plist")
            << *platform::propertyListToXML(platform::PropertyList(info));
        fs::copy_file(QZ_STUB_PLUGIN_MODULE, bundle() + "/StubPlugIn");
    }

    std::string bundle() const { return work.file("Stub.plugin"); }

    qz::rig::ProcessResult pdehost(std::vector<std::string> arguments) {
        // The list is taken by value, so the program path can be put in front without changing the
        // caller's arguments.
        arguments.insert(arguments.begin(), QZ_PDEHOST_PROGRAM);
        return cupsd.runClient(arguments, 60s);
    }

    // Members are built in the order they are declared, and the sink and the scheduler both take
    // their address from this one, so it must stay first.
    qz::rig::LoopbackAddress address;
    qz::rig::AppSocketSink sink{address.text()};
    qz::rig::PrivateCupsd cupsd{qz::rig::PrivateCupsdOptions{.address = address.text()}};
    qz::rig::TempFolder work{"qzpdehost", 0755};
};

TEST_F(PdeHostCupsd, RunsAScriptThenItsCommandLineAndPrintsWithTheDialogsOptions) {
    std::ofstream(work.file("doc.txt")) << "hello\n";
    // The comment line and the empty line are part of the check: the script has to run past both.
    std::ofstream(work.file("script")) << "# a dialog session\n"
                                          "panels\n"
                                          "\n"
                                          "show 2\n"
                                          "press Letter\n"
                                          "setting QZStubNote two words\n"
                                          "orientation reverse-portrait\n";
    // Each command is a single argument with its own parameters inside. The script runs first, so
    // "marked PageSize" already sees the Letter chosen by its button press.
    const auto result = pdehost({"-f", work.file("script"), "hostq", bundle(), "marked PageSize",
                                 "copies 2", "png " + work.file("png"), "summary", "help",
                                 "options", "print " + work.file("doc.txt") + " doc"});
    ASSERT_TRUE(result.ok()) << result.err;
    // PageSize=Letter follows the panel list directly, which also shows that the script's other
    // commands print nothing.
    EXPECT_THAT(result.out, StartsWith("1\tAlpha\torg.quorvane.stub.Alpha\n"
                                       "2\tBeta\torg.quorvane.stub.Beta\n"
                                       "PageSize=Letter\n"));
    EXPECT_THAT(result.out, HasSubstr("Alpha: Alpha = summary\nBeta: Beta = summary\nhost help\n"));
    // The backslash before the blank keeps "two words" together as one option value.
    EXPECT_THAT(result.out, HasSubstr("QZStubNote=two\\ words"));
    EXPECT_THAT(result.out, HasSubstr("orientation-requested=6"));
    EXPECT_THAT(result.out, HasSubstr("job "));
    for (const char* png : {"png/1-Alpha.png", "png/2-Beta.png"}) {
        // The first four bytes of the PNG signature are enough to tell the format. The hex escape
        // ends after 89 because P is not a hex digit.
        EXPECT_EQ(qz::rig::fileText(work.file(png)).substr(0, 4), "\x89PNG") << png;
    }

    // Printing only hands the job to the scheduler, so the sink may receive it after pdehost has
    // ended.
    ASSERT_TRUE(sink.waitForJobs(1, 20s)) << cupsd.errorLog();
    const std::string job = sink.jobBytes(0);
    EXPECT_THAT(job, StartsWith("OPTIONS "));
    EXPECT_THAT(job, HasSubstr("QZStubNote=two\\ words"));
    EXPECT_THAT(job, HasSubstr("QZStubSaved=Alpha\\ saved")) << "the panels saved before Print";
    EXPECT_THAT(job, HasSubstr("PageSize=Letter"));
}

TEST_F(PdeHostCupsd, ACommandJobsPPDLineShowsInALaterDialogAndAfterReopen) {
    // The doubled backslashes reach pdehost as a backslash and an n, which it must turn into line
    // breaks for the command file to have its separate lines.
    const auto sent = pdehost({"hostq", bundle(), "ppd QZHostMark",
                               "command #CUPS-COMMAND\\nStore QZHostMark fromhost\\n"});
    ASSERT_TRUE(sent.ok()) << sent.err;
    EXPECT_EQ(sent.out, "QZHostMark: (none)\n");
    // The stored value appears through the running job, so a dialog opened before the job
    // completes could still read the old PPD. The number is 1 because this is the scheduler's
    // first job.
    ASSERT_EQ(cupsd.waitJob(1, 20s), IPP_JSTATE_COMPLETED) << cupsd.errorLog();

    // The first answer comes from the PPD fetched at the start, the second from the one fetched by
    // "reopen"; both must carry the value.
    const auto later = pdehost({"hostq", bundle(), "ppd QZHostMark", "reopen", "ppd QZHostMark"});
    ASSERT_TRUE(later.ok()) << later.err;
    EXPECT_EQ(later.out, "QZHostMark: fromhost\nQZHostMark: fromhost\n");
}

TEST_F(PdeHostCupsd, BadCommandLinesAnswerUsageOrTheReasonWithStatusOne) {
    // A queue without a bundle is too little to start with, so the usage text is printed instead
    // of a reason.
    const auto usage = pdehost({"hostq"});
    EXPECT_EQ(usage.exitCode, 1);
    EXPECT_THAT(usage.err, StartsWith("usage: pdehost"));

    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"hostq", bundle(), "frobnicate"}, "unknown command \"frobnicate\""},
        {{"hostq", bundle(), "choose PageSize B5"}, "is refused"},
        {{"hostq", bundle(), "press Nothing"}, "has no button"},
        {{"hostq", bundle(), "show 9"}, "cannot show panel 9"},
        {{"noqueue", bundle(), "panels"}, "cannot fetch the PPD of noqueue"},
        {{"hostq", work.file("missing.plugin")}, "no bundle folder"},
        {{"-f", work.file("missing-script"), "hostq", bundle()}, "cannot read the script"},
    };
    for (const Case& c : cases) {
        const auto result = pdehost(c.arguments);
        EXPECT_EQ(result.exitCode, 1) << c.message;
        // The stub plug-in logs its calls to standard error before the program's own line.
        const std::size_t last = result.err.rfind('\n', result.err.size() - 2);
        // The search starts before the final newline and so finds the end of the line before the
        // last. For "a\nb\n" it starts at 2, finds 1 and keeps "b\n"; with a single line nothing
        // is found and the text is taken from 0.
        const std::string line = result.err.substr(last == std::string::npos ? 0 : last + 1);
        EXPECT_THAT(line, StartsWith("pdehost: ")) << c.message;
        EXPECT_THAT(line, HasSubstr(c.message));
    }
}

} // namespace

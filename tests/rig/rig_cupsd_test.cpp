// Tests of the private scheduler with the test printer: jobs through raw and PPD queues reach
// the AppSocket sink, an installed filter and an added MIME type are used, a command job's SNMP
// walk goes through the real socket backend's side channel to the agent, and stopping leaves
// no process and no folder behind.
#include "tests/rig/privatecupsd.h"
#include "tests/rig/testppd.h"
#include "tests/rig/testprinter.h"

#include <arpa/inet.h>
#include <csignal>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef QZ_RIG_TEST_FILTER
#error "QZ_RIG_TEST_FILTER must name the rig's test filter program"
#endif

namespace qz::rig {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Gives every test its own printer and its own scheduler on the printer's loopback address.
// Members are destroyed in reverse order, so the work folder goes first, then the scheduler stops,
// and the printer with its sink and agent goes last. Keep that order: a backend still running must
// not lose its device before cupsd ends.
class RigCupsd : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the printer is built from these options. The strings get rows .1 and .2 by
        // position, while the function types carry their own row numbers, 2 and 9.
        printerOptions.snmp.installedOptions = {"finisher-staple", "large-capacity-tray"};
        printerOptions.snmp.genericFunctionTypes = {{2, "1"}, {9, "2"}};
        printer = std::make_unique<TestPrinter>(printerOptions);
        // Only the address is given, so the port stays 0 and the scheduler picks a free one.
        cupsd = std::make_unique<PrivateCupsd>(PrivateCupsdOptions{printer->address()});
        cupsd->installFilter(QZ_RIG_TEST_FILTER, "qzrig_testfilter");
        // The second word is a file name extension: a file ending in .qzrig gets this type. It
        // must be added before start(), which closes the set of MIME files.
        cupsd->addMimeTypes("qzrig.types", "application/x-qzrig qzrig\n");
        cupsd->start();
    }

    // A queue of the rig's PPD whose print and command jobs run the test filter.
    void addFilterQueue(const std::string& name) {
        // Each filter line holds source type, cost and program. Without a line for the command
        // type, command jobs would not reach the test filter.
        writeTestPpd(std::string(QZ_FIXTURES_DIR) + "/rig/rig-test.ppd", work.file(name + ".ppd"),
                     {{{"QZPsdDirectory", ppdQuoted(work.path())}},
                      std::vector<std::string>{"text/plain 0 qzrig_testfilter",
                                               "application/x-qzrig 0 qzrig_testfilter",
                                               "application/vnd.cups-command 0 qzrig_testfilter"}});
        cupsd->addQueue(name, printer->deviceUri(), work.file(name + ".ppd"));
    }

    std::string writeWork(const std::string& name, const std::string& bytes) {
        writeFile(work.file(name), bytes);
        return work.file(name);
    }

    TestPrinterOptions printerOptions;
    std::unique_ptr<TestPrinter> printer;
    std::unique_ptr<PrivateCupsd> cupsd;
    // Mode 0755 lets users other than the owner enter and read, which the filter's user needs
    // because the PPD names this folder.
    TempFolder work{"qzrig-work", 0755};
};

TEST_F(RigCupsd, RawQueueJobsFromLpAndFromTheLibraryReachTheSink) {
    // With no PPD path this makes a raw queue, so bytes must arrive unchanged.
    cupsd->addQueue("raw", printer->deviceUri());
    EXPECT_THAT(cupsd->queueNames(), ::testing::ElementsAre("raw"));

    ProcessResult lp =
        cupsd->runClient({"lp", "-d", "raw", "-o", "raw", writeWork("a.bin", "AAA")});
    ASSERT_TRUE(lp.ok()) << lp.err;
    // lp reports a job as queue name and number. A fresh scheduler counts from 1, which is why the
    // wait below can name job 1 without parsing the output.
    EXPECT_THAT(lp.out, HasSubstr("raw-1"));
    ASSERT_TRUE(printer->sink().waitForJobs(1, 20s)) << cupsd->errorLog();
    EXPECT_EQ(printer->sink().jobBytes(0), "AAA");
    EXPECT_EQ(cupsd->waitJob(1, 10s), IPP_JSTATE_COMPLETED);

    // The explicit length carries the string past the zero byte at index 15, where a plain C
    // string would end.
    std::string bytes("\x1b%-12345X@PJL\r\n\0binary", 20);
    int id = cupsd->submitFile("raw", writeWork("b.bin", bytes),
                               {{"document-format", "application/vnd.cups-raw"}});
    ASSERT_GT(id, 0) << cupsd->lastError();
    EXPECT_EQ(cupsd->waitJob(id, 20s), IPP_JSTATE_COMPLETED) << cupsd->errorLog();
    // The count covers the sink's whole life: the lp job is number one, so this job is the second
    // and sits at index 1.
    ASSERT_TRUE(printer->sink().waitForJobs(2, 5s));
    EXPECT_EQ(printer->sink().jobBytes(1), bytes);

    // The file exists from the submission above, so only the unknown queue can cause the refusal.
    EXPECT_EQ(cupsd->submitFile("no-such-queue", work.file("b.bin")), 0);
    EXPECT_FALSE(cupsd->lastError().empty());
    EXPECT_EQ(cupsd->jobState(9999), static_cast<ipp_jstate_t>(0));
}

TEST_F(RigCupsd, InstalledFilterRunsForThePpdsTypesAsTheUnprivilegedUser) {
    addFilterQueue("filtered");
    EXPECT_THAT(cupsd->queuePpd("filtered"), HasSubstr("*QZPsdDirectory: \"" + work.path()));

    struct stat info {};
    // Checks what cupsd demands of a program it runs as root. The mask 07777 also covers the
    // set-uid, set-gid and sticky bits, so a mode of 04755 would fail.
    ASSERT_EQ(stat((cupsd->serverBin() + "/filter/qzrig_testfilter").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(info.st_mode & 07777, 0755u);

    // No document-format is given, so the scheduler types the file itself and must arrive at
    // text/plain for the PPD's first filter line.
    int text = cupsd->submitFile("filtered", writeWork("note.txt", "plain text\n"), {}, "T1");
    ASSERT_GT(text, 0) << cupsd->lastError();
    EXPECT_EQ(cupsd->waitJob(text, 20s), IPP_JSTATE_COMPLETED) << cupsd->errorLog();
    // A type only our MIME file defines, chosen by the file name's extension.
    int own = cupsd->submitFile("filtered", writeWork("data.qzrig", "own type\n"), {}, "T2");
    ASSERT_GT(own, 0) << cupsd->lastError();
    EXPECT_EQ(cupsd->waitJob(own, 20s), IPP_JSTATE_COMPLETED) << cupsd->errorLog();

    ASSERT_TRUE(printer->sink().waitForJobs(2, 5s));
    // The filter's first line reports the uid it ran under; 7 instead of 0 shows that it did not
    // run as root. Each job was waited for before the next was sent, so T1 is at index 0.
    EXPECT_THAT(printer->sink().jobBytes(0), StartsWith("RIGFILTER uid=7 title=T1\nplain text\n"));
    EXPECT_THAT(printer->sink().jobBytes(1), StartsWith("RIGFILTER uid=7 title=T2\nown type\n"));
}

TEST_F(RigCupsd, CommandJobWalksTheAgentThroughTheSocketBackend) {
    addFilterQueue("command");
    std::string commands = "#CUPS-COMMAND\nWalk " + installedOptionsOid() + "\nWalk " +
                           genericFunctionTypeOid() + "\n";
    int id = cupsd->submitFile("command", writeWork("walk.cmd", commands),
                               {{"document-format", "application/vnd.cups-command"}});
    ASSERT_GT(id, 0) << cupsd->lastError();
    EXPECT_EQ(cupsd->waitJob(id, 25s), IPP_JSTATE_COMPLETED) << cupsd->errorLog();
    ASSERT_TRUE(printer->sink().waitForJobs(1, 5s));
    // The side channel hands integer values as decimal text and strings as their bytes.
    const std::string o = installedOptionsOid(), g = genericFunctionTypeOid();
    // Each walk yields its rows and then a closing WALK line. The function types keep their gaps:
    // rows 2 and 9 appear, with nothing in between.
    EXPECT_EQ(printer->sink().jobBytes(0),
              o + ".1 = finisher-staple\n" + o + ".2 = large-capacity-tray\n" + "WALK " + o +
                  " ok\n" + g + ".2 = 1\n" + g + ".9 = 2\nWALK " + g + " ok\n");
}

TEST_F(RigCupsd, FailingFilterEndsTheJobAndTheQueueCanBeDeleted) {
    addFilterQueue("failing");
    // The filter refuses a command job whose walk cannot be made: the agent is gone.
    printer->snmp().stop();
    int id = cupsd->submitFile("failing", writeWork("walk.cmd", "#CUPS-COMMAND\nWalk .1.3.6\n"),
                               {{"document-format", "application/vnd.cups-command"}});
    ASSERT_GT(id, 0) << cupsd->lastError();
    ipp_jstate_t state = cupsd->waitJob(id, 25s);
    // Both states count as a failed end. waitJob() also returns when its limit passes, so a job
    // still pending or processing fails here too.
    EXPECT_TRUE(state == IPP_JSTATE_STOPPED || state == IPP_JSTATE_ABORTED) << state << "\n"
                                                                            << cupsd->errorLog();
    // Ties the failure to the walk itself; a job that ended for another reason would lack this
    // text.
    EXPECT_THAT(cupsd->errorLog(), HasSubstr("SNMP walk of .1.3.6 failed"));

    EXPECT_TRUE(cupsd->deleteQueue("failing"));
    // An empty list could also mean that the scheduler did not answer, so the successful deletion
    // just above is what gives this check its weight.
    EXPECT_TRUE(cupsd->queueNames().empty());
    EXPECT_EQ(cupsd->queuePpd("failing"), "");
}

TEST(PrivateCupsd, ClientsFindItThroughTheChildEnvironmentOnly) {
    // Declared before the scheduler, so the claim is released only after cupsd has stopped.
    LoopbackAddress address;
    PrivateCupsd cupsd({address.text()});
    cupsd.start();
    EXPECT_THAT(cupsd.childEnvironment(), ::testing::Contains("CUPS_SERVER=" + cupsd.server()));
    ProcessResult status = cupsd.runClient({"lpstat", "-r"});
    EXPECT_TRUE(status.ok()) << status.err;
    EXPECT_THAT(status.out, HasSubstr("scheduler is running"));
    // After the queue name, -E enables the queue and accepts jobs; placed before -p it would ask
    // for encryption instead.
    ProcessResult admin =
        cupsd.runClient({"lpadmin", "-p", "viaLpadmin", "-v", "socket://" + address.text(), "-E"});
    EXPECT_TRUE(admin.ok()) << admin.err;
    EXPECT_THAT(cupsd.queueNames(), ::testing::ElementsAre("viaLpadmin"));
    // The address went to the children alone, so the test process keeps its own environment.
    EXPECT_EQ(std::getenv("CUPS_SERVER"), nullptr);
}

TEST(PrivateCupsd, StopEndsTheProcessAndRemovesTheFolder) {
    LoopbackAddress address;
    std::string folder;
    std::string server;
    {
        PrivateCupsd cupsd({address.text()});
        // Both texts are copied out because the object is gone after the block. The port is
        // already fixed before start(), as the log check below relies on this same text.
        folder = cupsd.folder();
        server = cupsd.server();
        // The ending is right, so it is the path out of ServerRoot that gets refused. The next
        // call has a plain name but the wrong ending.
        EXPECT_THROW(cupsd.addMimeTypes("../evil.types", "x"), RigError);
        EXPECT_THROW(cupsd.addMimeConvs("wrong.types", "x"), RigError);
        cupsd.start();
        EXPECT_TRUE(cupsd.running());
        EXPECT_THROW(cupsd.addMimeTypes("late.types", "x"), RigError);
        EXPECT_THROW(cupsd.start(), RigError);
        EXPECT_THAT(cupsd.errorLog(), HasSubstr("Listening to " + server));
        cupsd.stop();
        EXPECT_FALSE(cupsd.running());
        // stop() ends only the process, so the logs can still be read; the destructor removes the
        // folder.
        EXPECT_TRUE(std::filesystem::exists(folder));
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_TRUE(portIsFree(address.text(), std::stoi(server.substr(server.rfind(':') + 1))));
}

TEST(PrivateCupsd, StartFailureSaysWhyAndLeavesNothingRunning) {
    LoopbackAddress address;
    {
        // An option cannot smuggle a further configuration line in.
        PrivateCupsdOptions options{address.text()};
        options.logLevel = "debug\nListen 0.0.0.0:1";
        PrivateCupsd cupsd(options);
        // The constructor accepts the option; start() refuses it, before any cupsd runs.
        EXPECT_THROW(cupsd.start(), RigError);
        EXPECT_FALSE(cupsd.running());
    }
    // A port already taken: cupsd cannot listen and ends; the error says so.
    int occupant = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(9100);
    inet_pton(AF_INET, address.text().c_str(), &sa.sin_addr);
    // A bound socket is enough to hold the port, without listen(). It must stay open until the
    // start has failed.
    ASSERT_EQ(bind(occupant, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    // A fixed port replaces the search for a free one, which would step around the occupant.
    PrivateCupsdOptions options{address.text(), 9100};
    options.startLimit = std::chrono::milliseconds(5000);
    PrivateCupsd cupsd(options);
    try {
        cupsd.start();
        ADD_FAILURE() << "cupsd started on a taken port";
    } catch (const RigError& error) {
        EXPECT_THAT(error.what(), HasSubstr("private cupsd"));
    }
    EXPECT_FALSE(cupsd.running());
    close(occupant);
}

} // namespace
} // namespace qz::rig

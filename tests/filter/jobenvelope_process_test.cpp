// Tests of the built jobenvelope program run as CUPS runs it (argv[0] the queue, environment set
// per run) against the reference PPD, with the real pstops and with small fake ones: byte-exact
// envelope rows, schema-valid JMF and JDF, pstops' own output passed through unchanged, the
// arguments pstops gets, every failure ending with status 1 and an "ERROR: " line, and SIGTERM.
#include "qz/resourcepaths.h"
#include "tests/filter/jobenvelope_testsupport.h"
#include "tests/platform/devtalk/schema.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <random>
#include <regex>
#include <sys/utsname.h>

#ifndef QZ_JOBENVELOPE_PROGRAM
#error "QZ_JOBENVELOPE_PROGRAM must name the built jobenvelope program"
#endif

namespace {

using namespace std::chrono_literals;
using qztest::FilterLaunch;
using qztest::FilterRun;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::string kPjlStart = "\x1b%-12345X@PJL JOB\n@PJL ENTER LANGUAGE = POSTSCRIPT \n";
const std::string kPjlEnd = "\x1b%-12345X@PJL EOJ\n";
const std::string kJmfHeaders = "Content-Type: application/vnd.cip4-jmf+xml\r\n"
                                "Content-Transfer-Encoding: 8bit\r\n\r\n";

std::string jdfHeaders(const std::string& host) {
    return "Content-Type: application/vnd.cip4-jdf+xml\r\nContent-Transfer-Encoding: 8bit\r\n"
           "Content-ID: <JDF1@" +
           host + ".com>\r\nContent-Disposition: attachment;filename=\"JobTicket1.jdf\";\r\n\r\n";
}

std::string psHeaders(const std::string& host) {
    return "Content-Type: application/postscript\r\nContent-Transfer-Encoding: 8bit\r\n"
           "Content-ID: <DATA1@" +
           host + ".com>\r\nContent-Disposition: attachment; filename=\"DataStream1.ps\";\r\n\r\n";
}

// The first three numbers of the kernel release, as the envelope's comment line carries them.
std::string systemVersion() {
    struct utsname names {};
    uname(&names);
    std::smatch m;
    const std::string release = names.release;
    if (std::regex_search(release, m, std::regex("^([0-9]+)\\.([0-9]+)\\.([0-9]+)"))) {
        return m[1].str() + "." + m[2].str() + "." + m[3].str();
    }
    return "unknown";
}

std::string hostName() {
    char buffer[256] = {};
    gethostname(buffer, sizeof buffer - 1);
    return buffer;
}

const std::string kPreamble = "MIME-Version: 1.0\r\n"
                              "Content-Type: multipart/related;boundary=unique-boundary\r\n"
                              "(created with Quorvane PressColor C7100 driver version 1.0.0 on "
                              "Apple Mac OS X " +
                              systemVersion() + ")\r\n\r\n";

std::string samplePs() {
    return std::string(QZ_FIXTURES_DIR) + "/jobenvelope/sample.ps";
}
std::string realPstops() {
    return std::string(qz::CupsServerBin) + "/filter/pstops";
}

class JobEnvelopeProcess : public ::testing::Test {
protected:
    void SetUp() override {
        serverBin = scratch.folder("serverbin");
        scratch.folder("serverbin/filter");
        tmpDir = scratch.folder("tmp");
        cachesDir = scratch.folder("caches");
        SetUpPstops();
    }

    // The real pstops unless a test installs a fake one.
    void SetUpPstops() {
        const std::string path = serverBin + "/filter/pstops";
        unlink(path.c_str());
        ASSERT_EQ(symlink(realPstops().c_str(), path.c_str()), 0);
    }

    // Replaces pstops with a shell script.
    void fakePstops(const std::string& script) {
        unlink((serverBin + "/filter/pstops").c_str());
        qztest::spit(serverBin + "/filter/pstops", "#!/bin/sh\n" + script, 0755);
    }

    FilterLaunch launch(std::vector<std::string> args) {
        FilterLaunch l;
        l.program = QZ_JOBENVELOPE_PROGRAM;
        l.argv = std::move(args);
        l.env = {{"PPD", qz::ReferencePpdPath},
                 {"CUPS_SERVERBIN", serverBin},
                 {"TMPDIR", tmpDir},
                 {"QZ_DRIVER_CACHES_DIR", cachesDir},
                 {"QZ_FAKE_ARGS", scratch.file("pstops-args")}};
        return l;
    }

    FilterRun run(const FilterLaunch& l) { return qztest::runFilter(l, scratch); }

    // What the real pstops writes for the job on its own.
    std::string pstopsAlone(const std::vector<std::string>& args, const std::string& stdinPath) {
        FilterLaunch l = launch(args);
        l.program = realPstops();
        l.stdinPath = stdinPath;
        FilterRun r = run(l);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    }

    std::vector<std::string> tmpEntries() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(tmpDir)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    qztest::ScratchFolder scratch;
    std::string serverBin;
    std::string tmpDir;
    std::string cachesDir;
};

TEST_F(JobEnvelopeProcess, RealPstopsJobFromStandardInputGivesTheExactValidEnvelope) {
    const std::string options = "media=A4 Duplex=DuplexNoTumble staple=topleft punch=2atleft";
    FilterLaunch l = launch({"qpc7100", "42", "alice", "Quarterly report", "3", options});
    l.stdinPath = samplePs();
    const FilterRun r = run(l);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    const qztest::Envelope envelope = qztest::splitEnvelope(r.out);
    EXPECT_EQ(envelope.preamble, kPreamble);
    ASSERT_EQ(envelope.parts.size(), 3U) << r.out.substr(0, 2000);
    EXPECT_TRUE(envelope.closed);

    const std::string host = hostName();
    EXPECT_EQ(envelope.parts[0].headers, kJmfHeaders);
    const std::string& jmf = envelope.parts[0].body;
    ASSERT_THAT(jmf, EndsWith("\r\n"));
    EXPECT_EQ(qztest::schemaErrors(jmf.substr(0, jmf.size() - 2)), "");
    EXPECT_THAT(jmf, HasSubstr("SenderID=\"JMFClient\""));
    EXPECT_THAT(jmf, HasSubstr("URL=\"cid:JDF1@" + host + ".com\""));

    EXPECT_EQ(envelope.parts[1].headers, jdfHeaders(host));
    const std::string& jdf = envelope.parts[1].body;
    EXPECT_THAT(jdf, StartsWith("<?xml"));
    EXPECT_EQ(qztest::schemaErrors(jdf), "");
    EXPECT_THAT(jdf, HasSubstr("cid:DATA1@" + host + ".com"));

    // The ticket carries the copies of the command line and the two-sided printing the PPD
    // option asks for; pstops gets one copy and the PPD choices that agree with the ticket.
    EXPECT_THAT(jdf, HasSubstr("Amount=\"3\""));
    EXPECT_THAT(jdf, HasSubstr("Sides=\"TwoSidedFlipY\""));
    const std::string alone = pstopsAlone(
        {"qpc7100", "42", "alice", "Quarterly report", "1",
         "PageSize=A4 InputSlot=Auto MediaType=Plain Duplex=DuplexNoTumble ColorModel=CMYK "
         "OutputBin=PrinterDefault "},
        samplePs());
    EXPECT_THAT(alone, HasSubstr("<</Duplex true/Tumble false>>setpagedevice"));
    EXPECT_EQ(envelope.parts[2].headers, psHeaders(host));
    EXPECT_EQ(envelope.parts[2].body, kPjlStart + alone + "\n" + kPjlEnd);
    EXPECT_THAT(alone, HasSubstr("%%Page: 2 2"));

    // The ticket's temporary file is gone.
    EXPECT_THAT(tmpEntries(), ::testing::IsEmpty());
}

TEST_F(JobEnvelopeProcess, DebugModeEmptiesTheHostPartEverywhere) {
    qztest::spit(cachesDir + "/QuorvaneDrv.ini", "level = SOMETHING\n");
    FilterLaunch l = launch({"qpc7100", "7", "bob", "t", "1", "", samplePs()});
    const FilterRun r = run(l);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const qztest::Envelope envelope = qztest::splitEnvelope(r.out);
    ASSERT_EQ(envelope.parts.size(), 3U);
    EXPECT_THAT(envelope.parts[0].body, HasSubstr("URL=\"cid:JDF1@.com\""));
    EXPECT_EQ(envelope.parts[1].headers, jdfHeaders(""));
    EXPECT_EQ(envelope.parts[2].headers, psHeaders(""));
    EXPECT_THAT(envelope.parts[1].body, HasSubstr("cid:DATA1@.com"));
    EXPECT_EQ(qztest::schemaErrors(envelope.parts[1].body), "");
}

// pstops is started with: its path, job id, user, title, "1", the PPD choices that agree with
// the ticket's settings (in the option map's keyword order, an item named by the job winning
// over the PPD option), only the standard options that no settings item carries (mirror and
// orientation travel in the ticket) with values quoted as cupsParseOptions reads them, and the
// job file when there is one.
TEST_F(JobEnvelopeProcess, PstopsGetsTheJobsArgumentsAndTheTicketsChoices) {
    fakePstops("printf '%s\\n' \"$0\" \"$@\" > \"$QZ_FAKE_ARGS\"\n"
               "if [ $# -ge 6 ]; then cat \"$6\"; else cat; fi\n");
    const std::string pstops = serverBin + "/filter/pstops";
    const auto choices = [](const std::string& size, const std::string& duplex) {
        return "PageSize=" + size + " InputSlot=Auto MediaType=Plain Duplex=" + duplex +
               " ColorModel=CMYK OutputBin=PrinterDefault ";
    };
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{"q", "1", "u", "t", "2", ""}, pstops + "\n1\nu\nt\n1\n" + choices("A4", "None") + "\n"},
        {{"q", "2", "u", "two words", "5",
          "orientation-requested=4 Duplex=DuplexNoTumble page-border=double mirror=true "
          "page-set=odd media=A4 staple=topleft"},
         pstops + "\n2\nu\ntwo words\n1\n" + choices("A4", "DuplexNoTumble") +
             "page-set=odd page-border=double \n"},
        {{"q", "3", "u", "t", "1", "media=Letter number-up=6 page-border='double thick'",
          samplePs()},
         pstops + "\n3\nu\nt\n1\n" + choices("Letter", "None") +
             "page-border=\"double thick\" number-up=6 \n" + samplePs() + "\n"},
        {{"q", "4", "u", "t", "1", "duplex=shortedgetoporleft media=A3 documentsize=a5", samplePs(),
          "ignored-eighth"},
         pstops + "\n4\nu\nt\n1\n" + choices("A5", "DuplexTumble") + "\n" + samplePs() + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        FilterLaunch l = launch(c.args);
        l.stdinPath = samplePs();
        const FilterRun r = run(l);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(qztest::fileText(scratch.file("pstops-args")), c.expected);
        const qztest::Envelope envelope = qztest::splitEnvelope(r.out);
        ASSERT_EQ(envelope.parts.size(), 3U);
        EXPECT_EQ(envelope.parts[2].body,
                  kPjlStart + qztest::fileText(samplePs()) + "\n" + kPjlEnd);
    }
}

TEST_F(JobEnvelopeProcess, BinaryDataAndLongLinesPassThroughUnchanged) {
    std::string data;
    std::mt19937 random(7);
    for (int i = 0; i < 300000; ++i) {
        data.push_back(static_cast<char>(random() & 0xff));
    }
    data += std::string(20000, 'L') + std::string(3, '\0') + "--unique-boundary\r\n";
    qztest::spit(scratch.file("data.bin"), data);
    fakePstops("cat \"" + scratch.file("data.bin") + "\"\n");
    const FilterRun r = run(launch({"q", "1", "u", "t", "1", ""}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const qztest::Envelope envelope = qztest::splitEnvelope(r.out);
    ASSERT_EQ(envelope.parts.size(), 3U);
    EXPECT_TRUE(envelope.closed);
    EXPECT_EQ(envelope.parts[2].body, kPjlStart + data + "\n" + kPjlEnd);
}

// Every failure: status 1, an "ERROR: " line, and the output stops where the failure happened
// (what was written stays written; no close boundary follows).
TEST_F(JobEnvelopeProcess, FailuresEndWithStatusOneAndAnErrorLine) {
    enum class Stop { Nothing, AfterJdfHeaders, AfterPjlStart, AfterPartialData };
    struct Case {
        const char* name;
        std::function<void(FilterLaunch&)> arrange;
        Stop stop;
    };
    const std::string host = hostName();
    const std::vector<Case> cases = {
        {"PPD unset",
         [](FilterLaunch& l) {
             l.unset = {"PPD"};
             l.env.erase("PPD");
         },
         Stop::Nothing},
        {"PPD missing", [this](FilterLaunch& l) { l.env["PPD"] = scratch.file("no-such.ppd"); },
         Stop::Nothing},
        {"PPD not a PPD",
         [this](FilterLaunch& l) {
             qztest::spit(scratch.file("garbage.ppd"), "this is not a PPD\n");
             l.env["PPD"] = scratch.file("garbage.ppd");
         },
         Stop::Nothing},
        {"no temporary folder",
         [this](FilterLaunch& l) { l.env["TMPDIR"] = scratch.file("no-such-folder"); },
         Stop::AfterJdfHeaders},
        {"unreadable job file",
         [this](FilterLaunch& l) { l.argv.push_back(scratch.file("no-such.ps")); },
         Stop::AfterPjlStart},
        {"pstops cannot be started",
         [this](FilterLaunch& l) { l.env["CUPS_SERVERBIN"] = scratch.folder("empty-bin"); },
         Stop::AfterPjlStart},
        {"CUPS_SERVERBIN unset",
         [](FilterLaunch& l) {
             l.unset = {"CUPS_SERVERBIN"};
             l.env.erase("CUPS_SERVERBIN");
         },
         Stop::AfterPjlStart},
        {"pstops fails", [this](FilterLaunch&) { fakePstops("printf 'partial'\nexit 3\n"); },
         Stop::AfterPartialData},
        {"pstops is killed",
         [this](FilterLaunch&) { fakePstops("printf 'partial'\nkill -KILL $$\n"); },
         Stop::AfterPartialData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUpPstops();
        FilterLaunch l = launch({"qpc7100", "9", "carol", "t", "1", ""});
        l.stdinPath = samplePs();
        c.arrange(l);
        const FilterRun r = run(l);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_THAT(r.err, HasSubstr("ERROR: "));
        // No path out of the run leaves the ticket file behind.
        EXPECT_THAT(tmpEntries(), ::testing::IsEmpty());
        switch (c.stop) {
        case Stop::Nothing:
            EXPECT_EQ(r.out, "");
            break;
        case Stop::AfterJdfHeaders:
            EXPECT_THAT(r.out, StartsWith(kPreamble));
            EXPECT_THAT(r.out, EndsWith("--unique-boundary\r\n" + jdfHeaders(host)));
            break;
        case Stop::AfterPjlStart:
            EXPECT_THAT(r.out, StartsWith(kPreamble));
            EXPECT_THAT(r.out, EndsWith(psHeaders(host) + kPjlStart));
            break;
        case Stop::AfterPartialData:
            EXPECT_THAT(r.out, EndsWith(psHeaders(host) + kPjlStart + "partial"));
            break;
        }
    }
}

TEST_F(JobEnvelopeProcess, WrongArgumentCountsPrintTheUsageLineOnly) {
    for (std::size_t count : {1U, 5U, 9U}) {
        std::vector<std::string> args{"qpc7100", "1", "u", "t", "1", "", "f", "x", "y"};
        args.resize(count);
        const FilterRun r = run(launch(args));
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "Usage: qpc7100 job user title copies options [file]\n");
    }
}

// SIGTERM before the output begins: status 1 and no output. The PPD comes through a FIFO, so the
// program is held inside the job context's PPD reading until the test has sent the signal.
TEST_F(JobEnvelopeProcess, SigtermBeforeTheOutputStopsTheRunWithNoOutput) {
    const std::string fifo = scratch.file("ppd.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Held open for reading and writing, the FIFO lets the program's open succeed at once.
    const int holder = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    FilterLaunch l = launch({"qpc7100", "5", "dave", "t", "1", ""});
    l.env["PPD"] = fifo;
    l.stdinPath = samplePs();
    l.whileRunning = [&](pid_t pid, const std::string&) {
        ASSERT_TRUE(qztest::waitUntil([&] { return qztest::catchesSignal(pid, SIGTERM); }, 10s));
        kill(pid, SIGTERM);
        const std::string ppd = qztest::fileText(qz::ReferencePpdPath);
        qztest::waitUntil([] { return false; }, 100ms);
        ASSERT_EQ(write(holder, ppd.data(), ppd.size()), static_cast<ssize_t>(ppd.size()));
        close(holder);
    };
    const FilterRun r = run(l);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(r.err, HasSubstr("ERROR: The job was stopped before its output began"));
}

// A cancelled job never looks finished at the printer: SIGTERM once the output has begun stops
// pstops, leaves the envelope without its PJL end and close boundary, and ends the run with
// status 1 and an "ERROR: " line; the ticket file is gone.
TEST_F(JobEnvelopeProcess, SigtermDuringTheOutputEndsTheJobUnclosedAsAFailure) {
    const std::string marker = scratch.file("go-on");
    fakePstops("printf 'first\\n'\n"
               "i=0\n"
               "while [ ! -e '" +
               marker +
               "' ] && [ $i -lt 1000 ]; do sleep 0.01; i=$((i+1)); done\n"
               "printf 'second\\n'\n");
    FilterLaunch l = launch({"qpc7100", "6", "erin", "t", "1", ""});
    l.whileRunning = [&](pid_t pid, const std::string& outPath) {
        ASSERT_TRUE(qztest::waitUntil(
            [&] { return qztest::fileText(outPath).find("first\n") != std::string::npos; }, 20s));
        kill(pid, SIGTERM);
        qztest::waitUntil([] { return false; }, 100ms);
        qztest::spit(marker, "");
    };
    const FilterRun r = run(l);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_THAT(r.err, HasSubstr("ERROR: the job was cancelled"));
    const qztest::Envelope envelope = qztest::splitEnvelope(r.out);
    ASSERT_EQ(envelope.parts.size(), 3U);
    EXPECT_FALSE(envelope.closed);
    EXPECT_EQ(envelope.parts[2].body, kPjlStart + "first\n");
    EXPECT_THAT(tmpEntries(), ::testing::IsEmpty());
}

// The reader of the envelope goes away (the backend ended, the job was cancelled early): SIGPIPE
// does not kill the filter; the failed write ends the job with status 1, an "ERROR: " line, and
// no ticket file left in TMPDIR.
TEST_F(JobEnvelopeProcess, AReaderThatGoesAwayFailsTheJobAndLeavesNoTicket) {
    fakePstops("head -c 50000000 /dev/zero\n");
    FilterLaunch l = launch({"bash", "-c",
                             "set -o pipefail; (exec -a qpc7100 \"$0\" 3 gina t 1 '') | "
                             "head -c 100 > /dev/null; echo \"${PIPESTATUS[0]}\" > \"$1\"",
                             QZ_JOBENVELOPE_PROGRAM, scratch.file("status")});
    l.program = "/bin/bash";
    const FilterRun r = run(l);
    EXPECT_EQ(qztest::fileText(scratch.file("status")), "1\n") << r.err;
    EXPECT_THAT(r.err, HasSubstr("ERROR: writing the job output failed"));
    EXPECT_THAT(tmpEntries(), ::testing::IsEmpty());
}

// The job's login password reaches neither the log (at any level, however the option is spelt)
// nor standard error; option values with line ends cannot forge log lines.
TEST_F(JobEnvelopeProcess, SecretsNeverReachTheLogAtAnyLevel) {
    for (const char* level : {"LIGHT", "FULL"}) {
        SCOPED_TRACE(level);
        qztest::spit(cachesDir + "/QuorvaneDrv.ini", std::string("level=") + level + "\n");
        std::remove((cachesDir + "/QuorvaneDrv.log").c_str());
        FilterLaunch l = launch({"qpc7100", "11", "hal", "t\nPID1_forged: line", "1",
                                 "media=A4 loginpassword=Hunter2Secret "
                                 "LoginPassword='Two Words' "
                                 "com.quorvane.printer.setting.loginpassword=PsKeySecret "
                                 "note='x\nPID1_2026-01-01T00:00:00: forged'"});
        l.stdinPath = samplePs();
        pid_t filterPid = 0;
        l.whileRunning = [&](pid_t pid, const std::string&) { filterPid = pid; };
        const FilterRun r = run(l);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string log = qztest::fileText(cachesDir + "/QuorvaneDrv.log");
        ASSERT_THAT(log, HasSubstr("argv[5]= >"));
        for (const char* secret : {"Hunter2Secret", "Two Words", "PsKeySecret"}) {
            EXPECT_EQ(log.find(secret), std::string::npos) << secret;
            EXPECT_EQ(r.err.find(secret), std::string::npos) << secret;
        }
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_THAT(line, StartsWith("PID" + std::to_string(filterPid) + "_")) << line;
        }
    }
}

// A psp_uuid that would name a file outside the temporary folder is not used as a path: the
// file there is neither read nor removed, and the job prints with no special pages (counts 0).
TEST_F(JobEnvelopeProcess, PspUuidOutsideTheTemporaryFolderIsRefused) {
    const std::string outside = scratch.file("outside.plist");
    qztest::spit(outside, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<plist version=\"1.0\"><dict><key>public</key><array><dict>"
                          "<key>qv_specialpage_recordtype</key><string>frontcover</string>"
                          "</dict></array></dict></plist>\n");
    for (const std::string& uuid :
         std::vector<std::string>{"../outside", "../../" + scratch.path() + "/outside"}) {
        SCOPED_TRACE(uuid);
        FilterLaunch l = launch({"qpc7100", "8", "frank", "t", "1", "psp_uuid=" + uuid});
        l.stdinPath = samplePs();
        const FilterRun r = run(l);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(std::filesystem::exists(outside));
        const qztest::Envelope envelope = qztest::splitEnvelope(r.out);
        ASSERT_EQ(envelope.parts.size(), 3U);
        EXPECT_THAT(envelope.parts[1].body,
                    HasSubstr("<qz:Setting Key=\"coversheet_number\" Value=\"0\"/>"));
        EXPECT_EQ(qztest::schemaErrors(envelope.parts[1].body), "");
    }
}

} // namespace

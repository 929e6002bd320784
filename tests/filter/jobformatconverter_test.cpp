// Tests of the jobenvelope converter's pieces in-process: the system version text, the JMF job
// submission, the pstops child and its pipe (exit status, signals, a program that cannot start,
// a refused output), whole writes, and the JDF step's failures through the generator seams.
#include "base/stopsignals.h"
#include "filter/jobformatconverter-rows.h"
#include "filter/jobformatconverter-stream.h"
#include "filter/jobformatconverter.h"
#include "filter/jobinfo.h"
#include "filter/jobticketinfo.h"
#include "qz/resourcepaths.h"
#include "tests/platform/devtalk/schema.h"
#include "tests/rig/filetext.h"
#include "tests/rig/tempfolder.h"

#include <boost/lexical_cast.hpp>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using qz::rig::fileText;
using ::testing::HasSubstr;

TEST(OsVersion, FirstThreeNumbersOfTheReleaseOrUnknown) {
    const std::pair<const char*, const char*> cases[] = {
        {"6.1.0-18-amd64", "6.1.0"},
        {"7.3.0-fc-v793", "7.3.0"},
        {"5.15.153.1-microsoft", "5.15.153"},
        {"10.20.30", "10.20.30"},
        {"6.1", "unknown"},
        {"6.1-rc2", "unknown"},
        {"6..1", "unknown"},
        {"", "unknown"},
        {"v6.1.0", "unknown"},
    };
    for (const auto& [release, version] : cases) {
        EXPECT_EQ(qz::osVersionFromRelease(release), version) << release;
    }
    EXPECT_NE(qz::osVersionString(), "");
}

TEST(JobSubmission, IsAValidJmfWithTheSenderAndTheJobReference) {
    for (const std::string host : {"printhost", ""}) {
        const std::string jmf = qz::createSubmitNewJobJMF(host);
        EXPECT_EQ(qztest::schemaErrors(jmf), "") << jmf;
        EXPECT_THAT(jmf, HasSubstr("SenderID=\"JMFClient\""));
        EXPECT_THAT(jmf, HasSubstr("URL=\"cid:JDF1@" + host + ".com\""));
        EXPECT_THAT(jmf, HasSubstr("Type=\"SubmitQueueEntry\""));
    }
    // The reference is cut to the 255 bytes its buffer holds.
    EXPECT_EQ(qz::jobReference(std::string(300, 'h')).size(), 255U);
    EXPECT_EQ(qz::jobReference("h"), "cid:JDF1@h.com");
}

// A pipe whose read end collects what a child wrote through runChildToFd.
class ChildPipe : public ::testing::Test {
protected:
    // A reader thread drains the pipe while the child writes, so no size of output blocks it.
    void SetUp() override {
        // Close-on-exec, so that no grandchild keeps the write end (and the reader) open.
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        reader = std::thread([this] {
            char buffer[4096];
            ssize_t got;
            while ((got = read(fds[0], buffer, sizeof buffer)) > 0) {
                bytes.append(buffer, static_cast<std::size_t>(got));
            }
        });
    }
    void TearDown() override {
        collected();
        close(fds[0]);
    }
    // Everything written so far, once the write end is closed.
    std::string collected() {
        if (fds[1] >= 0) {
            close(fds[1]);
            fds[1] = -1;
        }
        if (reader.joinable()) {
            reader.join();
        }
        return bytes;
    }
    int fds[2] = {-1, -1};
    std::thread reader;
    std::string bytes;
};

TEST_F(ChildPipe, OutcomesOfTheChild) {
    struct Case {
        std::string script;
        bool exited;
        int exitStatus;
        int termSignal;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"printf 'a\\0b'", true, 0, 0, std::string("a\0b", 3)},
        {"printf 'x'; exit 3", true, 3, 0, "x"},
        {"printf 'y'; kill -TERM $$", false, -1, SIGTERM, "y"},
        {"kill -KILL $$", false, -1, SIGKILL, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        int local[2];
        ASSERT_EQ(pipe(local), 0);
        // Small outputs fit the pipe; it is read once the child has ended.
        const qz::ChildOutcome outcome = qz::runChildToFd({"/bin/sh", "-c", c.script}, local[1]);
        close(local[1]);
        std::string bytes;
        char buffer[256];
        ssize_t got;
        while ((got = read(local[0], buffer, sizeof buffer)) > 0) {
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        close(local[0]);
        EXPECT_TRUE(outcome.started);
        EXPECT_EQ(outcome.exited, c.exited);
        EXPECT_EQ(outcome.exitStatus, c.exitStatus);
        EXPECT_EQ(outcome.termSignal, c.termSignal);
        EXPECT_EQ(outcome.succeeded(), c.exited && c.exitStatus == 0);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(outcome.bytes, c.bytes.size());
    }
}

TEST_F(ChildPipe, ManyBlocksArriveInOrder) {
    // 200000 numbered lines: far more than one pipe block, in order, nothing lost.
    const qz::ChildOutcome outcome = qz::runChildToFd({"/bin/sh", "-c", "seq 1 200000"}, fds[1]);
    ASSERT_TRUE(outcome.succeeded());
    std::string expected;
    for (int i = 1; i <= 200000; ++i) {
        expected += std::to_string(i) + "\n";
    }
    EXPECT_EQ(outcome.bytes, expected.size());
    EXPECT_EQ(collected(), expected);
}

TEST_F(ChildPipe, AProgramThatCannotStartIsReportedAsNotStarted) {
    const qz::ChildOutcome outcome = qz::runChildToFd({"/no/such/pstops", "1"}, fds[1]);
    EXPECT_FALSE(outcome.started);
    EXPECT_EQ(outcome.startError, ENOENT);
    EXPECT_EQ(collected(), "");
}

TEST_F(ChildPipe, ARefusedOutputThrowsAndLeavesNoChildBehind) {
    // A read-only descriptor refuses writes; the child (which would run for a minute) is stopped
    // and reaped before the error reaches the caller.
    const int readOnly = open("/dev/null", O_RDONLY);
    ASSERT_GE(readOnly, 0);
    EXPECT_THROW(qz::runChildToFd({"/bin/sh", "-c", "printf 'x'; exec sleep 60"}, readOnly),
                 qz::EnvelopeWriteError);
    close(readOnly);
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(WholeWrites, SurviveInterruptionsAndRejectAClosedReader) {
    EXPECT_EXIT(
        {
            // SIGALRM interrupts a blocked write (no restart); the write goes on to the end.
            struct sigaction action {};
            action.sa_handler = [](int) {};
            sigaction(SIGALRM, &action, nullptr);
            int fds[2];
            if (pipe(fds) != 0) {
                _exit(4);
            }
            const std::string data(1 << 20, 'z');
            if (fork() == 0) {
                close(fds[1]);
                usleep(200000);
                std::size_t total = 0;
                char buffer[65536];
                ssize_t got;
                while ((got = read(fds[0], buffer, sizeof buffer)) > 0) {
                    total += static_cast<std::size_t>(got);
                }
                _exit(total == data.size() ? 0 : 5);
            }
            close(fds[0]);
            ualarm(50000, 50000);
            qz::writeAllBytes(fds[1], data.data(), data.size());
            ualarm(0, 0);
            close(fds[1]);
            int status = 0;
            wait(&status);
            _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 6);
        },
        ::testing::ExitedWithCode(0), "");

    // Once the job was asked to stop, an interrupted write ends the output instead.
    EXPECT_EXIT(
        {
            struct sigaction action {};
            action.sa_handler = qz::onTerminateSignal;
            sigaction(SIGALRM, &action, nullptr);
            int fds[2];
            if (pipe(fds) != 0) {
                _exit(4);
            }
            const std::string data(1 << 20, 'z'); // more than the pipe holds; nobody reads
            ualarm(50000, 0);
            try {
                qz::writeAllBytes(fds[1], data.data(), data.size());
            } catch (const qz::EnvelopeStopped&) {
                _exit(0);
            }
            _exit(5);
        },
        ::testing::ExitedWithCode(0), "");

    signal(SIGPIPE, SIG_IGN);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    EXPECT_THROW(qz::writeAllBytes(fds[1], "abc", 3), qz::EnvelopeWriteError);
    close(fds[1]);
    signal(SIGPIPE, SIG_DFL);
}

// Runs filterMain on the sample job with standard output in outPath (in the calling process,
// meant for a death-test child); answers its status.
int runSampleJob(const std::string& outPath, const std::string& folder) {
    const int fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDOUT_FILENO);
    setenv("PPD", qz::ReferencePpdPath, 1);
    setenv("TMPDIR", folder.c_str(), 1);
    setenv("CUPS_SERVERBIN", qz::CupsServerBin, 1);
    setenv("QZ_DRIVER_CACHES_DIR", folder.c_str(), 1);
    const std::string sample = std::string(QZ_FIXTURES_DIR) + "/jobenvelope/sample.ps";
    const char* argv[] = {"qpc7100", "1", "u", "t", "1", "", sample.c_str()};
    return qz::filterMain(7, argv);
}

// The JDF step's outcomes that the real generator and ticket data never show for the reference
// printer, through the seams: a generator status other than 0 and missing ticket data both end
// the run with status 1, an "ERROR: " line, and the output stopping after the JDF part's headers.
class JdfStep : public ::testing::Test {
protected:
    qz::rig::TempFolder scratch{"qzjfc"};
    const std::string folder = scratch.path();
    const std::string out = scratch.file("out");
};

const char* const kJdfHeadersEnd = "filename=\"JobTicket1.jdf\";\r\n\r\n";

int failingGenerator(char** text, job_ticket_generator::JobTicketInfoIF*, bool) {
    *text = nullptr;
    return 3;
}

TEST_F(JdfStep, GeneratorStatusNotZeroFailsTheJob) {
    EXPECT_EXIT(
        (qz::setTicketGeneratorForTesting(failingGenerator), _exit(runSampleJob(out, folder))),
        ::testing::ExitedWithCode(1), "ERROR: PX9 PX7 PZ2 : Job ticket generator status: 3");
    EXPECT_THAT(fileText(out), ::testing::EndsWith(kJdfHeadersEnd));
}

std::shared_ptr<job_ticket_generator::JobTicketInfoIF> noTicketData(qz::JobInfo&) {
    return nullptr;
}

TEST_F(JdfStep, MissingTicketDataFailsTheJob) {
    EXPECT_EXIT(
        (qz::setTicketDataFactoryForTesting(noTicketData), _exit(runSampleJob(out, folder))),
        ::testing::ExitedWithCode(1), "ERROR: The job's ticket data could not be built");
    EXPECT_THAT(fileText(out), ::testing::EndsWith(kJdfHeadersEnd));
}

char gShortTicket[] = "<JDF/>";
int shortTicketGenerator(char** text, job_ticket_generator::JobTicketInfoIF*, bool) {
    *text = gShortTicket;
    return 0;
}

TEST_F(JdfStep, TicketTextWithoutLineEndIsFollowedDirectlyByTheBoundary) {
    EXPECT_EXIT(
        (qz::setTicketGeneratorForTesting(shortTicketGenerator), _exit(runSampleJob(out, folder))),
        ::testing::ExitedWithCode(0), "");
    EXPECT_THAT(fileText(out),
                HasSubstr(std::string(kJdfHeadersEnd) + "<JDF/>--unique-boundary\r\n"));
}

// The ticket file (which may carry a secret the printer needs) never outlives the run, whatever
// escapes the JDF step: each exception ends the job with status 1 and leaves no ticket file in
// TMPDIR.
TEST_F(JdfStep, EveryExceptionPathRemovesTheTicketFile) {
    struct Case {
        const char* name;
        qz::TicketGeneratorCall generator;
        const char* error;
    };
    const Case cases[] = {
        {"runtime error",
         [](char**, job_ticket_generator::JobTicketInfoIF*, bool) -> int {
             throw std::runtime_error("generator broke");
         },
         "ERROR: generator broke"},
        {"bad lexical cast",
         [](char**, job_ticket_generator::JobTicketInfoIF*, bool) -> int {
             return boost::lexical_cast<int>("not a number");
         },
         "ERROR: The job settings could not be converted"},
        {"not a std::exception",
         [](char**, job_ticket_generator::JobTicketInfoIF*, bool) -> int { throw 7; },
         "ERROR: The job envelope could not be written"},
        {"memory exhausted",
         [](char**, job_ticket_generator::JobTicketInfoIF*, bool) -> int {
             throw std::bad_alloc();
         },
         "BAD ALLOC Exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            (qz::setTicketGeneratorForTesting(c.generator), _exit(runSampleJob(out, folder))),
            ::testing::ExitedWithCode(1), c.error);
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            EXPECT_EQ(entry.path().filename().string().find("qzticket-"), std::string::npos)
                << entry.path();
        }
    }
}

// The ticket file is the filter's own: created 0600 in TMPDIR, never over an existing file.
TEST_F(JdfStep, TicketFileIsCreatedPrivateInTheJobsTemporaryFolder) {
    EXPECT_EXIT((qz::setTicketGeneratorForTesting(shortTicketGenerator),
                 qz::setTicketDataFactoryForTesting([](qz::JobInfo& job) {
                     struct stat info {};
                     const bool ok = lstat(job.ticketFileName().c_str(), &info) == 0 &&
                                     S_ISREG(info.st_mode) && (info.st_mode & 07777) == 0600 &&
                                     job.ticketFileName().rfind(std::getenv("TMPDIR"), 0) == 0;
                     std::fprintf(stderr, "ticket %s\n", ok ? "private" : "exposed");
                     return job_ticket_generator::newJobTicketInfo(job);
                 }),
                 _exit(runSampleJob(out, folder))),
                ::testing::ExitedWithCode(0), "ticket private");
}

} // namespace

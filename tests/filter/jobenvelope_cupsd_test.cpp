// jobenvelope under a private cupsd: a queue of the reference printer whose device is the test
// printer's AppSocket port; a job sent with lp and finishing options reaches the printer as a
// valid envelope, and a StoreSpecialPages command job followed by a print job with the same
// psp_uuid puts the special pages into that job's JDF and leaves no temporary file behind.
#include "model/ppd/specialpagesplist.h"
#include "qz/resourcepaths.h"
#include "tests/filter/jobenvelope_testsupport.h"
#include "tests/platform/devtalk/schema.h"
#include "tests/rig/privatecupsd.h"
#include "tests/rig/testppd.h"
#include "tests/rig/testprinter.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>

#ifndef QZ_JOBENVELOPE_PROGRAM
#error "QZ_JOBENVELOPE_PROGRAM must name the built jobenvelope program"
#endif
#ifndef QZ_CAPSQUERY_PROGRAM
#error "QZ_CAPSQUERY_PROGRAM must name the built capsquery program"
#endif

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace rig = qz::rig;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::string kPjlStart = "\x1b%-12345X@PJL JOB\n@PJL ENTER LANGUAGE = POSTSCRIPT \n";
const std::string kPjlEnd = "\x1b%-12345X@PJL EOJ\n";

class JobEnvelopeCupsd : public ::testing::Test {
protected:
    void SetUp() override {
        rig::TestPrinterOptions options;
        options.withSnmp = false;
        options.withJmf = false;
        printer = std::make_unique<rig::TestPrinter>(options);
        cupsd = std::make_unique<rig::PrivateCupsd>(rig::PrivateCupsdOptions{printer->address()});
        cupsd->installFilter(QZ_JOBENVELOPE_PROGRAM, "jobenvelope");
        cupsd->installFilter(QZ_CAPSQUERY_PROGRAM, "capsquery");
        cupsd->start();
        // The reference PPD as shipped: PostScript to jobenvelope, command files to capsquery.
        rig::writeTestPpd(qz::ReferencePpdPath, work.file("queue.ppd"), {});
        cupsd->addQueue(kQueue, printer->deviceUri(), work.file("queue.ppd"));
    }
    void TearDown() override {
        cupsd.reset();
        printer.reset();
    }

    // The first job at the printer that is an envelope; "" when none arrives within the limit.
    std::string envelopeAtPrinter(std::chrono::milliseconds limit) {
        std::string found;
        qztest::waitUntil(
            [&] {
                for (std::size_t i = 0; i < printer->sink().jobCount(); ++i) {
                    std::string bytes = printer->sink().jobBytes(i);
                    if (bytes.rfind("MIME-Version: 1.0\r\n", 0) == 0) {
                        found = std::move(bytes);
                        return true;
                    }
                }
                return false;
            },
            limit);
        return found;
    }

    std::set<std::string> tempFiles() {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(cupsd->tempDir())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    // Checks the envelope's frame and both XML parts; answers the JDF text.
    std::string checkEnvelope(const std::string& bytes) {
        const qztest::Envelope envelope = qztest::splitEnvelope(bytes);
        EXPECT_THAT(envelope.preamble,
                    StartsWith("MIME-Version: 1.0\r\n"
                               "Content-Type: multipart/related;boundary=unique-boundary\r\n"
                               "(created with Quorvane PressColor C7100 driver version 1.0.0 "
                               "on Apple Mac OS X "));
        EXPECT_TRUE(envelope.closed);
        if (envelope.parts.size() != 3U) {
            ADD_FAILURE() << "parts: " << envelope.parts.size();
            return "";
        }
        const std::string& jmf = envelope.parts[0].body;
        EXPECT_EQ(qztest::schemaErrors(jmf.substr(0, jmf.size() - 2)), "");
        EXPECT_EQ(qztest::schemaErrors(envelope.parts[1].body), "");
        const std::string& ps = envelope.parts[2].body;
        EXPECT_THAT(ps, StartsWith(kPjlStart + "%!PS-Adobe-3.0"));
        EXPECT_THAT(ps, HasSubstr("%%Page: 2 2"));
        // Under the scheduler pstops may end the document with a Ctrl-D of its own.
        EXPECT_THAT(ps, ::testing::MatchesRegex("(.|\n)*%%EOF\n\x04?\n\x1b%-12345X@PJL EOJ\n"));
        return envelope.parts[1].body;
    }

    static constexpr const char* kQueue = "qpc7100";
    rig::TempFolder work{"qzje-cupsd", 0755};
    std::unique_ptr<rig::TestPrinter> printer;
    std::unique_ptr<rig::PrivateCupsd> cupsd;
};

TEST_F(JobEnvelopeCupsd, LpJobWithOptionsReachesThePrinterAsAValidEnvelope) {
    const std::set<std::string> before = tempFiles();
    const rig::ProcessResult lp =
        cupsd->runClient({"lp", "-d", kQueue, "-t", "cupsd job", "-o", "staple=topleft", "-o",
                          "punch=2atleft", "-o", "Duplex=DuplexNoTumble", "-o", "media=A4",
                          std::string(QZ_FIXTURES_DIR) + "/jobenvelope/sample.ps"});
    ASSERT_TRUE(lp.ok()) << lp.err;
    const std::string bytes = envelopeAtPrinter(40s);
    ASSERT_NE(bytes, "") << cupsd->errorLog();
    EXPECT_EQ(cupsd->waitJob(1, 20s), IPP_JSTATE_COMPLETED) << cupsd->errorLog();

    const std::string jdf = checkEnvelope(bytes);
    EXPECT_THAT(jdf, HasSubstr("DescriptiveName=\"cupsd job\""));
    EXPECT_THAT(jdf, HasSubstr("Printer=\"qpc7100\""));
    // The ticket file was made in the scheduler's TempDir and removed again.
    EXPECT_EQ(tempFiles(), before);
}

TEST_F(JobEnvelopeCupsd, StoredSpecialPagesReachTheNextJobsTicketAndTheFileIsGone) {
    const std::string uuid = "6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b";
    const platform::PropertyList::Dictionary cover{
        {"qv_specialpage_recordtype", "frontcover"},
        {"psp_frontcover_enable", "on"},
        {"psp_frontcover_paperselectiontype", "manual"},
    };
    const std::optional<std::string> command = qz::storeSpecialPagesCommandText(uuid, {cover});
    ASSERT_TRUE(command.has_value());
    qztest::spit(work.file("pages.cmd"), *command);
    const int commandJob =
        cupsd->submitFile(kQueue, work.file("pages.cmd"),
                          {{"document-format", "application/vnd.cups-command"}}, "special pages");
    ASSERT_GT(commandJob, 0) << cupsd->lastError();
    ASSERT_EQ(cupsd->waitJob(commandJob, 30s), IPP_JSTATE_COMPLETED) << cupsd->errorLog();
    const std::string stored = cupsd->tempDir() + "/" + uuid + ".plist";
    ASSERT_TRUE(fs::exists(stored)) << cupsd->errorLog();

    const rig::ProcessResult lp =
        cupsd->runClient({"lp", "-d", kQueue, "-o", "psp_uuid=" + uuid, "-o", "staple=topleft",
                          std::string(QZ_FIXTURES_DIR) + "/jobenvelope/sample.ps"});
    ASSERT_TRUE(lp.ok()) << lp.err;
    const std::string bytes = envelopeAtPrinter(40s);
    ASSERT_NE(bytes, "") << cupsd->errorLog();
    EXPECT_EQ(cupsd->waitJob(commandJob + 1, 20s), IPP_JSTATE_COMPLETED) << cupsd->errorLog();

    const std::string jdf = checkEnvelope(bytes);
    EXPECT_THAT(jdf, HasSubstr("Key=\"coversheet_number\" Value=\"1\""));
    EXPECT_THAT(jdf, HasSubstr("Key=\"_coversheet1_"));
    EXPECT_FALSE(fs::exists(stored));
}

} // namespace

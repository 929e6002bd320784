// Publication of the special pages under the rig's private cupsd: the model sends its
// StoreSpecialPages command job through the libcups command sender, capsquery stores the file,
// and the next print job carrying the model's psp_uuid gets the pages in its JDF ticket.
#include "dialog/specialpages/spmodel.h"
#include "model/database/capsdb.h"
#include "platform/printing/printingmanager.h"
#include "qz/resourcepaths.h"
#include "tests/dialog/specialpages/sprecordnotation.h"
#include "tests/filter/jobenvelope_testsupport.h"
#include "tests/platform/devtalk/schema.h"
#include "tests/rig/privatecupsd.h"
#include "tests/rig/testppd.h"
#include "tests/rig/testprinter.h"

#include <cstdlib>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
using ::testing::HasSubstr;

// Gives each test its own printer, scheduler, queue and settings database. The tests rely on this
// for their job numbers, which start at 1 with each new scheduler.
class SpecialPagesCupsd : public ::testing::Test {
protected:
    void SetUp() override {
        rig::TestPrinterOptions options;
        options.withSnmp = false;
        options.withJmf = false;
        // The printer comes first because the scheduler's options need its address and the queue
        // needs its device URI.
        printer = std::make_unique<rig::TestPrinter>(options);
        cupsd = std::make_unique<rig::PrivateCupsd>(rig::PrivateCupsdOptions{printer->address()});
        // Both programs are installed before the scheduler starts, so they are in place for the
        // first job of either kind.
        cupsd->installFilter(QZ_JOBENVELOPE_PROGRAM, "jobenvelope");
        cupsd->installFilter(QZ_CAPSQUERY_PROGRAM, "capsquery");
        cupsd->start();
        // The PPD has to be on disk before addQueue is given its path.
        rig::writeTestPpd(qz::ReferencePpdPath, work.file("queue.ppd"), {});
        cupsd->addQueue(kQueue, printer->deviceUri(), work.file("queue.ppd"));
        // The libcups command sender reaches the scheduler that CUPS_SERVER names.
        const char* server = std::getenv("CUPS_SERVER");
        // The text is copied because a later setenv may overwrite what getenv pointed to. The
        // optional keeps "was not set" apart from "was set to an empty string", and TearDown
        // treats the two differently.
        savedServer = server != nullptr ? std::optional<std::string>(server) : std::nullopt;
        ::setenv("CUPS_SERVER", cupsd->server().c_str(), 1);
        capsDB =
            qz::CapsDB::capsDBWithDirectory(qz::ReferencePsdDir, nullptr, qz::ReferenceModelId);
    }
    // Puts the environment back, then takes the rig down in the reverse order of SetUp: the
    // scheduler goes before the printer it sends to.
    void TearDown() override {
        if (savedServer) {
            ::setenv("CUPS_SERVER", savedServer->c_str(), 1);
        } else {
            ::unsetenv("CUPS_SERVER");
        }
        cupsd.reset();
        printer.reset();
    }

    // The first job at the printer that is an envelope; "" when none arrives within the limit.
    std::string envelopeAtPrinter(std::chrono::milliseconds limit) {
        return qztest::envelopeAtPrinter(printer->sink(), limit);
    }

    // Absent item, absent value and non-string value all read as "". A test that expects "" should
    // therefore have seen a real uuid first, as the failure test below does.
    std::string pspUuid() const {
        const qz::PSDItemPtr item = capsDB->item("psp_uuid");
        return item && item->value() ? item->value()->stringValue().value_or("") : "";
    }

    static constexpr const char* kQueue = "qpc7100";
    // Mode 0755 lets other users enter and read the folder that holds the PPD.
    rig::TempFolder work{"qzsp-cupsd", 0755};
    std::unique_ptr<rig::TestPrinter> printer;
    std::unique_ptr<rig::PrivateCupsd> cupsd;
    std::optional<std::string> savedServer;
    std::shared_ptr<qz::CapsDB> capsDB;
};

TEST_F(SpecialPagesCupsd, PublishedPagesReachTheNextJobsTicket) {
    auto model = sptest::modelWith("F:frontside C1- C5- E3-4 I>6");
    // Index 1 is the chapter from page 1, as the front cover sorts before it. Setting one
    // finishing item makes the comparison below cover a changed record as well as those straight
    // from the notation.
    model->recordList()[1]->setObject(qz::Value::valueWithString("on"), "psp_chapter_staple");
    const platform::PMPrinter queue(kQueue, std::make_shared<platform::CupsCommandSender>());
    ASSERT_TRUE(model->publishCFFCommand(*capsDB, &queue)) << cupsd->errorLog();
    // Publishing writes the new uuid into the database, so it can be read only after the call has
    // succeeded.
    const std::string uuid = pspUuid();
    ASSERT_TRUE(qz::isStandardUuidText(uuid)) << uuid;

    // capsquery keeps the property list in the scheduler's TempDir under the uuid.
    const std::string stored = cupsd->tempDir() + "/" + uuid + ".plist";
    // The command job runs in the scheduler after publishCFFCommand has returned, so the file has
    // to be waited for.
    ASSERT_TRUE(qztest::waitUntil([&] { return fs::exists(stored); }, 30s)) << cupsd->errorLog();
    // Job 1 is the command job; the print job sent further down becomes job 2.
    EXPECT_EQ(cupsd->waitJob(1, 30s), IPP_JSTATE_COMPLETED) << cupsd->errorLog();
    // The file must be read now: the print job takes it away, and the last check of this test
    // relies on that.
    const auto content = qz::readSpecialPagesPropertyList(rig::fileText(stored));
    ASSERT_TRUE(content.has_value());
    // Equal sizes make the shared index in the loop valid.
    ASSERT_EQ(content->records.size(), model->recordList().size());
    for (std::size_t i = 0; i < content->records.size(); ++i) {
        EXPECT_EQ(content->records[i], model->recordList()[i]->serializableDictionary());
    }

    // The psp_uuid option is all that links this print job to the stored pages.
    const rig::ProcessResult lp =
        cupsd->runClient({"lp", "-d", kQueue, "-o", "psp_uuid=" + uuid,
                          std::string(QZ_FIXTURES_DIR) + "/jobenvelope/sample.ps"});
    ASSERT_TRUE(lp.ok()) << lp.err;
    // An empty result means that no envelope arrived within 40 seconds, and the scheduler's log is
    // then the place to look.
    const std::string bytes = envelopeAtPrinter(40s);
    ASSERT_NE(bytes, "") << cupsd->errorLog();
    EXPECT_EQ(cupsd->waitJob(2, 20s), IPP_JSTATE_COMPLETED) << cupsd->errorLog();

    const qztest::Envelope envelope = qztest::splitEnvelope(bytes);
    // The JDF ticket is read from the second of the three parts, so the count is asserted before
    // indexing.
    ASSERT_EQ(envelope.parts.size(), 3U);
    const std::string& jdf = envelope.parts[1].body;
    EXPECT_EQ(qztest::schemaErrors(jdf), "");
    // The counts follow from the notation: one front cover, two chapters (C1- and C5-), one
    // exception (E3-4) and one insert (I>6), which is counted together with tab stock.
    EXPECT_THAT(jdf, HasSubstr("Key=\"coversheet_number\" Value=\"1\""));
    EXPECT_THAT(jdf, HasSubstr("Key=\"chapter_number\" Value=\"2\""));
    EXPECT_THAT(jdf, HasSubstr("Key=\"exception_number\" Value=\"1\""));
    EXPECT_THAT(jdf, HasSubstr("Key=\"tabstockandinsert_number\" Value=\"1\""));
    // The record number is part of the key: exception 1 starts at page 3 of E3-4, and chapter 2
    // starts at page 5 of C5-.
    EXPECT_THAT(jdf, HasSubstr("_exception1_psp_exception_pagerange_start\" Value=\"3\""));
    EXPECT_THAT(jdf, HasSubstr("_chapter2_psp_chapter_pagerange_start\" Value=\"5\""));
    // The job took the file, so it reaches no other job.
    EXPECT_FALSE(fs::exists(stored));
}

TEST_F(SpecialPagesCupsd, FailedPublicationLeavesTheJobWithoutSpecialPages) {
    auto model = sptest::modelWith("E3-4");
    const platform::PMPrinter queue(kQueue, std::make_shared<platform::CupsCommandSender>());
    // A successful publication comes first so that psp_uuid holds a uuid; otherwise the empty
    // value at the end would prove nothing.
    ASSERT_TRUE(model->publishCFFCommand(*capsDB, &queue)) << cupsd->errorLog();
    ASSERT_NE(pspUuid(), "");
    // A queue the scheduler does not have refuses the command job.
    const platform::PMPrinter missing("noqueue", std::make_shared<platform::CupsCommandSender>());
    EXPECT_FALSE(model->publishCFFCommand(*capsDB, &missing));
    // The old uuid must be gone as well. If it stayed, the next job would name pages from an
    // earlier publication.
    EXPECT_EQ(pspUuid(), "");
}

} // namespace

// jobenvelope under a private cupsd: a queue of the reference printer whose device is the test
// printer's AppSocket port; a job sent with lp and finishing options reaches the printer as a
// valid envelope, and a StoreSpecialPages command job followed by a print job with the same
// psp_uuid puts the special pages into that job's JDF and leaves no temporary file behind; the
// standard lp options, the driver's own item names and a mix of both reach the JDF, and the
// PostScript part agrees with it.
#include "model/ppd/specialpagesplist.h"
#include "qz/resourcepaths.h"
#include "tests/filter/jobenvelope_testsupport.h"
#include "tests/platform/devtalk/schema.h"
#include "tests/platform/tqg/jdfquery.h"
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
using ::testing::Not;
using ::testing::StartsWith;

// Sends real jobs through a private scheduler and inspects the bytes that arrive at a test
// printer's socket. The fixture builds the chain from its end: the printer first, then the
// scheduler that needs its address, then the filters and the queue. A test submits work with
// client commands, waits for the printer's sink and for the scheduler's completed state, and then
// takes the envelope apart into JMF, JDF and PostScript. Special pages travel in two jobs joined
// by a shared uuid, with a file in the scheduler's temporary folder between them. Job numbers are
// predictable because the scheduler is new for each test.
const std::string kPjlStart = "\x1b%-12345X@PJL JOB\n@PJL ENTER LANGUAGE = POSTSCRIPT \n";
const std::string kPjlEnd = "\x1b%-12345X@PJL EOJ\n";

class JobEnvelopeCupsd : public ::testing::Test {
protected:
    // The order matters: the printer's address goes into the scheduler's options, the filter
    // programs are installed before the scheduler starts, and the queue needs both a running
    // scheduler and the printer's device URI.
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
    // The scheduler goes first, so that no backend is still sending to a printer that has already
    // been taken down.
    void TearDown() override {
        cupsd.reset();
        printer.reset();
    }

    // The first job at the printer that is an envelope; "" when none arrives within the limit.
    std::string envelopeAtPrinter(std::chrono::milliseconds limit) {
        // The qualification is needed: inside the class the plain name finds this member, which
        // hides the free function of the same name.
        return qztest::envelopeAtPrinter(printer->sink(), limit);
    }

    // Names without paths in a set, so two snapshots compare equal whatever order the directory
    // listing has.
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
        // An ASSERT macro cannot be used in a function that returns a value, so the failure is
        // recorded by hand and the function returns before it indexes parts that may not exist.
        if (envelope.parts.size() != 3U) {
            ADD_FAILURE() << "parts: " << envelope.parts.size();
            return "";
        }
        const std::string& jmf = envelope.parts[0].body;
        // The last two characters of the JMF body are kept out of the schema check, while the JDF
        // body is checked whole. An empty result means that the schema found no error.
        EXPECT_EQ(qztest::schemaErrors(jmf.substr(0, jmf.size() - 2)), "");
        EXPECT_EQ(qztest::schemaErrors(envelope.parts[1].body), "");
        const std::string& ps = envelope.parts[2].body;
        // The PJL header and the PostScript header are compared as one string, so not a single
        // byte may stand between them.
        EXPECT_THAT(ps, StartsWith(kPjlStart + "%!PS-Adobe-3.0"));
        // The jobs of these tests print the same sample, whose second page must still be there
        // whatever the options say.
        EXPECT_THAT(ps, HasSubstr("%%Page: 2 2"));
        // Under the scheduler pstops may end the document with a Ctrl-D of its own.
        EXPECT_THAT(ps, ::testing::MatchesRegex("(.|\n)*%%EOF\n\x04?\n\x1b%-12345X@PJL EOJ\n"));
        return envelope.parts[1].body;
    }

    static constexpr const char* kQueue = "qpc7100";
    rig::TempFolder work{"qzje-cupsd", 0755};
    // Declared before the scheduler, so that it would also be destroyed after it if TearDown did
    // not reset both.
    std::unique_ptr<rig::TestPrinter> printer;
    std::unique_ptr<rig::PrivateCupsd> cupsd;
};

TEST_F(JobEnvelopeCupsd, LpJobWithOptionsReachesThePrinterAsAValidEnvelope) {
    // Taken before the job is sent, so files the scheduler itself keeps in the folder do not count
    // as leftovers.
    const std::set<std::string> before = tempFiles();
    const rig::ProcessResult lp =
        cupsd->runClient({"lp", "-d", kQueue, "-t", "cupsd job", "-o", "staple=topleft", "-o",
                          "punch=2atleft", "-o", "Duplex=DuplexNoTumble", "-o", "media=A4",
                          std::string(QZ_FIXTURES_DIR) + "/jobenvelope/sample.ps"});
    // Stops here when lp fails, since waiting for an envelope that was never sent would only use
    // up the whole time limit.
    ASSERT_TRUE(lp.ok()) << lp.err;
    const std::string bytes = envelopeAtPrinter(40s);
    ASSERT_NE(bytes, "") << cupsd->errorLog();
    // The first job of a new scheduler has number 1. Waiting for its end also matters for the last
    // check: the printer can have the bytes before the filter chain has finished and cleaned up.
    EXPECT_EQ(cupsd->waitJob(1, 20s), IPP_JSTATE_COMPLETED) << cupsd->errorLog();

    const std::string jdf = checkEnvelope(bytes);
    // The title given with lp -t has to arrive as the descriptive name, its space included.
    EXPECT_THAT(jdf, HasSubstr("DescriptiveName=\"cupsd job\""));
    EXPECT_THAT(jdf, HasSubstr("Printer=\"qpc7100\""));
    // The ticket file was made in the scheduler's TempDir and removed again.
    EXPECT_EQ(tempFiles(), before);
}

TEST_F(JobEnvelopeCupsd, StoredSpecialPagesReachTheNextJobsTicketAndTheFileIsGone) {
    // Ties the two jobs together: it goes into the command text, names the stored file and comes
    // back as the psp_uuid option.
    const std::string uuid = "6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b";
    const platform::PropertyList::Dictionary cover{
        {"qv_specialpage_recordtype", "frontcover"},
        {"psp_frontcover_enable", "on"},
        {"psp_frontcover_paperselectiontype", "manual"},
    };
    const std::optional<std::string> command = qz::storeSpecialPagesCommandText(uuid, {cover});
    ASSERT_TRUE(command.has_value());
    qztest::spit(work.file("pages.cmd"), *command);
    // The document format sends this file down the command route to capsquery; as an ordinary
    // print file it would not store anything.
    const int commandJob =
        cupsd->submitFile(kQueue, work.file("pages.cmd"),
                          {{"document-format", "application/vnd.cups-command"}}, "special pages");
    ASSERT_GT(commandJob, 0) << cupsd->lastError();
    // The print job may only follow once the command job is done, because its filter looks for the
    // stored file while it builds the ticket.
    ASSERT_EQ(cupsd->waitJob(commandJob, 30s), IPP_JSTATE_COMPLETED) << cupsd->errorLog();
    const std::string stored = cupsd->tempDir() + "/" + uuid + ".plist";
    // Proves that the file was there at this point. Without this check the last expectation, that
    // the file is gone, would also hold if it had never been written.
    ASSERT_TRUE(fs::exists(stored)) << cupsd->errorLog();

    const rig::ProcessResult lp =
        cupsd->runClient({"lp", "-d", kQueue, "-o", "psp_uuid=" + uuid, "-o", "staple=topleft",
                          std::string(QZ_FIXTURES_DIR) + "/jobenvelope/sample.ps"});
    ASSERT_TRUE(lp.ok()) << lp.err;
    const std::string bytes = envelopeAtPrinter(40s);
    ASSERT_NE(bytes, "") << cupsd->errorLog();
    // Numbers are handed out in sequence and nothing else is submitted in between, so the print
    // job is the one right after the command job.
    EXPECT_EQ(cupsd->waitJob(commandJob + 1, 20s), IPP_JSTATE_COMPLETED) << cupsd->errorLog();

    const std::string jdf = checkEnvelope(bytes);
    // One record was stored, so the ticket must count exactly one cover sheet; the next check
    // looks only for the start of a key that belongs to that sheet.
    EXPECT_THAT(jdf, HasSubstr("Key=\"coversheet_number\" Value=\"1\""));
    EXPECT_THAT(jdf, HasSubstr("Key=\"_coversheet1_"));
    EXPECT_FALSE(fs::exists(stored));
}

// What one lp job asks, what its ticket must say and what its PostScript part must (not) hold.
// A JDF expectation names an XPath expression (beginning with "/") for a setting with a standard
// JDF home, or the key of a private setting for one without (tray, colour, orientation, page
// ranges).
struct OptionsRow {
    const char* name;
    // Put between the queue name and the file name of the lp command line.
    std::vector<std::string> lpArgs;
    std::vector<std::pair<std::string, std::string>> jdf;
    std::vector<std::string> psHas;
    // Texts that must not occur anywhere in the PostScript part, such as "*PageSize A4" in a job
    // that asks for A3.
    std::vector<std::string> psLacks;
};

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const std::vector<OptionsRow>& optionsRows() {
    // Long-edge duplex must read TwoSidedFlipY, short-edge duplex TwoSidedFlipX, and a job without
    // duplex OneSidedFront.
    static const std::string sides = "//j:LayoutPreparationParams/@Sides";
    // Two numbers for the page grid on a sheet: "2 1" for two pages, "2 2" for four.
    static const std::string numberUp = "//j:LayoutPreparationParams/@NumberUp";
    // Width and height in points, 72 to the inch: A3 is 297 by 420 mm, and 297 / 25.4 * 72 gives
    // 841.89.
    static const std::string size = "//j:Media/@Dimension";
    // Several rows check that a wish carried by the ticket is not carried out in the PostScript as
    // well: three copies leave "%RBINumCopies: 1", page range 1 still leaves page 2 in the data,
    // two pages per sheet keep "%%Pages: 2", and landscape adds no "90 rotate". In the mixed row
    // the driver's own names win where both kinds set the same thing, so documentsize=a3 beats
    // media=A4 and colorbw=color beats monochrome, while sides and orientation-requested, which
    // have no rival there, still count.
    static const std::vector<OptionsRow> rows = {
        {"copies of lp -n",
         {"-n", "3"},
         {{"//j:ComponentLink[@Usage='Output']/@Amount", "3"}},
         {"%RBINumCopies: 1"},
         {}},
        {"sides",
         {"-o", "sides=two-sided-long-edge"},
         {{sides, "TwoSidedFlipY"}},
         {"*Duplex DuplexNoTumble", "<</Duplex true/Tumble false>>setpagedevice"},
         {"<</Duplex false>>"}},
        {"size, tray and colour of the PPD options",
         {"-o", "PageSize=A3", "-o", "InputSlot=Tray2", "-o", "ColorModel=Gray"},
         {{size, "841.89 1190.55"},
          {"standardpages_inputtray", "tray2"},
          {"colorbw", "blackandwhite"},
          {sides, "OneSidedFront"}},
         {"*PageSize A3", "*InputSlot Tray2", "*ColorModel Gray", "*Duplex None"},
         {"*PageSize A4", "*InputSlot Auto", "*ColorModel CMYK"}},
        {"media and print-color-mode",
         {"-o", "media=A5,tray-3", "-o", "print-color-mode=monochrome", "-o",
          "media-type=photographic-glossy"},
         {{size, "419.53 595.28"},
          {"standardpages_inputtray", "tray3"},
          {"standardpages_mediatype", "glossy"},
          {"colorbw", "blackandwhite"}},
         {"*PageSize A5", "*InputSlot Tray3", "*MediaType Glossy", "*ColorModel Gray"},
         {}},
        {"orientation and number-up",
         {"-o", "landscape", "-o", "number-up=2"},
         {{"orientation", "landscape"}, {numberUp, "2 1"}},
         {"%%Pages: 2"},
         {"90 rotate"}},
        {"page ranges, collate, output bin",
         {"-n", "2", "-o", "page-ranges=1", "-o", "collate=false", "-o", "QZAccFinStpl=on", "-o",
          "output-bin=finisher-shift"},
         {{"printpagerange_type", "printspecified"},
          {"printpagerange_value", "1"},
          {"//j:DigitalPrintingParams/@Collate", "None"},
          {"//j:DigitalPrintingParams/@OutputBin", "finishershifttray"},
          {"//j:ComponentLink[@Usage='Output']/@Amount", "2"}},
         {"%%Page: 2 2", "*OutputBin FinisherShift"},
         {}},
        {"driver item names",
         {"-o", "duplex=longedgeleftortoporright",
          "-o", "documentsize=a3",
          "-o", "standardpages_inputtray=tray2",
          "-o", "colorbw=blackandwhite",
          "-o", "orientation=landscape",
          "-o", "layout=4pagepersheet",
          "-o", "QZAccFinStpl=on",
          "-o", "staple=topleft",
          "-o", "QZPunchUnit=2and3holestypeus",
          "-o", "punch=2atleft",
          "-o", "QZAccFolding=on",
          "-o", "fold=insidehalffold",
          "-o", "outputtray=finisheruppertray"},
         {{sides, "TwoSidedFlipY"},
          {size, "841.89 1190.55"},
          {"standardpages_inputtray", "tray2"},
          {"colorbw", "blackandwhite"},
          {"orientation", "landscape"},
          {numberUp, "2 2"},
          {"//j:StitchingParams/@StitchType", "Corner"},
          {"//j:HoleMakingParams/@HoleType", "R2-generic"},
          {"//j:FoldingParams/@FoldCatalog", "F4-1"},
          {"//j:DigitalPrintingParams/@OutputBin", "finisheruppertray"}},
         {"*Duplex DuplexNoTumble", "*PageSize A3", "*InputSlot Tray2", "*ColorModel Gray",
          "*OutputBin FinisherUpper", "%%Pages: 2"},
         {"<</Duplex false>>", "90 rotate"}},
        {"item names and standard options mixed",
         {"-o", "sides=two-sided-short-edge", "-o", "media=A4", "-o", "documentsize=a3", "-o",
          "print-color-mode=monochrome", "-o", "colorbw=color", "-o", "orientation-requested=4",
          "-o", "QZAccFinStpl=on", "-o", "staple=2atleft"},
         {{sides, "TwoSidedFlipX"},
          {size, "841.89 1190.55"},
          {"colorbw", "color"},
          {"orientation", "landscape"},
          {"//j:StitchingParams/@StitchType", "Side"}},
         {"*Duplex DuplexTumble", "*PageSize A3", "*ColorModel CMYK"},
         {"*PageSize A4", "*ColorModel Gray", "90 rotate"}},
    };
    return rows;
}

TEST_F(JobEnvelopeCupsd, StandardOptionsAndItemNamesReachTheTicketAndThePostScriptAgrees) {
    // Serves as three things at once: the number of jobs the sink must have seen, the scheduler's
    // number of the latest job and, less one, its index in the sink. This holds because each row
    // sends exactly one job and waits for it before the next.
    std::size_t jobs = 0;
    for (const OptionsRow& row : optionsRows()) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> lp = {"lp", "-d", kQueue};
        lp.insert(lp.end(), row.lpArgs.begin(), row.lpArgs.end());
        lp.push_back(std::string(QZ_FIXTURES_DIR) + "/jobenvelope/sample.ps");
        const rig::ProcessResult sent = cupsd->runClient(lp);
        // Ends the whole test instead of skipping the row, because a job that was not sent would
        // put the count out of step for the rows after it.
        ASSERT_TRUE(sent.ok()) << sent.err;
        ++jobs;
        ASSERT_TRUE(printer->sink().waitForJobs(jobs, 40s)) << cupsd->errorLog();
        EXPECT_EQ(cupsd->waitJob(static_cast<int>(jobs), 20s), IPP_JSTATE_COMPLETED)
            << cupsd->errorLog();

        const std::string bytes = printer->sink().jobBytes(jobs - 1);
        const std::string jdf = checkEnvelope(bytes);
        const qztest::JdfQuery ticket(jdf);
        // An unreadable ticket ends the test here, before its settings are looked up.
        ASSERT_TRUE(ticket.parsed());
        for (const auto& [what, expected] : row.jdf) {
            // The first character picks the lookup, so a name in the table must not be empty:
            // front() on an empty string is undefined.
            EXPECT_EQ(what.front() == '/' ? ticket.one(what) : ticket.setting(what), expected)
                << what;
        }
        // The envelope is split a second time because checkEnvelope hands back only the JDF. With
        // fewer than three parts at() throws instead of reading past the end.
        const std::string ps = qztest::splitEnvelope(bytes).parts.at(2).body;
        for (const std::string& text : row.psHas) {
            EXPECT_THAT(ps, HasSubstr(text));
        }
        for (const std::string& text : row.psLacks) {
            EXPECT_THAT(ps, Not(HasSubstr(text)));
        }
    }
}

} // namespace

// The media catalog the test printer reports, through the whole set-up road: capsquery's
// auto-configuration under a private cupsd writes it into the queue's PPD, and the dialog's
// media catalog model reads it back from that PPD with every entry and attribute intact.
#include "dialog/specialpages/mcmodel.h"
#include "dialog/specialpages/mctablecellfactory.h"
#include "model/ppd/dynamicppdreader.h"
#include "model/ppd/mediacatalogentries.h"
#include "tests/dialog/specialpages/mcfixtures.h"
#include "tests/rig/cupsdtestsupport.h"
#include "tests/rig/privatecupsd.h"
#include "tests/rig/testppd.h"
#include "tests/rig/testprinter.h"
#include "tests/rig/testprintercap.h"

#include <algorithm>
#include <gtest/gtest.h>

#ifndef QZ_CAPSQUERY_PATH
#error "QZ_CAPSQUERY_PATH must name the built capsquery"
#endif

namespace qz {
namespace {

using namespace std::chrono_literals;
using mctest::texts;
using Texts = std::pair<std::string, std::string>;

// Runs one AutoConfigure command job through a private cupsd against the test printer, then reads
// the queue's PPD back two ways: as model rows and as plain catalog entries. The steps depend on
// each other: the queue must exist before the job is submitted, and the job must complete before
// the PPD is fetched. Raw attributes are first compared row by row with the entries, then a table
// of chosen cells checks the converted stored and display texts.
constexpr const char* kQueue = "qpc7100";

TEST(MediaCatalogFromThePrinter, ReadsBackIntoTheModelUnchanged) {
    rig::TestPrinter printer(rig::TestPrinterOptions{});
    auto cupsd = rig::startCapsqueryCupsd(printer.address(), QZ_CAPSQUERY_PATH);
    rig::TempFolder work("qzmediacatalog-work", 0755);
    rig::writeTestPpd(ReferencePpdPath, work.file("queue.ppd"), rig::capsqueryCommandPpd());
    cupsd->addQueue(kQueue, printer.deviceUri(), work.file("queue.ppd"));
    const int job = rig::submitCommandText(
        *cupsd, kQueue, work.file("autoconfigure"),
        "#CUPS-COMMAND\nAutoConfigure\n" + rig::testPrinterCapText(), "Auto Configure");
    // An id of 0 or below means there is no job to wait for, so the test ends here with the
    // scheduler's last error.
    ASSERT_GT(job, 0) << cupsd->lastError();
    ASSERT_EQ(cupsd->waitJob(job, 40s), IPP_JSTATE_COMPLETED) << cupsd->errorLog();

    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before ppdOpenFile reads it.
    std::ofstream(work.file("configured.ppd")) << cupsd->queuePpd(kQueue);
    // Declared before the context, model and entries, so it is destroyed after them and the PPD
    // stays open as long as they exist.
    const std::unique_ptr<ppd_file_t, void (*)(ppd_file_t*)> opened(
        ppdOpenFile(work.file("configured.ppd").c_str()), ppdClose);
    ppd_file_t* file = opened.get();
    ASSERT_NE(file, nullptr);
    mctest::ScopedContext context(nullptr, mctest::stringsBundle(), nullptr, nullptr);
    const auto model = MCModel::modelWithPPD(file, mctest::stringsBundle());
    // A second reading of the same PPD that bypasses the model, so the loop below compares the
    // cells with the stored attributes themselves.
    const auto entries = readMediaCatalog(DynamicPPDReader(PPD::ppdWithPPDStruct(file)));

    // Every medium the printer reported with valid trays, in media-id order.
    const std::vector<std::string> names = {
        "A3-Coated-170",   "A4-Labels-120",        "A4-Plain-80",
        "A4-Recycled-80",  "A4-Tab-5cut-160",      "A4-Transparency",
        "C5-Envelope-100", "Letter-Letterhead-90", "SRA3-Magnetic-200"};
    EXPECT_EQ(model->validMediaNames(), names);
    const TableRowList& rows = model->mediacatalogList();
    // This has to stop the test, because the loop indexes the entries with row numbers.
    ASSERT_EQ(rows.size(), entries.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(entries[i].mediaId());
        EXPECT_EQ(rows[i].size(), 18u);
        EXPECT_EQ(rows[i].at(kMcColumnName)->stringValue(), entries[i].mediaId());
        EXPECT_EQ(rows[i].at(kMcColumnWidth)->stringValue(), entries[i].value("media-x-dimension"));
        EXPECT_EQ(rows[i].at(kMcColumnLength)->stringValue(),
                  entries[i].value("media-y-dimension"));
        EXPECT_EQ(rows[i].at(kMcColumnMediaWeight)->stringValue(),
                  entries[i].value("media-weight"));
    }

    // Works only while rows and names share one order. A name not in the list gives index 9, which
    // at() rejects with an exception in a nine-row model.
    const auto row = [&](const std::string& name) {
        const auto at = std::find(names.begin(), names.end(), name);
        return rows.at(static_cast<std::size_t>(at - names.begin()));
    };
    const struct {
        const char* media;
        const char* column;
        Texts cell;
    } expected[] = {
        {"A4-Recycled-80", kMcColumnMediaType, {"recycled", "<none>"}},
        {"A4-Recycled-80", kMcColumnTray, {"pmc_tray_tray2,pmc_tray_tray3", "Tray 2,Tray 3"}},
        // The printer names its unit "points": lengths show in inches.
        {"A4-Recycled-80", kMcColumnUnit, {"points", "<none>"}},
        {"A4-Recycled-80", kMcColumnWidth, {"595.276", "8.27 in"}},
        {"A4-Recycled-80", kMcColumnWidthLength, {"8.27 x 11.69 in", "8.27 x 11.69 in"}},
        {"A4-Tab-5cut-160", kMcColumnWidth, {"612.000000", "8.50 in"}},
        {"A4-Tab-5cut-160", kMcColumnMediaType, {"tabstock", "<none>"}},
        {"A4-Tab-5cut-160", kMcColumnTabNumber, {"5", "5"}},
        {"A4-Tab-5cut-160", kMcColumnTabLength, {"18", "0.25 in"}},
        {"A4-Tab-5cut-160", kMcColumnTabOffset, {"62", "0.86 in"}},
        {"SRA3-Magnetic-200", kMcColumnMediaType, {"magnet", "<none>"}},
        {"SRA3-Magnetic-200", kMcColumnMediaFrontCoated, {"coated", "<none>"}},
        // Tab values of other media were cleared by the auto-configuration.
        {"A4-Labels-120", kMcColumnTabWidth, {"0", "0.00 in"}},
        {"A4-Labels-120", kMcColumnTray, {"pmc_tray_tray3,pmc_tray_tray8", "Tray 3,Tray 8"}},
        {"A4-Transparency", kMcColumnTray, {"pmc_tray_bypasstray", "Bypass Tray"}},
        {"Letter-Letterhead-90", kMcColumnMediaType, {"letterhead", "<none>"}},
        {"Letter-Letterhead-90", kMcColumnPaperSize, {kMcCustomPaperSizeText, ""}},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(std::string(e.media) + " " + e.column);
        EXPECT_EQ(texts(row(e.media).at(e.column)), e.cell);
    }
}

} // namespace
} // namespace qz

// Tests of the ticket file importer on files we did not write and on hostile files: what a
// foreign ticket gives and what is named as skipped, the refusals with their messages (the
// container keeping its earlier import), the two-call buffers and the range exponents.
#include "platform/tqg/itemnames.h"
#include "platform/tqg/job.h"
#include "platform/tqg/jobticketimport.h"
#include "platform/tqg/textconversion.h"
#include "tests/rig/tempfolder.h"

#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using job_ticket_generator::JobTicketImporter;
using job_ticket_generator::JobTicketImportError;
using job_ticket_generator::JobTicketImportSetting;
using job_ticket_generator::MagnificationMap;
using quorvane_driver::toUtf8String;
using quorvane_driver::toWideString;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace psd = quorvane_driver::psd;

// The declaration is kept apart from the root element so that the hostile texts can place a
// DOCTYPE between the two, which is the one spot where XML allows it.
constexpr const char* kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Builds a whole ticket around a body. The default namespace makes the root a JDF ticket and the
// qz prefix has to be declared here, or the private elements in a body would not parse. The text
// in extra lands inside the root's start tag, so it must bring its own leading space.
std::string jdf(const std::string& body, const std::string& extra = "") {
    return std::string(kHead) +
           "<JDF xmlns=\"http://www.CIP4.org/JDFSchema_1_1\" "
           "xmlns:qz=\"http://www.quorvane.example/schema/jdf-ticket\" ID=\"n1\" "
           "Type=\"Combined\" Version=\"1.3\"" +
           extra + ">" + body + "</JDF>";
}

// Key and value are pasted in unescaped. The hostile cases rely on this to get "&x;" to the parser
// as an entity reference, so ordinary callers must pass text without quotes, ampersands or angle
// brackets.
std::string privateSetting(const std::string& key, const std::string& value) {
    return "<qz:Setting Key=\"" + key + "\" Value=\"" + value + "\"/>";
}

// Maps an absent item to a marker text, so that a check can tell "not imported" from "imported as
// an empty string".
std::wstring imported(const JobTicketImportSetting& container, const std::wstring& item) {
    return container.importItemSetting(item).value_or(L"<none>");
}

// Keeps the container's order, because the ElementsAre checks compare position as well as content.
std::vector<std::string> skippedNames(const JobTicketImportSetting& container) {
    std::vector<std::string> out;
    for (const std::wstring& name : container.skippedNames()) {
        out.push_back(toUtf8String(name));
    }
    return out;
}

// A foreign ticket: standard homes only, one process and one resource we do not know.
TEST(JobTicketImport, ForeignTicketGivesItsStandardHomesAndNamesWhatItSkipped) {
    // The second Media measures 1 by 1, so the size check below also shows that a later Media does
    // not replace the first. The ComponentLink refers to r9, which the pool does not hold, and its
    // Amount must still give the copies.
    const std::string text =
        jdf("<ResourcePool>"
            "<LayoutPreparationParams Class=\"Parameter\" ID=\"r1\" Status=\"Available\" "
            "Sides=\"OneSidedFront\"/>"
            "<DigitalPrintingParams Class=\"Parameter\" ID=\"r2\" Status=\"Available\" "
            "Collate=\"Sheet\" OutputBin=\"Stacker_1\" PageDelivery=\"FanFold\"/>"
            "<StitchingParams Class=\"Parameter\" ID=\"r3\" Status=\"Available\" "
            "StitchType=\"Saddle\"/>"
            "<ColorantControl Class=\"Parameter\" ID=\"r4\" Status=\"Available\"/>"
            "<Media Class=\"Consumable\" ID=\"r5\" Status=\"Available\" Dimension=\"612 792\" "
            "MediaType=\"Paper\"/>"
            "<Media Class=\"Consumable\" ID=\"r6\" Status=\"Available\" Dimension=\"1 1\"/>"
            "</ResourcePool>"
            "<ResourceLinkPool><ComponentLink rRef=\"r9\" Usage=\"Output\" Amount=\"4\"/>"
            "</ResourceLinkPool>");
    JobTicketImportSetting container;
    auto importer = JobTicketImporter::createObject(L"");
    // False does not mean that the import failed: it says that something was skipped, while the
    // values checked below are in the container all the same. A refused ticket throws instead.
    EXPECT_FALSE(importer->importJdfText(text, &container, L"", L"", L""));
    EXPECT_EQ(imported(container, psd::copies::itemname), L"4");
    EXPECT_EQ(imported(container, psd::collate::itemname), psd::collate::on);
    EXPECT_EQ(imported(container, psd::outputtray::itemname), L"Stacker_1");
    EXPECT_EQ(imported(container, psd::duplex::itemname), psd::duplex::off);
    EXPECT_EQ(imported(container, psd::staple::itemname), L"<none>");
    // JDF dimensions are in points, 72 to the inch: 612 / 72 = 8.5 and 792 / 72 = 11 inches, which
    // is the letter format.
    EXPECT_EQ(imported(container, psd::documentsize::itemname), psd::documentsize::letter);
    // "Paper" stands for many of our media types: the file does not say which.
    EXPECT_EQ(imported(container, psd::standardpages_mediatype::itemname), L"<none>");
    // The list mixes three forms: element names, item names for values that could not be mapped
    // (MediaType "Paper", StitchType "Saddle") and an element with its attribute. It is not in
    // file order: DigitalPrintingParams stands before ColorantControl in the ticket, yet its
    // attribute comes last.
    EXPECT_THAT(skippedNames(container),
                ElementsAre("ColorantControl", "Media", "standardpages_mediatype", "staple",
                            "DigitalPrintingParams/@PageDelivery"));

    // The first call passes no buffer and answers the length without the terminator, so one more
    // character is reserved for the second call.
    std::vector<wchar_t> buffer(container.getErrorPsdItemString(nullptr, 0) + 1);
    container.getErrorPsdItemString(buffer.data(), buffer.size());
    EXPECT_EQ(toUtf8String(buffer.data()),
              "[\"ColorantControl\",\"Media\",\"standardpages_mediatype\",\"staple\","
              "\"DigitalPrintingParams/@PageDelivery\"]");
}

TEST(JobTicketImport, PrivateKeysWithoutAnItemAreSkippedAndMediaMustBeInTheCatalog) {
    // The ticket names "gloss-300" twice, once for the standard pages and once for an exception
    // page, and the caller's catalog below lists just "plain" and "tab-a4". Both uses must be
    // dropped, while the cover's "plain" is accepted.
    const std::string text =
        jdf("<qz:Ticket>" + privateSetting("no_such_ticket_key", "1") +
            privateSetting("_job_mediacatalog_name", "gloss-300") +
            privateSetting("_bookletcover_bookbinding_cover_input_mediacatalog_name", "plain") +
            privateSetting("_exception1_exception_input_mediacatalog_name", "gloss-300") +
            privateSetting("_exception1_psp_exception_pagerange_start", "2") +
            privateSetting("exception_number", "1") + "</qz:Ticket>");
    JobTicketImportSetting container;
    EXPECT_FALSE(
        JobTicketImporter().importJdfText(text, &container, L"", L"", L"[\"plain\",\"tab-a4\"]"));
    EXPECT_EQ(imported(container, psd::bookletcover_mediacatalog_name::itemname), L"plain");
    EXPECT_EQ(imported(container, psd::standardpages_mediacatalog_name::itemname), L"<none>");
    // The special page's item is named first and the unknown key last, although the unknown key
    // opens the ticket. Media are reported under their item names, the unknown key under its own
    // text. The key exception_number is not reported, even though no record item comes from it.
    EXPECT_THAT(skippedNames(container),
                ElementsAre("psp_exception_mediacatalog_name", "standardpages_mediacatalog_name",
                            "no_such_ticket_key"));
    // Type code 0 stands for exception pages. Losing its medium does not lose the record: the page
    // range stays, and the importer adds the type entry that the ticket does not spell out.
    ASSERT_EQ(container.getAmountOfSpecialPagesSettings(0), 1);
    std::vector<wchar_t> record(container.getImportSpecialPagesSetting(0, 0, nullptr, 0) + 1);
    container.getImportSpecialPagesSetting(0, 0, record.data(), record.size());
    EXPECT_EQ(toUtf8String(record.data()),
              "{\"type\":\"exception\",\"psp_exception_pagerange_start\":\"2\"}");
}

TEST(JobTicketImport, QueueOwnedSettingsComeFromTheCallerNotTheFile) {
    // Both keys are known, and the file's values differ from those the caller passes, so the
    // checks below show which side wins.
    const std::string text =
        jdf("<qz:Ticket>" + privateSetting("custompapersize_table", "file\\ctable;") +
            privateSetting("acc_a3_traykit", "on") + "</qz:Ticket>");
    JobTicketImportSetting container;
    // The result is true: a file value that gives way to the caller's does not count as skipped.
    EXPECT_TRUE(JobTicketImporter().importJdfText(text, &container, L"queue:table;",
                                                  L"{\"acc_a3_traykit\":\"off\"}", L""));
    EXPECT_EQ(imported(container, psd::custompapersize_setting::itemname), L"queue:table;");
    EXPECT_EQ(imported(container, psd::acc_a3_traykit::itemname), L"off");
}

TEST(JobTicketImport, RangeValuesInDecimalFormBecomeStoredIntegers) {
    // Five entries, of which two are usable: copies with 0 and psd_creep with 1. The entry without
    // a colon, the one without a name and the one whose exponent is no number are dropped without
    // spoiling their neighbours.
    MagnificationMap::getInstance(L"copies:0;psd_creep:1;bad entry;:3;also:x;");
    EXPECT_EQ(MagnificationMap::getInstance().size(), 2u);
    EXPECT_EQ(MagnificationMap::getInstance().exponent(L"psd_creep"), 1);
    EXPECT_EQ(MagnificationMap::getInstance().exponent(L"also"), std::nullopt);
    // The importer takes its exponents from this shared instance and not from an argument, so the
    // map has to be filled before the import. With exponent 1 the ticket's 2.5 becomes 2.5 * 10 =
    // 25.
    MagnificationMap::getInstance(L"booklet_creepoffset_mm:1;");
    const std::string text =
        jdf("<qz:Ticket>" + privateSetting("booklet_creepoffset_mm", "2.5") + "</qz:Ticket>");
    JobTicketImportSetting container;
    EXPECT_TRUE(JobTicketImporter().importJdfText(text, &container, L"", L"", L""));
    EXPECT_EQ(imported(container, L"booklet_creepoffset_mm"), L"25");
    // The instance outlives the test, so an exponent left here would also apply to imports in
    // later tests.
    MagnificationMap::getInstance(L"");
}

TEST(JobTicketImport, DisplayBufferIsCutButTheStoredValueIsWhole) {
    // The name has to overfill the display buffer. With 600 characters the size check below holds
    // for buffer lengths up to 601; if the constant grows beyond that, this name must grow with
    // it.
    const std::string longName(600, 'n');
    const std::string text =
        jdf("<qz:Ticket>" + privateSetting("pjp_jobname_text", longName) + "</qz:Ticket>");
    JobTicketImportSetting container;
    ASSERT_TRUE(JobTicketImporter().importJdfText(text, &container, L"", L"", L""));
    wchar_t buffer[job_ticket_generator::kImportItemBufferLength];
    ASSERT_TRUE(container.getImportItemSetting(L"pjp_jobname_text", buffer));
    // The last place of the buffer holds the terminator, hence one character less than its length.
    EXPECT_EQ(std::wstring(buffer).size(), job_ticket_generator::kImportItemBufferLength - 1);
    EXPECT_EQ(container.importItemSetting(L"pjp_jobname_text"), toWideString(longName));
    EXPECT_FALSE(container.getImportItemSetting(L"no_such_item", buffer));
}

// The message is a fragment that the exception text must contain, not the whole text. The name
// labels a failed check, since all cases run in one loop.
struct HostileCase {
    const char* name;
    std::string text;
    const char* message;
};

// Puts the given number of AuditPool elements inside each other below the root, so the innermost
// one is at level depth + 1. All tags are alike, so the end tags match in whatever order they are
// joined.
std::string nested(int depth) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += "<AuditPool>";
        close = "</AuditPool>" + close;
    }
    return jdf(open + close);
}

// Each text should be refused for the reason in its message, so the rest of it is kept plain. The
// external entity case cuts the declaration off the text from jdf(), because a second declaration
// after the DOCTYPE would be an error of its own. Nesting of 40 and of 300 must give the same
// message, which means that the importer's own limit has to answer before the parser's does.
std::vector<HostileCase> hostileCases() {
    // Entity b would expand to just 3 * 8 = 24 characters, so that refusal is for the DOCTYPE
    // itself and not for the size. The huge attribute has 2 << 20 = 2097152 characters and the
    // oversized comment 9 << 20 = 9437184. Cutting the ticket after 120 characters ends it inside
    // the root's start tag.
    return {
        {"doctype with entities",
         std::string(kHead) + "<!DOCTYPE JDF [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;\">]>" +
             "<JDF xmlns=\"http://www.CIP4.org/JDFSchema_1_1\">&b;</JDF>",
         "document type"},
        {"external entity",
         std::string(kHead) + "<!DOCTYPE JDF SYSTEM \"http://127.0.0.1:1/x.dtd\">" +
             jdf(privateSetting("copies", "&x;")).substr(std::strlen(kHead)),
         "document type"},
        {"undeclared entity", jdf("<qz:Ticket>" + privateSetting("copies", "&x;") + "</qz:Ticket>"),
         "not well-formed"},
        {"deep nesting", nested(40), "deeper than 32"},
        {"nesting past the parser's own limit", nested(300), "deeper than 32"},
        {"huge attribute value",
         jdf("<qz:Ticket>" + privateSetting("copies", std::string(2u << 20, '7')) + "</qz:Ticket>"),
         "longer than"},
        {"wrong namespace",
         std::string(kHead) + "<JDF xmlns=\"http://www.CIP4.org/JDFSchema_2_0\" ID=\"n1\"/>",
         "not a JDF job ticket"},
        {"no namespace", std::string(kHead) + "<JDF ID=\"n1\"/>", "not a JDF job ticket"},
        {"another root", std::string(kHead) + "<JMF xmlns=\"http://www.CIP4.org/JDFSchema_1_1\"/>",
         "not a JDF job ticket"},
        {"not XML", "%!PS-Adobe-3.0\nshowpage\n", "not well-formed"},
        {"empty", "", "not well-formed"},
        {"truncated", jdf("<qz:Ticket>").substr(0, 120), "not well-formed"},
        {"too large", jdf("<!--" + std::string(9u << 20, ' ') + "-->"), "larger than"},
    };
}

TEST(JobTicketImport, HostileTextsAreRefusedWithAClearMessageAndTheContainerUnchanged) {
    JobTicketImportSetting container;
    // A good import comes first, so that the container has something to lose. It skips nothing,
    // which is why the skipped names must still be empty after each refusal.
    ASSERT_TRUE(JobTicketImporter().importJdfText(
        jdf("<qz:Ticket>" + privateSetting("copies", "2") + "</qz:Ticket>"), &container, L"", L"",
        L""));
    // This is a copy, as auto drops a reference, so it cannot follow later changes of the
    // container.
    const auto before = container.importItemSettings();
    for (const HostileCase& c : hostileCases()) {
        try {
            (void)JobTicketImporter().importJdfText(c.text, &container, L"", L"", L"");
            // Reached when the call above did not throw. The failure is not fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const JobTicketImportError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.name;
        }
        EXPECT_EQ(container.importItemSettings(), before) << c.name;
        EXPECT_TRUE(container.skippedNames().empty()) << c.name;
    }
}

TEST(JobTicketImport, FilesThatAreMissingOrNoRegularFileOrTooLargeAreRefused) {
    qz::rig::TempFolder folder("qz-jdf-import");
    const std::filesystem::path dir = folder.path();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the import reads it.
    std::ofstream(dir / "big.jdf") << jdf("<!--" + std::string(9u << 20, ' ') + "-->");
    // Opening a fifo for reading blocks until a writer appears, and there is none here. An
    // importer that simply opened the path would hang this test instead of failing it.
    ASSERT_EQ(::mkfifo((dir / "fifo.jdf").c_str(), 0600), 0);
    const std::pair<std::filesystem::path, const char*> cases[] = {
        {dir / "missing.jdf", "cannot be opened"},
        {dir, "not a regular file"},
        {dir / "fifo.jdf", "not a regular file"},
        {dir / "big.jdf", "larger than"},
    };
    for (const auto& [path, message] : cases) {
        // A fresh container for each path, so the check at the end of the loop can ask for an
        // empty one.
        JobTicketImportSetting container;
        try {
            (void)JobTicketImporter().importJdfSetting(toWideString(path.string()), &container, L"",
                                                       L"", L"");
            ADD_FAILURE() << path << ": accepted";
        } catch (const JobTicketImportError& error) {
            EXPECT_THAT(error.what(), HasSubstr(message)) << path;
        }
        EXPECT_TRUE(container.importItemSettings().empty());
    }
}

TEST(JobTicketImportSetting, TwoCallBuffersAnswerTheLengthAndCopyOnlyWhenItFits) {
    const std::string text =
        jdf("<qz:Ticket>" + privateSetting("_chapter1_psp_chapter_pagerange_start", "3") +
            "</qz:Ticket>");
    JobTicketImportSetting container;
    ASSERT_TRUE(JobTicketImporter().importJdfText(text, &container, L"", L"", L""));
    // The key prefix _chapter1_ puts the record under type code 2, the code for chapters.
    ASSERT_EQ(container.getAmountOfSpecialPagesSettings(2), 1);
    const std::size_t length = container.getImportSpecialPagesSetting(2, 0, nullptr, 0);
    ASSERT_GT(length, 0u);
    // The buffer has room for the text but not for its terminator, so it is one character too
    // small. The call must still answer the full length and leave the buffer alone, which the
    // untouched L'x' shows.
    std::vector<wchar_t> small(length, L'x');
    EXPECT_EQ(container.getImportSpecialPagesSetting(2, 0, small.data(), small.size()), length);
    EXPECT_EQ(small.front(), L'x');
    // An index past the last record and a type code out of range both answer length 0, and a
    // negative type code has a count of 0. Callers can therefore probe without checking the range
    // first.
    EXPECT_EQ(container.getImportSpecialPagesSetting(2, 1, nullptr, 0), 0u);
    EXPECT_EQ(container.getImportSpecialPagesSetting(9, 0, nullptr, 0), 0u);
    EXPECT_EQ(container.getAmountOfSpecialPagesSettings(-1), 0);
    // Three characters are an exact fit: two for the empty JSON list and one for the terminator.
    wchar_t empty[3];
    EXPECT_EQ(container.getErrorPsdItemString(empty, 3), 2u);
    EXPECT_EQ(std::wstring(empty), L"[]");
}

} // namespace

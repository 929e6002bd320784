// Round trip of ticket files against the reference printer's settings database: every item,
// special pages of every kind and catalog media are exported as the dialog hands them over,
// the file validates against the CIP4 schema, and importing it gives every value back (secrets
// blank).
#include "base/driverlog.h"
#include "model/database/capsdb.h"
#include "model/items/rangeitem.h"
#include "model/ppd/specialpagesplist.h"
#include "platform/tqg/itemnames.h"
#include "platform/tqg/job.h"
#include "platform/tqg/jobticketimport.h"
#include "platform/tqg/mediacatalogvalueconverter.h"
#include "platform/tqg/textconversion.h"
#include "qz/resourcepaths.h"
#include "qz/vocabulary.h"
#include "tests/platform/devtalk/schema.h"
#include "tests/platform/tqg/jdfquery.h"
#include "tests/rig/filetext.h"
#include "tests/rig/tempfolder.h"

#include <cups/ppd.h>
#include <filesystem>
#include <gtest/gtest.h>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

using job_ticket_generator::Job;
using job_ticket_generator::JobTicketImporter;
using job_ticket_generator::JobTicketImportSetting;
using job_ticket_generator::MagnificationMap;
using quorvane_driver::toUtf8String;
using quorvane_driver::toWideString;
namespace vocabulary = qz::vocabulary;

// Two catalog media as the queue's catalog stores them.
std::vector<std::map<std::string, std::string>> catalog() {
    // Sizes are in points: 595.276 by 841.89 is A4, and 623.6 is about 10 mm wider, which leaves
    // room for the tab. The two entries do not carry the same keys, so a medium without a colour,
    // a tray or a set count is exported too.
    return {
        {{"media-id", "plain-a4"},
         {"media-type-details", "Stationery"},
         {"media-weight", "80"},
         {"media-x-dimension", "595.276"},
         {"media-y-dimension", "841.89"},
         {"media-color", "white"},
         {"media-input-tray-name", "tray1"}},
        {{"media-id", "tab-a4"},
         {"media-type-details", "Tab"},
         {"media-weight", "163"},
         {"media-set-count", "5"},
         {"media-x-dimension", "623.6"},
         {"media-y-dimension", "841.89"}},
    };
}

// One special page as test data. The type code is the one under which the page is exported and
// later looked up in the import, and it is not unique to a kind.
struct PageSpec {
    qz::SpecialPageKind kind;
    int typeCode;
    std::vector<std::pair<const char*, const char*>> items;
    platform::NSRange range;
};

// The dialog's records in model order, with the type codes the export gives them.
std::vector<PageSpec> pages() {
    using K = qz::SpecialPageKind;
    // Insertion and TabStock share code 6, so their order here decides their index within that
    // code. The values are stored integer texts: an item written as -25 must come back as -25 and
    // not in its decimal form. The chapter's range of length 0 and the back cover's empty medium
    // are edge cases that have to survive the trip as well.
    return {
        {K::FrontCover, 3, {{vocabulary::psd_pspFrontcoverMediacatalogName, "plain-a4"}}, {}},
        {K::Exception,
         0,
         {{vocabulary::psd_pspExceptionMediacatalogName, "plain-a4"},
          {vocabulary::psd_spExceptionAdjustimgposLeftrightmarginMm, "-25"},
          {vocabulary::psd_spExceptionAdjustimgposTopbottommarginInch, "125"},
          {vocabulary::psd_spExceptionMediaweight, "805"}},
         {5, 3}},
        {K::Chapter, 2, {}, {12, 0}},
        {K::Insertion,
         6,
         {{vocabulary::psd_pspInsertMediacatalogName, "tab-a4"},
          {vocabulary::psd_pspInsertPagepositionValue, "9"}},
         {}},
        {K::TabStock,
         6,
         {{vocabulary::psd_pspInsertMediacatalogName, "tab-a4"},
          {vocabulary::psd_pspTabstockOffsetHorizontalMm, "35"},
          {vocabulary::psd_pspInsertPagepositionValue, "14"}},
         {}},
        {K::BackCover, 4, {{vocabulary::psd_pspBackcoverMediacatalogName, ""}}, {}},
    };
}

// Builds the record both for the export and for the expected result, so the two sides of the
// comparison cannot drift apart when a page in the list changes.
qz::SpecialPageRecordDictionary recordOf(const PageSpec& spec) {
    qz::SpecialPageItems items;
    for (const auto& [name, value] : spec.items) {
        items.setObject(qz::Value::valueWithString(std::string(value)), name);
    }
    return qz::specialPageRecordDictionary(spec.kind, items, spec.range);
}

// Opens the reference PPD and builds the settings database on it for each test, so values set in
// one test do not reach the next.
class TicketRoundTripTest : public ::testing::Test {
protected:
    void SetUp() override {
        ppd = ppdOpenFile(qz::ReferencePpdPath);
        ASSERT_NE(ppd, nullptr) << qz::ReferencePpdPath;
        db = qz::CapsDB::capsDBWithDirectory(qz::ReferencePsdDir, ppd, qz::ReferenceModelId);
        // The checks loop over the database's items, so a database that loaded nearly empty would
        // let them pass without testing much.
        ASSERT_GT(db->count(), 100u);
    }
    void TearDown() override {
        // The database was built with the PPD handle, so it is released before the handle is
        // closed.
        db.reset();
        ppdClose(ppd);
    }

    // The value text of an item as the export hands it over ("" without one).
    std::string valueText(const std::string& name) const {
        // The name must belong to an item of the database, since the result of item() is used
        // unchecked. An item without a value and one with an empty string both give "".
        const auto value = db->item(name)->value();
        return value && value->stringValue() ? *value->stringValue() : "";
    }

    // Fills the container as the dialog does: media, items in dictionary order, records.
    void fillExport(JobTicketImportSetting& container) const {
        // Collects one "name:exponent;" entry for each range item, the form MagnificationMap
        // parses. The map must stay filled until the import is done, because the importer scales
        // decimal values back with it.
        std::wstring ranges;
        for (const std::string& name : db->itemDict()->keyEnumerator()) {
            if (auto range = std::dynamic_pointer_cast<qz::RangeItem>(db->item(name))) {
                ranges += toWideString(name) + L":" + std::to_wstring(range->exponent()) + L";";
            }
        }
        MagnificationMap::getInstance(ranges);
        for (const auto& entry : catalog()) {
            // The JSON is joined by hand: a text longer than the opening brace already has an
            // entry and needs a comma. Nothing is escaped, so the catalog texts above must hold no
            // quotes or backslashes.
            std::string json = "{";
            for (const auto& [key, value] :
                 quorvane_driver::MediaCatalogValueConverter::convertAttribute(entry)) {
                json += (json.size() > 1 ? ",\"" : "\"") + toUtf8String(key) + "\":\"" +
                        toUtf8String(value) + "\"";
            }
            // A failed assertion here leaves this helper but not the test that called it.
            ASSERT_TRUE(container.setMediacatalogFromPICAttribute(toWideString(json + "}")));
        }
        for (const std::string& name : db->itemDict()->keyEnumerator()) {
            container.setExportItemSetting(toWideString(name), toWideString(valueText(name)));
        }
        // One counter for each type code from 0 to 6, so a higher code in pages() needs a larger
        // array. Counting up first makes the export index start at 1: the insertion becomes 6/1
        // and the tab sheet 6/2. The import side counts from 0.
        int counts[7] = {};
        for (const PageSpec& spec : pages()) {
            const int index = ++counts[spec.typeCode];
            // A record is handed over entry by entry, and each value must be a string, as string()
            // is dereferenced directly.
            for (const auto& [key, value] : recordOf(spec)) {
                container.setExportSpecialPageItemSetting(spec.typeCode, index, toWideString(key),
                                                          toWideString(*value.string()));
            }
        }
    }

    // The option devices as the dialog lists them: every "acc_" item and the punch unit.
    std::wstring optionDevices() const {
        // The importer takes option devices from its caller and not from the file, so they are
        // gathered here from the same database the expected values come from. The values go in
        // unescaped.
        std::string json = "{";
        for (const std::string& name : db->itemDict()->keyEnumerator()) {
            if (name.starts_with("acc_") || name == vocabulary::psd_punchunit) {
                json += (json.size() > 1 ? ",\"" : "\"") + name + "\":\"" + valueText(name) + "\"";
            }
        }
        return toWideString(json + "}");
    }

    // Owned by the fixture: opened in SetUp and closed in TearDown.
    ppd_file_t* ppd = nullptr;
    std::shared_ptr<qz::CapsDB> db;
};

// Settings set before the export: standard JDF homes, private values, media and a secret.
const std::pair<const char*, const char*> kSettings[] = {
    {vocabulary::psd_copies, "12"},
    {vocabulary::psd_collate, vocabulary::psd_collate_off},
    {vocabulary::psd_duplex, vocabulary::psd_duplex_shortedgetoporleft},
    {vocabulary::psd_layout, vocabulary::psd_layout_4pagepersheet},
    {vocabulary::psd_standardpagesMediacatalogName, "plain-a4"},
    {vocabulary::psd_pjpJobnameText, "Quarterly report 4"},
    {vocabulary::psd_loginpassword, "s3cret"},
};

TEST_F(TicketRoundTripTest, EverySettingRecordAndMediumComesBackAndTheFileValidates) {
    // The settings must be in the database before fillExport, which reads the values as they are
    // at that moment. Each one is read back at once, because a value the database had altered
    // would blur the later comparison.
    for (const auto& [name, value] : kSettings) {
        ASSERT_TRUE(db->hasItem(name)) << name;
        ASSERT_TRUE(db->setValue(qz::Value::valueWithString(std::string(value)), name)) << name;
        ASSERT_EQ(valueText(name), value) << name;
    }
    JobTicketImportSetting exportContainer;
    fillExport(exportContainer);

    qz::rig::TempFolder folder("qz-jdf-roundtrip");
    const std::string path = (std::filesystem::path(folder.path()) / "settings.jdf").string();
    Job job;
    ASSERT_TRUE(job.generateJobTicket(&exportContainer, toWideString(path), L"", L"QPC 7100",
                                      L"1.0.0", L"", L"", false));
    const std::string text = qz::rig::fileText(path);
    EXPECT_EQ(qztest::schemaErrors(text), "") << text.substr(0, 2000);
    // Searches the raw text of the file, so the password is found in whatever element, attribute
    // or comment it might end up.
    EXPECT_EQ(text.find("s3cret"), std::string::npos) << "a secret reached the file";
    const qztest::JdfQuery query(text);
    EXPECT_EQ(query.one("//j:ResourceLinkPool/j:ComponentLink[@Usage='Output']/@Amount"), "12");
    EXPECT_EQ(query.one("//j:Media[@qz:MediaGroup='1']/@DescriptiveName"), "plain-a4");
    // Collate off is written as "None" in the standard attribute. The private settings must not
    // repeat it, or the file would hold two sources for one value.
    EXPECT_EQ(query.one("//j:DigitalPrintingParams/@Collate"), "None");
    EXPECT_EQ(query.settings().count("collate"), 0u) << "collate travels in its standard home";
    // The six records of pages() split into two private elements and four insert sheets. Whoever
    // changes that list has to adjust both counts.
    EXPECT_EQ(query.all("//qz:SpecialPage").size(), 2u);
    EXPECT_EQ(query.all("//j:InsertSheet").size(), 4u);

    JobTicketImportSetting imported;
    const std::wstring mediaNames = L"[\"plain-a4\",\"tab-a4\"]";
    // The paper size table and the option devices come from the database, as the importer uses the
    // caller's values for them. Both catalog names must be listed, or the media would be skipped
    // and the result would be false.
    const bool whole = JobTicketImporter::createObject(L"")->importJdfSetting(
        toWideString(path), &imported,
        toWideString(valueText(vocabulary::psd_custompapersizeSetting)), optionDevices(),
        mediaNames);
    EXPECT_TRUE(whole);
    // Names each skipped entry in the output, since the false result alone would not say what was
    // lost.
    for (const std::wstring& name : imported.skippedNames()) {
        ADD_FAILURE() << "skipped " << toUtf8String(name);
    }

    for (const std::string& name : db->itemDict()->keyEnumerator()) {
        // A secret item has to be present with an empty value, not absent: the has_value check
        // below applies to it too.
        const std::string expected =
            qz::isSecretItemName(name) ? std::string() : valueText(name);
        const auto value = imported.importItemSetting(toWideString(name));
        ASSERT_TRUE(value.has_value()) << name;
        EXPECT_EQ(toUtf8String(*value), expected) << name;
    }

    // Kept in a local variable because the expected list holds pointers into it.
    const std::vector<PageSpec> specs = pages();
    // Runs through all type codes, so codes without a page are checked to have no imported record
    // either.
    for (int code = 0; code < job_ticket_generator::kSpecialPagesTypeCount; ++code) {
        std::vector<const PageSpec*> expected;
        for (const PageSpec& spec : specs) {
            if (spec.typeCode == code) {
                expected.push_back(&spec);
            }
        }
        ASSERT_EQ(imported.getAmountOfSpecialPagesSettings(code), static_cast<int>(expected.size()))
            << code;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const int index = static_cast<int>(i);
            std::vector<wchar_t> buffer(
                imported.getImportSpecialPagesSetting(code, index, nullptr, 0) + 1);
            imported.getImportSpecialPagesSetting(code, index, buffer.data(), buffer.size());
            const auto record = platform::propertyListFromJSON(toUtf8String(buffer.data()));
            ASSERT_TRUE(record && record->dictionary()) << toUtf8String(buffer.data());
            qz::SpecialPageRecordDictionary want = recordOf(*expected[i]);
            // The imported record names its kind under "type". This is what tells the insertion
            // from the tab sheet, as both arrive under code 6.
            want.set("type", qz::specialPageRecordType(expected[i]->kind));
            EXPECT_EQ(*record->dictionary(), want) << toUtf8String(buffer.data());
        }
    }
    MagnificationMap::getInstance(L"");
}

// The target's parent folder does not exist, so the file cannot be created. A null container must
// answer false as well. The empty temporary folder at the end shows that the export neither
// creates the missing parent nor leaves a partial file beside it.
TEST_F(TicketRoundTripTest, ExportIntoAFolderThatCannotHoldTheFileAnswersFalseAndLeavesNothing) {
    JobTicketImportSetting container;
    fillExport(container);
    qz::rig::TempFolder folder("qz-jdf-export");
    const std::filesystem::path missing = std::filesystem::path(folder.path()) / "no-such-folder" / "settings.jdf";
    Job job;
    EXPECT_FALSE(job.generateJobTicket(&container, toWideString(missing.string()), L"", L"QPC", L"",
                                       L"", L"", false));
    EXPECT_FALSE(job.generateJobTicket(nullptr, toWideString(missing.string()), L"", L"QPC", L"",
                                       L"", L"", false));
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    MagnificationMap::getInstance(L"");
}

} // namespace

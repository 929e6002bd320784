// Tests of the media catalog and special pages in the ticket data, on the reference queue PPD with
// a stored media catalog: media groups and their numbers, special-page keys per kind, counters,
// value scaling, the special-pages file read once and removed, and refused uuids.
#include "base/driverlog.h"
#include "filter/jobinfo.h"
#include "filter/mediacatalogaccess.h"
#include "filter/specialpagesinforeader.h"
#include "filter_testsupport.h"
#include "model/ppd/specialpagesplist.h"
#include "platform/tqg/ticketlayout.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using job_ticket_generator::JTIMap;
using qz::SpecialPageKind;
using qz::SpecialPageRecordDictionary;
using qztest::ScopedEnv;
using qztest::ScratchFolder;

// Used both as the file name and as the psp_uuid option; a job finds its special pages only if the
// two are equal.
constexpr const char* kUuid = "0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9";

// Builds one special-page record from plain name and value pairs. The range is a start and a
// length, and kinds that don't need one leave it empty.
SpecialPageRecordDictionary record(SpecialPageKind kind,
                                   std::initializer_list<std::pair<const char*, const char*>> items,
                                   platform::NSRange range = {}) {
    qz::SpecialPageItems list;
    for (const auto& [name, value] : items) {
        // The value comes first and the item's name second.
        list.setObject(qz::Value::valueWithString(std::string(value)), name);
    }
    return qz::specialPageRecordDictionary(kind, list, range);
}

// Fixture for reading media and special pages without the rest of the ticket data. A test writes
// its records with writeSpecialPages() and then calls run(), which gives back the job-level map
// and the special-page map separately, so a test can tell which step made an entry.
class MediaCatalogAccessTest : public qztest::FilterJobTest {
protected:
    void SetUp() override {
        FilterJobTest::SetUp();
        qztest::writeFileText(ppdPath(), qztest::referencePPDText(qztest::privateKeywordLines(
                                             "QZMedia", qztest::testMediaCatalog())));
    }
    // The place where a job looks for its special pages: the uuid with ".plist" in the temporary
    // folder. Tests also use it to check that the file is gone.
    std::string specialPagesPath(const std::string& uuid = kUuid) const {
        return (tmp_ / (uuid + ".plist")).string();
    }
    // Writes under kUuid only, so a job has to name that uuid to get these records. The file lasts
    // for one reading.
    void writeSpecialPages(const std::vector<SpecialPageRecordDictionary>& records) {
        const auto text = qz::specialPagesPropertyListText(records);
        ASSERT_TRUE(text);
        qztest::writeFileText(specialPagesPath(), *text);
    }
    std::shared_ptr<qz::JobInfo> job(const std::string& options) {
        auto args = qztest::jobArgs(options);
        auto info = qz::JobInfo::createJobInfo(args.argc(), args.argv());
        EXPECT_NE(info, nullptr);
        return info;
    }
    // The job-level map, then the special pages, as the ticket data takes them.
    std::pair<JTIMap, JTIMap> run(const std::string& options) {
        auto info = job(options);
        // Both calls must use the same object, with the job-level media first. It carries the
        // group number onwards, so special pages continue where the job's media stopped.
        qz::MediaCatalogAccess access;
        JTIMap media = access.createJTIMapWithMediaCatalog(*info);
        JTIMap pages = access.createJTIMapWithSpecialPage(*info);
        return {media, pages};
    }
};

// The value under key in a ticket map or a media group's attributes.
template <typename Map> std::wstring at(const Map& map, const std::wstring& key) {
    // Returns a marker for a missing key, so that it can't be mistaken for an empty value.
    const auto found = map.find(key);
    return found == map.end() ? L"<absent>" : found->second;
}

TEST_F(MediaCatalogAccessTest, ReadsTheStoredCatalogEntries) {
    auto info = job("");
    qz::DynamicPPDReaderWrapper reader(info->ppd());
    const auto entries = qz::readMediaEntries(reader);
    ASSERT_EQ(entries.size(), 2u);
    // The entries keep the order of the stored catalog, and their fields have the catalog's own
    // names.
    EXPECT_EQ(entries[0].at("media-id"), "Gloss 300");
    EXPECT_EQ(entries[1].at("media-id"), "Plain 80");
    EXPECT_EQ(entries[1].at("media-input-tray-name"), "Tray-1");
    EXPECT_EQ(entries[1].size(), 22u);

    // Finds an entry by its media-id and returns it under the short names used in a media group:
    // media-id becomes name, and the other fields lose their "media-" beginning.
    const auto gloss = qz::mediaAttributes(info->ppd(), "Gloss 300");
    EXPECT_EQ(at(gloss, L"name"), L"Gloss 300");
    EXPECT_EQ(at(gloss, L"weight"), L"300");
    EXPECT_EQ(at(gloss, L"length"), L"841.89");
    // An unknown name and an empty one both give an empty map, not an error.
    EXPECT_TRUE(qz::mediaAttributes(info->ppd(), "Nothing").empty());
    EXPECT_TRUE(qz::mediaAttributes(info->ppd(), "").empty());
}

TEST_F(MediaCatalogAccessTest, NoCatalogInThePPDGivesNoEntries) {
    // Replaces the PPD of SetUp with one that has no catalog lines. Both the list and the lookup
    // then come back empty.
    qztest::writeFileText(ppdPath(), qztest::referencePPDText());
    auto info = job("");
    qz::DynamicPPDReaderWrapper reader(info->ppd());
    EXPECT_TRUE(qz::readMediaEntries(reader).empty());
    EXPECT_TRUE(qz::mediaAttributes(info->ppd(), "Plain 80").empty());
}

TEST_F(MediaCatalogAccessTest, BadlyShapedEntriesAreLeftOut) {
    platform::PropertyList::Array catalog = *qztest::testMediaCatalog().array();
    // Three entries that can't be used: one that isn't a dictionary, one with an empty media-id
    // and one whose media-id is a number. Of the five entries only the two good ones remain.
    catalog.push_back(platform::PropertyList("not a dictionary"));
    catalog.push_back(qztest::mediaEntry({{"media-id", ""}}));
    platform::PropertyList::Dictionary numeric;
    numeric.set("media-id", platform::PropertyList(7));
    catalog.push_back(platform::PropertyList(numeric));
    qztest::writeFileText(ppdPath(), qztest::referencePPDText(qztest::privateKeywordLines(
                                         "QZMedia", platform::PropertyList(std::move(catalog)))));
    auto info = job("");
    qz::DynamicPPDReaderWrapper reader(info->ppd());
    EXPECT_EQ(qz::readMediaEntries(reader).size(), 2u);
}

TEST_F(MediaCatalogAccessTest, JobLevelMediaGetNumberedGroups) {
    // Four media options for three numbers. An unknown medium still takes a number, but an empty
    // one takes none, so the binding cover gets 3 and not 4.
    const auto [media, pages] = run("standardpages_mediacatalog_name='Plain 80' "
                                    "bookletcover_mediacatalog_name=Unknown "
                                    "insertseparationsheet_mediacatalog_name='' "
                                    "perfectbinding_coversheet_mediacatalog_name='Gloss 300'");
    EXPECT_EQ(at(media, L"_job_mediacatalog_name_number"), L"1");
    EXPECT_EQ(at(media, L"_mc1_name"), L"Plain 80");
    EXPECT_EQ(at(media, L"_mc1_weight"), L"80");
    EXPECT_EQ(at(media, L"_bookletcover_bookbinding_cover_input_mediacatalog_name_number"), L"2");
    // Number 2 belongs to the medium that isn't in the catalog, so it has no attributes to write.
    EXPECT_EQ(at(media, L"_mc2_name"), L"<absent>");
    // The empty separation sheet medium leaves no number under either of its two keys, per copy or
    // per job.
    EXPECT_EQ(at(media, L"_separation_separation_percopy_input_mediacatalog_name_number"),
              L"<absent>");
    EXPECT_EQ(at(media, L"_separation_separation_perjob_input_mediacatalog_name_number"),
              L"<absent>");
    EXPECT_EQ(at(media, L"perfectbinding_input_mediacatalog_name_number"), L"3");
    EXPECT_EQ(at(media, L"_mc3_name"), L"Gloss 300");
    // The job names no uuid, so there isn't even a counter in the special-page map.
    EXPECT_TRUE(pages.empty());
}

TEST_F(MediaCatalogAccessTest, JobMediaAndAFrontCoverShareTheGroupCounter) {
    writeSpecialPages(
        {record(SpecialPageKind::FrontCover, {{"sp_frontcover_printmode", "frontside"},
                                              {"psp_frontcover_mediacatalog_name", "Gloss 300"}})});
    const auto [media, pages] =
        run(std::string("standardpages_mediacatalog_name='Plain 80' psp_uuid=") + kUuid);
    EXPECT_EQ(at(media, L"_job_mediacatalog_name_number"), L"1");
    EXPECT_EQ(at(media, L"_mc1_name"), L"Plain 80");
    // The job's standard medium has number 1, so the cover goes on with 2, and its attributes are
    // under _mc2_.
    EXPECT_EQ(at(pages, L"_coversheet1_front_cover_input_mediacatalog_name_number"), L"2");
    EXPECT_EQ(at(pages, L"_mc2_name"), L"Gloss 300");
    EXPECT_EQ(at(pages, L"_coversheet1_front_cover_input_mediacatalog_name"), L"Gloss 300");
    EXPECT_EQ(at(pages, L"_coversheet1_qv_specialpage_recordtype"), L"frontcover");
    EXPECT_EQ(at(pages, L"coversheet_number"), L"1");
    // Kinds without a record still get a counter, at 0.
    EXPECT_EQ(at(pages, L"backsheet_number"), L"0");
    EXPECT_EQ(at(pages, L"exception_number"), L"0");
    EXPECT_EQ(at(pages, L"chapter_number"), L"0");
    EXPECT_EQ(at(pages, L"tabstockandinsert_number"), L"0");
    EXPECT_EQ(at(pages, L"mediacatalog_name_number"), L"2");
    // The special-page map holds only its own media groups; group 1 is in the job-level map.
    EXPECT_EQ(at(pages, L"_mc1_name"), L"<absent>");
    // Reading the special pages removes their file.
    EXPECT_FALSE(std::filesystem::exists(specialPagesPath()));
}

TEST_F(MediaCatalogAccessTest, KindsCountTheirOwnRecords) {
    // Five records of different kinds in mixed order. Insertion and tab stock share one counter,
    // so they become tabstockandinsert 1 and 2, while the other kinds each start at 1.
    writeSpecialPages({
        record(SpecialPageKind::Insertion,
               {{"psp_insert_pageposition_value", "3"}, {"psp_insert_mediaweight", "805"}}),
        record(SpecialPageKind::TabStock, {{"psp_insert_pageposition_value", "8"},
                                           {"psp_insert_mediacatalog_name", "Plain 80"}}),
        record(SpecialPageKind::Exception,
               {{"psp_exception_pagerange_value", "2-3"},
                {"sp_exception_adjustimgpos_leftrightmargin_mm", "5"}},
               platform::NSMakeRange(2, 2)),
        record(SpecialPageKind::Chapter, {}, platform::NSMakeRange(5, 0)),
        record(SpecialPageKind::BackCover, {{"psp_backcover_mediacatalog_name", "Gloss 300"}}),
    });
    const auto [media, pages] = run(std::string("psp_uuid=") + kUuid);
    EXPECT_TRUE(media.empty());
    EXPECT_EQ(at(pages, L"tabstockandinsert_number"), L"2");
    EXPECT_EQ(at(pages, L"exception_number"), L"1");
    EXPECT_EQ(at(pages, L"chapter_number"), L"1");
    EXPECT_EQ(at(pages, L"backsheet_number"), L"1");
    EXPECT_EQ(at(pages, L"coversheet_number"), L"0");
    EXPECT_EQ(at(pages, L"_tabstockandinsert1_qv_specialpage_recordtype"), L"insertion");
    // Weights are given in tenths, so 805 becomes 80.5.
    EXPECT_EQ(at(pages, L"_tabstockandinsert1_insert_input_paper_weight"), L"80.5");
    EXPECT_EQ(at(pages, L"_tabstockandinsert2_qv_specialpage_recordtype"), L"tabstock");
    // The record doesn't set this entry; it follows from naming a catalog medium.
    EXPECT_EQ(at(pages, L"_tabstockandinsert2_psp_insert_paperselectiontype"), L"mediacatalog");
    // The insertion before it names no medium and so used no number, which leaves 1 for the tab
    // stock.
    EXPECT_EQ(at(pages, L"_tabstockandinsert2_insert_input_mediacatalog_name_number"), L"1");
    EXPECT_EQ(at(pages, L"_mc1_name"), L"Plain 80");
    // The 5 is in hundredths of a millimetre. The result, 0.05, is written with 17 significant
    // digits, which shows the nearest binary value.
    EXPECT_EQ(at(pages, L"_exception1_exception_shift_x_front_mm"), L"0.050000000000000003");
    EXPECT_EQ(at(pages, L"_exception1_psp_exception_pagerange_start"), L"2");
    // The end is start plus length minus one: 2 + 2 - 1 = 3. A range of length 0, like the
    // chapter's below, gives an end of 0 instead of one less than its start.
    EXPECT_EQ(at(pages, L"_exception1_psp_exception_pagerange_end"), L"3");
    EXPECT_EQ(at(pages, L"_chapter1_psp_chapter_pagerange_end"), L"0");
    EXPECT_EQ(at(pages, L"_backsheet1_back_cover_input_mediacatalog_name_number"), L"2");
    EXPECT_EQ(at(pages, L"_mc2_name"), L"Gloss 300");
    // The first record that reaches the media step fixes the group count (none yet then).
    EXPECT_EQ(at(pages, L"mediacatalog_name_number"), L"0");
}

TEST_F(MediaCatalogAccessTest, UnknownTypeCountsAsFrontCoverAndSameMediaGetsTwoGroups) {
    // Filled in by hand, because record() can only make the known kinds.
    SpecialPageRecordDictionary odd;
    odd.set("qv_specialpage_recordtype", "sticker");
    odd.set("psp_frontcover_mediacatalog_name", "Plain 80");
    writeSpecialPages({odd, record(SpecialPageKind::FrontCover,
                                   {{"psp_frontcover_mediacatalog_name", "Plain 80"}})});
    const auto [media, pages] = run(std::string("psp_uuid=") + kUuid);
    EXPECT_EQ(at(pages, L"coversheet_number"), L"2");
    // The unknown type is counted as a cover but written into the map as it was given.
    EXPECT_EQ(at(pages, L"_coversheet1_qv_specialpage_recordtype"), L"sticker");
    EXPECT_EQ(at(pages, L"_coversheet1_front_cover_input_mediacatalog_name_number"), L"1");
    // Media aren't compared with earlier ones, so the same name gets a second group with the same
    // attributes.
    EXPECT_EQ(at(pages, L"_coversheet2_front_cover_input_mediacatalog_name_number"), L"2");
    EXPECT_EQ(at(pages, L"_mc1_name"), L"Plain 80");
    EXPECT_EQ(at(pages, L"_mc2_name"), L"Plain 80");
    // The total is fixed at the first record that reaches the media step. That record has just
    // taken number 1, so the total stays at 1 although two groups are written.
    EXPECT_EQ(at(pages, L"mediacatalog_name_number"), L"1");
}

TEST_F(MediaCatalogAccessTest, RecordWithoutTypeEndsTheListWithoutCounters) {
    SpecialPageRecordDictionary untyped;
    untyped.set("psp_insert_pageposition_value", "9");
    // The record without a type is in the middle, so the test can tell what was read before it
    // from what comes after.
    writeSpecialPages({record(SpecialPageKind::Chapter, {}, platform::NSMakeRange(4, 0)), untyped,
                       record(SpecialPageKind::BackCover, {})});
    const auto [media, pages] = run(std::string("psp_uuid=") + kUuid);
    // Entries made before the bad record stay. The back cover after it isn't reached, and since
    // the counters are written after the last record, they are absent, not 0.
    EXPECT_EQ(at(pages, L"_chapter1_psp_chapter_pagerange_start"), L"4");
    EXPECT_EQ(at(pages, L"_backsheet1_qv_specialpage_recordtype"), L"<absent>");
    EXPECT_EQ(at(pages, L"chapter_number"), L"<absent>");
}

TEST_F(MediaCatalogAccessTest, ScaledValueThatIsNoNumberEndsTheListWithoutCounters) {
    writeSpecialPages({record(SpecialPageKind::Chapter, {}, platform::NSMakeRange(4, 0)),
                       record(SpecialPageKind::Insertion, {{"psp_insert_mediaweight", "heavy"}}),
                       record(SpecialPageKind::BackCover, {})});
    const auto [media, pages] = run(std::string("psp_uuid=") + kUuid);
    EXPECT_EQ(at(pages, L"_chapter1_psp_chapter_pagerange_start"), L"4");
    EXPECT_EQ(at(pages, L"_backsheet1_qv_specialpage_recordtype"), L"<absent>");
    EXPECT_EQ(at(pages, L"tabstockandinsert_number"), L"<absent>");
}

TEST_F(MediaCatalogAccessTest, SpecialPagesReachOnlyOneJob) {
    writeSpecialPages({record(SpecialPageKind::BackCover, {})});
    // This first run uses up the file, which is what the second run with the same uuid depends on.
    EXPECT_EQ(at(run(std::string("psp_uuid=") + kUuid).second, L"backsheet_number"), L"1");
    // A uuid whose file is gone gives no entries, only the five counters at 0.
    EXPECT_EQ(run(std::string("psp_uuid=") + kUuid).second,
              (JTIMap{{L"backsheet_number", L"0"},
                      {L"chapter_number", L"0"},
                      {L"coversheet_number", L"0"},
                      {L"exception_number", L"0"},
                      {L"tabstockandinsert_number", L"0"}}));
    // With no uuid option the map is empty, unlike a uuid without a file, which gives the zero
    // counters.
    EXPECT_TRUE(run("").second.empty());
    // A value that isn't a uuid still gives the counters, as a uuid without a file does.
    EXPECT_TRUE(run("psp_uuid=../../etc/passwd").second.count(L"backsheet_number") == 1);
}

// One call and its result. A null expected text means the call must throw std::invalid_argument.
struct ScaleCase {
    const wchar_t* key;
    const wchar_t* value;
    const wchar_t* expected; // nullptr: throws
};

TEST(ScaleSpecialPageValue, DividesListedKeysByTheirPowerOfTen) {
    // The divisor depends on the key: 10 for paper weights and points, 100 for the millimetre
    // shift and the inch tab offset, 1000 for the inch shift, so -1250 gives -1.25. Exponents, nan
    // and inf are read as numbers. Keys outside the list return their text unchanged, even if it
    // is no number. For listed keys the whole text must be a decimal number, so empty text, a
    // unit, a leading space or a hex form throws.
    const ScaleCase cases[] = {
        {L"insert_input_paper_weight", L"805", L"80.5"},
        {L"front_cover_input_paper_weight", L"2000", L"200"},
        {L"exception_shift_x_front_mm", L"5", L"0.050000000000000003"},
        {L"exception_shift_y_back_inch", L"-1250", L"-1.25"},
        {L"tab_str_offset_inch", L"125", L"1.25"},
        {L"tab_str_offset_point", L"1e3", L"100"},
        {L"exception_input_paper_weight", L"nan", L"nan"},
        {L"exception_input_paper_weight", L"-inf", L"-inf"},
        {L"psp_insert_mediaweight", L"805", L"805"},
        {L"other", L"not a number", L"not a number"},
        {L"insert_input_paper_weight", L"", nullptr},
        {L"insert_input_paper_weight", L"80g", nullptr},
        {L"insert_input_paper_weight", L" 80", nullptr},
        {L"insert_input_paper_weight", L"0x10", nullptr},
    };
    for (const ScaleCase& c : cases) {
        // Tested first, because a null pointer can't be compared with the returned text.
        if (c.expected == nullptr) {
            EXPECT_THROW(quorvane_driver::scaleSpecialPageValue(c.key, c.value),
                         std::invalid_argument)
                << c.value;
        } else {
            EXPECT_EQ(quorvane_driver::scaleSpecialPageValue(c.key, c.value), c.expected)
                << c.value;
        }
    }
}

} // namespace

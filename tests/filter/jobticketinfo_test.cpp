// Tests of the ticket data on the reference queue PPD and definitions: the generator's slots,
// which source gives an item its value (PPD attribute, job option, database), the job's texts
// put into items, the key lists and their prefixes, custom papers, the database helpers, and a
// JDF ticket of the reference printer's settings that validates against the CIP4 schema.
#include "base/driverlog.h"
#include "filter/capsdbwrapper.h"
#include "filter/jobinfo.h"
#include "filter/jobticketinfo.h"
#include "filter_testsupport.h"
#include "model/database/capsdb.h"
#include "model/items/pickoneitem.h"
#include "model/items/rangeitem.h"
#include "model/ppd/specialpagesplist.h"
#include "platform/tqg/job.h"
#include "tests/platform/devtalk/schema.h"
#include "tests/rig/libcupsleaks.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using job_ticket_generator::JobTicketInfo;
using job_ticket_generator::JTIMap;
using qztest::ScopedEnv;
using qztest::ScratchFolder;

// QZ_SOURCE_DIR has to be a string literal from the build. This folder holds the
// CapsDBAccessKeyList and JsonAccessKeyList property lists that ticket() loads unless a test
// passes another bundle.
const std::string kBundle = std::string(QZ_SOURCE_DIR) + "/resources/filter";
// Names the special-pages file of a job: a test writes it as this uuid plus ".plist" in tmp_ and
// passes the same text as psp_uuid, so the two must stay equal.
constexpr const char* kUuid = "0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9";

// Fixture that takes a test from an option string to finished ticket data. SetUp writes the PPD,
// ticket() builds the job from command-line arguments and the ticket data from the job, and at()
// and item() read the two results: the ticket map with its prefixed keys, and the capability
// database behind it.
class JobTicketInfoTest : public qztest::FilterJobTest {
protected:
    void SetUp() override {
        FilterJobTest::SetUp();
        // Gives each test a PPD with the two-entry media catalog. A test that needs another PPD
        // calls writePPD again before ticket(), which replaces the whole file.
        writePPD({});
    }
    // The extra lines go in after the catalog's keyword lines; drop names the reference lines to
    // leave out by how they begin, such as "*QZPsdDirectory:".
    void writePPD(const std::vector<std::string>& extra,
                  const std::vector<std::string>& drop = {}) {
        std::vector<std::string> lines =
            qztest::privateKeywordLines("QZMedia", qztest::testMediaCatalog());
        lines.insert(lines.end(), extra.begin(), extra.end());
        qztest::writeFileText(ppdPath(), qztest::referencePPDText(lines, drop));
    }

    // Goes through the same steps as a print job: arguments, JobInfo, ticket data. The fixed "3"
    // is the copies argument of the command line, which is why the tests below expect 3 copies
    // when no option says otherwise.
    std::shared_ptr<JobTicketInfo> ticket(const std::string& options,
                                          const std::string& user = "alice",
                                          const std::string& title = "Report",
                                          const std::string& bundle = kBundle) {
        auto args = qztest::jobArgs(options, user, title, "3");
        job_ = qz::JobInfo::createJobInfo(args.argc(), args.argv());
        // ASSERT_NE can't be used in a function that returns a value, so the failure is recorded
        // here and a null pointer returned for the caller to assert on.
        EXPECT_NE(job_, nullptr);
        if (!job_) {
            return nullptr;
        }
        // The tests need ticketMap(), capsDBWrapper() and settledItems() of the concrete type; the
        // cast gives null if the generator returned some other type.
        return std::dynamic_pointer_cast<JobTicketInfo>(
            job_ticket_generator::newJobTicketInfo(*job_, bundle));
    }
    // The marker text keeps a key that is missing apart from a key whose value is empty. Several
    // tests below depend on that difference.
    static std::wstring at(const JobTicketInfo& info, const std::wstring& key) {
        const auto found = info.ticketMap().find(key);
        return found == info.ticketMap().end() ? L"<absent>" : found->second;
    }
    // Reads the value the database holds for this job, before key lists and prefixes play a part,
    // so it shows which source won for an item.
    static std::string item(const JobTicketInfo& info, const std::string& name) {
        return info.capsDBWrapper()->itemValueString(name);
    }

    // The job of the latest ticket() call, kept so a test can read its host name and PPD or build
    // a second ticket from the very same job.
    std::shared_ptr<qz::JobInfo> job_;
};

TEST_F(JobTicketInfoTest, SlotsAnswerTheJobsTexts) {
    auto info = ticket("", "bob", "Quarterly");
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->getModelName(), L"Quorvane PressColor C7100");
    EXPECT_STREQ(info->getPrinterName(), L"qpc7100");
    EXPECT_STREQ(info->getDriverVersion(), L"1.0.0");
    EXPECT_STREQ(info->getTempDirectory(), L"/tmp");
    // The host name depends on the machine that runs the test, so the expected text is taken from
    // the job and widened byte by byte, which suits plain ASCII names.
    const std::string host = job_->hostName();
    EXPECT_EQ(info->getHostName(), std::wstring(host.begin(), host.end()));
    EXPECT_STREQ(info->getJobName(), L"Quarterly");
    EXPECT_STREQ(info->getUserName(), L"bob");
    EXPECT_STREQ(info->getMeasurementUnit(), L"mm");

    // The size passed to getValue is the number of wchar_t in the buffer, 64, not its size in
    // bytes.
    wchar_t buffer[64];
    EXPECT_EQ(info->getValue(L"slipsheet_number", buffer, 64),
              job_ticket_generator::kTicketValueFound);
    EXPECT_STREQ(buffer, L"1");
    EXPECT_EQ(info->getValue(L"no such key", buffer, 64),
              job_ticket_generator::kTicketValueMissing);
    // A null key and a null buffer are both answered as a missing value, so a caller gets a status
    // back instead of a crash.
    EXPECT_EQ(info->getValue(nullptr, buffer, 64), job_ticket_generator::kTicketValueMissing);
    EXPECT_EQ(info->getValue(L"slipsheet_number", nullptr, 64),
              job_ticket_generator::kTicketValueMissing);
    // The extra values are a separate lookup: the key that getValue has just found isn't found
    // here.
    EXPECT_EQ(info->getExtraValue(L"slipsheet_number", buffer, 64),
              job_ticket_generator::kTicketValueMissing);
    // Clearing drops the whole map, so the key found above is missing afterwards.
    EXPECT_EQ(info->clear(), 0);
    EXPECT_TRUE(info->ticketMap().empty());
    EXPECT_EQ(info->getValue(L"slipsheet_number", buffer, 64),
              job_ticket_generator::kTicketValueMissing);
}

// A database built once from the PPD and handed in as a copy per job gives each job the ticket
// a database of its own gives, and the job's values go into the copy only.
TEST_F(JobTicketInfoTest, ADatabaseBuiltBeforehandGivesTheSameTicket) {
    // Called only to fill job_, whose PPD the shared reference database is then built from.
    ASSERT_NE(ticket(""), nullptr);
    const auto reference = qz::CapsDBWrapper::wrapperWithPPD(job_->ppd())->capsDB();
    ASSERT_TRUE(reference && reference->count() > 0);
    // Read before the loop creates jobs with their 3 copies, so the comparison at the end shows
    // whether a job's value reached the reference.
    const std::string copiesBefore = qz::CapsDBWrapper(reference).itemValueString("copies");
    for (const char* options :
         {"", "Duplex=DuplexTumble useapplicationcopies=on", "punchunit=4holes"}) {
        SCOPED_TRACE(options);
        const auto own = ticket(options);
        ASSERT_NE(own, nullptr);
        // Each pass fills a new database. Handing the reference itself to the job would let the
        // values of one pass carry over into the next.
        auto copy = std::make_shared<qz::CapsDB>();
        for (const auto& stored : reference->itemList()) {
            copy->addItem(stored);
        }
        // job_ is the job that ticket(options) has just created, so both tickets come from the
        // same options and differ only in where the database came from.
        const auto prebuilt = std::dynamic_pointer_cast<JobTicketInfo>(
            job_ticket_generator::newJobTicketInfo(*job_, kBundle, copy));
        ASSERT_NE(prebuilt, nullptr);
        // Compares pointers: the ticket has to work on the database it was handed, not on one it
        // built itself.
        EXPECT_EQ(prebuilt->capsDBWrapper()->capsDB(), copy);
        EXPECT_EQ(prebuilt->ticketMap(), own->ticketMap());
    }
    EXPECT_EQ(qz::CapsDBWrapper(reference).itemValueString("copies"), copiesBefore);
}

// Key lists read once beforehand give each job the ticket that lists read for the job give; lists
// of a bundle without them are empty, as when the job reads them.
TEST_F(JobTicketInfoTest, KeyListsReadBeforehandGiveTheSameTicket) {
    const auto lists = JobTicketInfo::loadAccessKeyLists(kBundle);
    // Without this check the comparisons below could pass with two empty lists.
    ASSERT_FALSE(lists->capsDBAccessKeys.empty());
    EXPECT_EQ(lists->capsDBAccessKeys,
              JobTicketInfo::loadAccessKeyList(kBundle, "CapsDBAccessKeyList"));
    EXPECT_EQ(lists->jsonAccessKeys,
              JobTicketInfo::loadAccessKeyList(kBundle, "JsonAccessKeyList"));
    for (const char* options : {"", "punchunit=4holes Duplex=DuplexTumble"}) {
        SCOPED_TRACE(options);
        const auto own = ticket(options);
        ASSERT_NE(own, nullptr);
        // The null database leaves the job to get its own, so the key lists are the only thing
        // that differs from the first ticket.
        const auto prebuilt = std::dynamic_pointer_cast<JobTicketInfo>(
            job_ticket_generator::newJobTicketInfo(*job_, kBundle, nullptr, lists));
        ASSERT_NE(prebuilt, nullptr);
        EXPECT_EQ(prebuilt->ticketMap(), own->ticketMap());
    }
    // A folder without the two property lists stands for a bundle that lacks them; loading still
    // returns an object, with both lists empty.
    ScratchFolder empty;
    const auto none = JobTicketInfo::loadAccessKeyLists(empty.path());
    EXPECT_TRUE(none->capsDBAccessKeys.empty());
    EXPECT_TRUE(none->jsonAccessKeys.empty());
}

// Of the values tried only "no" gives inch. An unknown word counts as metric, and without the
// option the unit is mm.
TEST_F(JobTicketInfoTest, MeasurementUnitFromTheOptionThenTheDatabase) {
    EXPECT_STREQ(ticket("use_metric_system=no")->getMeasurementUnit(), L"inch");
    EXPECT_STREQ(ticket("use_metric_system=yes")->getMeasurementUnit(), L"mm");
    EXPECT_STREQ(ticket("use_metric_system=anything")->getMeasurementUnit(), L"mm");
    EXPECT_STREQ(ticket("")->getMeasurementUnit(), L"mm");
}

// One row: the PPD lines to add, the job's options, and the text one database item must then hold.
// The name appears in the failure message.
struct SourceCase {
    const char* name;
    std::vector<std::string> ppdLines;
    const char* options;
    const char* item;
    const char* expected;
};

TEST_F(JobTicketInfoTest, EachItemTakesItsValueFromTheRightSource) {
    // The rows show the order of the sources. A PPD attribute beats the option, and an option
    // beats the default, even with a value the item doesn't list. padc_namelist and phlftn_set
    // ignore options altogether, though the PPD can still set padc_namelist. The negate row reads
    // back as 0.1 because the option carries the unscaled number, in the way 805 reads as 80.5 for
    // an item with one decimal.
    const SourceCase cases[] = {
        {"OptionSetsItem", {}, "cropmarks=on", "cropmarks", "on"},
        {"PpdAttributeBeatsOption", {"*cropmarks: \"both\""}, "cropmarks=on", "cropmarks", "both"},
        {"PpdAttributeWithoutOption", {"*cropmarks: \"both\""}, "", "cropmarks", "both"},
        {"UnlistedPickOneValueKept", {}, "cropmarks=somewhere-new", "cropmarks", "somewhere-new"},
        {"DuplexNoneIsOff", {}, "duplex=None", "duplex", "off"},
        {"ResolutionSpelledAsThePPD", {}, "resolution=1200x1200dpi", "resolution", "1200"},
        {"NamelistNeverFromOptions", {}, "padc_namelist=mine", "padc_namelist", "default"},
        {"HalftoneSetNeverFromOptions", {}, "phlftn_set=mine", "phlftn_set", "printersetting"},
        {"NamelistFromThePPD", {"*padc_namelist: \"mine\""}, "", "padc_namelist", "mine"},
        {"ExtraOptionItem",
         {},
         "adjustimgpos_leftrightmargin_mm_negate=1",
         "adjustimgpos_leftrightmargin_mm_negate",
         "0.1"},
        {"NoOptionKeepsTheDefault", {}, "", "cropmarks", "off"},
    };
    for (const SourceCase& c : cases) {
        // Has to come before ticket(), because the job reads the PPD when it is created. Writing
        // it for each row also removes the attributes of the row before.
        writePPD(c.ppdLines);
        auto info = ticket(c.options);
        ASSERT_NE(info, nullptr) << c.name;
        EXPECT_EQ(item(*info, c.item), c.expected) << c.name;
    }
}

TEST_F(JobTicketInfoTest, JobTextsFillEmptyItemsCutToWholeCharacters) {
    // 300 bytes is over the limit of 255, so the user name has to come back shortened while the
    // short title stays as it is.
    const std::string longUser(300, 'u');
    auto info = ticket("", longUser, "Title");
    EXPECT_EQ(item(*info, "pjp_userid_text"), std::string(255, 'u'));
    EXPECT_EQ(item(*info, "pjp_jobname_text"), "Title");

    // 254 ASCII bytes, then a two-byte character that the 255-byte cut would split.
    const std::string split = std::string(254, 't') + "\xc3\xa4" + "tail";
    info = ticket("", "alice", split);
    // The text is 260 bytes long. Byte 255 is the first half of the two-byte character, so the cut
    // steps back and keeps 254 bytes instead of leaving half a character.
    EXPECT_EQ(item(*info, "pjp_jobname_text"), std::string(254, 't'));

    // Items that already have a value from an option keep it, so neither the long user name nor
    // the title is used.
    info = ticket("pjp_userid_text=given pjp_jobname_text=named", longUser, "Title");
    EXPECT_EQ(item(*info, "pjp_userid_text"), "given");
    EXPECT_EQ(item(*info, "pjp_jobname_text"), "named");
}

// The job's standard options (PPD options as CUPS marks them, IPP options, the copies of the
// command line) reach the items through the queue's option map; an option under the item's own
// name wins over a standard one.
TEST_F(JobTicketInfoTest, StandardOptionsReachTheItems) {
    // One option string and the item values it must lead to. Items that a row doesn't list aren't
    // checked.
    struct Case {
        const char* options;
        std::vector<std::pair<const char*, const char*>> items;
    };
    // Some rows show which of two options wins: copies=7 replaces the 3 of the command line, and
    // orientation=portrait holds against landscape because it uses the item's own name. One media
    // option can fill two items, as iso_a5_148x210mm,tray-3 sets both size and tray. A number-up
    // of 6 has no matching layout here and ends as one page per sheet, while 4 gives
    // 4pagepersheet.
    const Case cases[] = {
        {"", {{"copies", "3"}, {"duplex", "off"}, {"documentsize", "a4"}, {"colorbw", "color"}}},
        {"useapplicationcopies=on", {{"copies", "3"}}},
        {"copies=7", {{"copies", "7"}}},
        {"landscape", {{"orientation", "landscape"}}},
        {"orientation-requested=4", {{"orientation", "landscape"}}},
        {"nolandscape", {{"orientation", "portrait"}}},
        {"orientation=landscape", {{"orientation", "landscape"}}},
        {"orientation=portrait landscape", {{"orientation", "portrait"}}},
        {"sides=two-sided-long-edge", {{"duplex", "longedgeleftortoporright"}}},
        {"Duplex=DuplexTumble", {{"duplex", "shortedgetoporleftorright"}}},
        {"duplex=shortedgetoporleft", {{"duplex", "shortedgetoporleft"}}},
        {"PageSize=A3 documentsize=a5", {{"documentsize", "a5"}}},
        {"media=A3", {{"documentsize", "a3"}}},
        {"media=iso_a5_148x210mm,tray-3",
         {{"documentsize", "a5"}, {"standardpages_inputtray", "tray3"}}},
        {"PageSize=A3 InputSlot=Tray2 ColorModel=Gray",
         {{"documentsize", "a3"},
          {"standardpages_inputtray", "tray2"},
          {"colorbw", "blackandwhite"}}},
        {"print-color-mode=monochrome", {{"colorbw", "blackandwhite"}}},
        {"MediaType=Glossy", {{"standardpages_mediatype", "glossy"}}},
        {"number-up=4", {{"layout", "4pagepersheet"}}},
        {"number-up=6", {{"layout", "1pagepersheet"}}},
        {"page-ranges=1-3,5",
         {{"printpagerange_type", "printspecified"}, {"printpagerange_value", "1-3,5"}}},
        {"collate=false", {{"collate", "off"}}},
        {"mirror=true", {{"mirror", "on"}}},
        {"QZAccFinStpl=on output-bin=finisher-shift", {{"outputtray", "finishershifttray"}}},
        {"QZAccFinStpl=on outputtray=finisheruppertray OutputBin=FinisherShift",
         {{"outputtray", "finisheruppertray"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const auto info = ticket(c.options);
        ASSERT_NE(info, nullptr);
        for (const auto& [name, value] : c.items) {
            EXPECT_EQ(item(*info, name), value) << name;
            // An item needn't be among the settled ones, but if it is, its settled value must be
            // the same as the one in the database.
            EXPECT_EQ(info->settledItems().count(name) == 0 ||
                          info->settledItems().at(name) == value,
                      true)
                << name;
        }
    }
}

TEST_F(JobTicketInfoTest, KeyListsGiveEveryListedKeyWithItsScopePrefix) {
    auto info = ticket("standardpages_mediacatalog_name='Plain 80' "
                       "psp_slipsheet_mediacatalog_name='Gloss 300' punchunit=2holes");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(at(*info, L"_job_mediacatalog_name"), L"Plain 80");
    // A key that takes a scope prefix is stored under the prefixed name only, not under the bare
    // one as well.
    EXPECT_EQ(at(*info, L"mediacatalog_name"), L"<absent>");
    EXPECT_EQ(at(*info, L"_slipsheet1_slip_input_mediacatalog_name"), L"Gloss 300");
    // The slip sheet's weight is the item's own value. It stays at 80 although the named medium,
    // Gloss 300, has a weight of 300 in the catalog.
    EXPECT_EQ(at(*info, L"_slipsheet1_slip_input_paper_weight"), L"80");
    // Keys that are listed but have no value are still in the map, with empty text.
    EXPECT_EQ(at(*info, L"_bookletcover_bookbinding_cover_input_mediacatalog_name"), L"");
    EXPECT_EQ(at(*info, L"_separation_separation_perjob_input_mediacatalog_name"), L"");
    EXPECT_EQ(at(*info, L"punchunit"), L"2holes");
    EXPECT_EQ(at(*info, L"slipsheet_number"), L"1");
    // The job media group of the catalog.
    EXPECT_EQ(at(*info, L"_job_mediacatalog_name_number"), L"1");
    EXPECT_EQ(at(*info, L"_mc1_name"), L"Plain 80");
    EXPECT_EQ(at(*info, L"_mc1_weight"), L"80");
}

TEST_F(JobTicketInfoTest, OwnKeyListsFirstValueWinsAndUnknownKeysAreSkipped) {
    ScratchFolder bundle;
    // The first list uses ticket keys and the second uses item names. slip_input_mediacatalog_name
    // and psp_slipsheet_mediacatalog_name both end up at the same prefixed key, which is how one
    // key can be reached twice.
    qztest::writeFileText(bundle.file("CapsDBAccessKeyList.plist"),
                          *platform::propertyListToXML(platform::PropertyList::Array{
                              "slip_input_mediacatalog_name", "no_such_ticket_key", "duplex"}));
    qztest::writeFileText(bundle.file("JsonAccessKeyList.plist"),
                          *platform::propertyListToXML(platform::PropertyList::Array{
                              "psp_slipsheet_mediacatalog_name", "cropmarks", "not_an_item"}));
    auto info = ticket("psp_slipsheet_mediacatalog_name='Gloss 300' cropmarks=on", "alice",
                       "Report", bundle.path().string());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(at(*info, L"_slipsheet1_slip_input_mediacatalog_name"), L"Gloss 300");
    // A listed name that leads to no item is left out entirely; it doesn't become an empty entry.
    EXPECT_EQ(at(*info, L"no_such_ticket_key"), L"<absent>");
    EXPECT_EQ(at(*info, L"duplex"), L"off");
    EXPECT_EQ(at(*info, L"cropmarks"), L"on");
    EXPECT_EQ(at(*info, L"not_an_item"), L"<absent>");
    // punchunit is in the shipped lists but not in these, so its absence shows that only the given
    // bundle was read.
    EXPECT_EQ(at(*info, L"punchunit"), L"<absent>");
    // Media numbers don't come from the key lists. No standard medium is named here, so the slip
    // sheet's medium gets the first number.
    EXPECT_EQ(at(*info, L"_slipsheet1_slip_input_mediacatalog_name_number"), L"1");

    // No key lists at all: only what the other sources give.
    ScratchFolder empty;
    info = ticket("", "alice", "Report", empty.path().string());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(at(*info, L"duplex"), L"<absent>");
    // This counter is there even without any key list, so it comes from another source.
    EXPECT_EQ(at(*info, L"slipsheet_number"), L"1");
}

TEST_F(JobTicketInfoTest, PrefixTableOrder) {
    // A prefix is added when a key begins with a table entry: xmediacatalog contains one but
    // doesn't start with it and stays unchanged, as does an empty key. The key itself is kept
    // whole after the prefix.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"mediacatalog_name", L"_job_mediacatalog_name"},
        {L"bookbinding_cover", L"_bookletcover_bookbinding_cover"},
        {L"separation_perjob", L"_separation_separation_perjob"},
        {L"slip_input", L"_slipsheet1_slip_input"},
        {L"slipsheet", L"_slipsheet1_slipsheet"},
        {L"xmediacatalog", L"xmediacatalog"},
        {L"", L""},
    };
    for (const auto& [key, expected] : cases) {
        EXPECT_EQ(JobTicketInfo::prefixTicketKey(key), expected);
    }
}

TEST_F(JobTicketInfoTest, WithoutDefinitionsEveryListedKeyIsEmpty) {
    // Leaving out this line means no item definitions are found, so the wrapper has no database
    // behind it.
    writePPD({}, {"*QZPsdDirectory:"});
    auto info = ticket("duplex=DuplexNoTumble cropmarks=on");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->capsDBWrapper()->capsDB(), nullptr);
    // With no database the option has no item to go into. The listed key is still written, but
    // empty, so cropmarks=on doesn't show.
    EXPECT_EQ(at(*info, L"cropmarks"), L"");
    EXPECT_EQ(at(*info, L"_job_mediacatalog_name"), L"");
    // The slip sheet counter and the unit don't need the database and keep their usual values.
    EXPECT_EQ(at(*info, L"slipsheet_number"), L"1");
    EXPECT_STREQ(info->getMeasurementUnit(), L"mm");
}

TEST_F(JobTicketInfoTest, CustomPaperRowsByUnit) {
    // Entries are separated by semicolons and have the form name:unit:width:length. The fourth has
    // no sizes, and the last semicolon is followed by nothing.
    auto info = ticket("custompapersize_setting='A:mm:2100:2970;B:inch:850:1100;C:cm:1:2;D:mm;'");
    ASSERT_NE(info, nullptr);
    // Four entries are well under this limit, so the missing fourth row below is due to its
    // missing sizes and not to the limit.
    ASSERT_EQ(item(*info, "custompapersize_maxentries"), "10");
    EXPECT_EQ(at(*info, L"custompapersize1_unit"), L"mm");
    // Sizes are passed on as they were written, and the unit becomes the ending of the key: _mm
    // for the first row, _inch for the second.
    EXPECT_EQ(at(*info, L"custompapersize1_width_mm"), L"2100");
    EXPECT_EQ(at(*info, L"custompapersize1_length_mm"), L"2970");
    EXPECT_EQ(at(*info, L"custompapersize2_unit"), L"inch");
    EXPECT_EQ(at(*info, L"custompapersize2_width_inch"), L"850");
    EXPECT_EQ(at(*info, L"custompapersize2_length_inch"), L"1100");
    EXPECT_EQ(at(*info, L"custompapersize3_unit"), L"cm");
    EXPECT_EQ(at(*info, L"custompapersize3"), L"1");
    EXPECT_EQ(at(*info, L"custompapersize4_unit"), L"<absent>");
    EXPECT_EQ(at(*info, L"custompapersize5_unit"), L"<absent>");
}

TEST_F(JobTicketInfoTest, SpecialPagesJoinTheMap) {
    qz::SpecialPageItems items;
    items.setObject(qz::Value::valueWithString(std::string("Gloss 300")),
                    "psp_frontcover_mediacatalog_name");
    // The file has to be in place before ticket() runs, because the special pages are read while
    // the ticket data is built.
    qztest::writeFileText((tmp_ / (std::string(kUuid) + ".plist")).string(),
                          *qz::specialPagesPropertyListText({qz::specialPageRecordDictionary(
                              qz::SpecialPageKind::FrontCover, items)}));
    auto info = ticket(std::string("standardpages_mediacatalog_name='Plain 80' psp_uuid=") + kUuid);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(at(*info, L"coversheet_number"), L"1");
    // The standard medium has taken number 1, so the cover's medium is number 2, and the total
    // below counts both.
    EXPECT_EQ(at(*info, L"_coversheet1_front_cover_input_mediacatalog_name_number"), L"2");
    EXPECT_EQ(at(*info, L"_mc2_name"), L"Gloss 300");
    EXPECT_EQ(at(*info, L"mediacatalog_name_number"), L"2");
}

TEST_F(JobTicketInfoTest, SecretsStayOutOfTheFullLog) {
    // The level is read from this file, so it must be written before loadLogLevel() is called.
    qztest::writeFileText(caches_.file("QuorvaneDrv.ini"), "level=FULL");
    qz::loadLogLevel();
    auto info = ticket("loginpassword=hunter2 userauthentication=on");
    ASSERT_NE(info, nullptr);
    const std::string log = qztest::fileText(caches_.file("QuorvaneDrv.log"));
    // Shows that the full log did list the ticket map; otherwise the missing password below would
    // prove nothing.
    EXPECT_NE(log.find("  JTI_Map: (TQG_Key, TQG_Value) ---->"), std::string::npos);
    EXPECT_EQ(log.find("hunter2"), std::string::npos);
    // The level was set outside the fixture object, so it is put back for the tests that follow.
    qz::resetLogLevelForTesting();
}

TEST_F(JobTicketInfoTest, ReferenceDefaultsMakeASchemaValidTicket) {
    qz::SpecialPageItems items;
    items.setObject(qz::Value::valueWithString(std::string("Gloss 300")),
                    "psp_frontcover_mediacatalog_name");
    qz::SpecialPageItems insert;
    insert.setObject(qz::Value::valueWithString(std::string("5")), "psp_insert_pageposition_value");
    // One file with three kinds of record: a front cover with its own medium, an insertion at page
    // 5, and an exception whose range starts at 3 with a length of 2, that is pages 3 and 4.
    qztest::writeFileText(
        (tmp_ / (std::string(kUuid) + ".plist")).string(),
        *qz::specialPagesPropertyListText(
            {qz::specialPageRecordDictionary(qz::SpecialPageKind::FrontCover, items),
             qz::specialPageRecordDictionary(qz::SpecialPageKind::Insertion, insert),
             qz::specialPageRecordDictionary(qz::SpecialPageKind::Exception, {},
                                             platform::NSMakeRange(3, 2))}));
    // The first pass names no uuid and so leaves the file alone. The second pass is the one that
    // reads it.
    for (const std::string& options :
         {std::string(""),
          std::string("standardpages_mediacatalog_name='Plain 80' psp_uuid=") + kUuid}) {
        auto info = ticket(options);
        ASSERT_NE(info, nullptr);
        // A fixed clock and a fixed id take the place of the changing ones, so the ticket is the
        // same on every run.
        job_ticket_generator::Job job(
            [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1700000000)); },
            [] { return std::string("job-1"); });
        char* text = nullptr;
        ASSERT_EQ(job.createJobTicket(&text, info.get(), nullptr, nullptr, false),
                  job_ticket_generator::kJobTicketOk);
        ASSERT_NE(text, nullptr);
        // The helper returns the schema's complaints as text, so an empty string means the ticket
        // is valid, and a failure prints what is wrong.
        EXPECT_EQ(qztest::schemaErrors(text), "") << options;
    }
}

TEST(CapsDBWrapper, ValuesAsTextAndMissingChoices) {
    auto db = std::make_shared<qz::CapsDB>();
    // The last argument is the number of decimal places: 0 here, and 1 for the next item, which
    // makes its stored 805 read as 80.5.
    db->addItem(qz::RangeItem::rangeItemWithName("big",
                                                 qz::Value::valueWithString(std::string("1234567")),
                                                 true, false, 0, 0, 100000000, 1, 0));
    db->addItem(qz::RangeItem::rangeItemWithName(
        "tenths", qz::Value::valueWithString(std::string("805")), true, false, 0, 0, 10000, 1, 1));
    auto pick = qz::PickOneItem::pickOneItemWithName(
        "tray", qz::Value::valueWithString(std::string("auto")), true, false, 0);
    pick->addElement(
        qz::Element::elementWithValue(qz::Value::valueWithString(std::string("auto"))));
    db->addItem(pick);
    qz::CapsDBWrapper wrapper(db);
    // Numbers are written with six significant digits, so a large value changes to exponent form
    // and loses its last digits.
    EXPECT_EQ(wrapper.itemValueString("big"), "1.23457e+06");
    EXPECT_EQ(wrapper.itemValueString("tenths"), "80.5");
    EXPECT_EQ(wrapper.itemValueString("tray"), "auto");
    EXPECT_EQ(wrapper.itemValueString("missing"), "");

    // A value that isn't among the choices is added as a new one. Setting it again must not add it
    // twice, so the list ends with two: auto and tray9.
    wrapper.setItemValue("tray", "tray9");
    EXPECT_EQ(wrapper.itemValueString("tray"), "tray9");
    wrapper.setItemValue("tray", "tray9");
    auto stored = std::dynamic_pointer_cast<qz::PickOneItem>(db->item("tray"));
    EXPECT_EQ(stored->elementList().size(), 2u);

    // "missing" names no item and is passed over, while the other two items still take their
    // values.
    wrapper.setPSDItemToCapsDB({{"tray", "tray7"}, {"big", "42"}, {"missing", "x"}});
    EXPECT_EQ(wrapper.itemValueString("tray"), "tray7");
    EXPECT_EQ(wrapper.itemValueString("big"), "42");

    // A wrapper without a database reads every item as empty and ignores writes, which is the
    // state of a job whose PPD leads to no definitions.
    qz::CapsDBWrapper none(nullptr);
    EXPECT_EQ(none.itemValueString("tray"), "");
    none.setItemValue("tray", "x");
    none.setPSDItemToCapsDB({{"tray", "x"}});
}

TEST(JobTicketText, CutKeepsWholeCharacters) {
    // A limit longer than the text changes nothing. The euro sign takes three bytes after "ab", so
    // limits 3 and 4 would split it and give "ab", and only 5 keeps it.
    EXPECT_EQ(JobTicketInfo::cutText("abc", 255), "abc");
    EXPECT_EQ(JobTicketInfo::cutText("abcdef", 3), "abc");
    EXPECT_EQ(JobTicketInfo::cutText("ab\xe2\x82\xac", 3), "ab");
    EXPECT_EQ(JobTicketInfo::cutText("ab\xe2\x82\xac", 4), "ab");
    EXPECT_EQ(JobTicketInfo::cutText("ab\xe2\x82\xac", 5), "ab\xe2\x82\xac");
}

} // namespace

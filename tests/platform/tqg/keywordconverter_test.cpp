// Tests of the ticket key table as the keyword converter, the masker, the media catalog
// converter and the generated wide constants show it.
#include "model/ppd/mediacatalogentries.h"
#include "platform/tqg/itemnames.h"
#include "platform/tqg/keywordconverter.h"
#include "platform/tqg/mediacatalogvalueconverter.h"
#include "platform/tqg/textconversion.h"

#include <gtest/gtest.h>
#include <set>

namespace {

using quorvane_driver::KeywordConverter;
using quorvane_driver::MediaCatalogValueConverter;
using quorvane_driver::toUtf8String;
using quorvane_driver::TQGValueMasker;
namespace psd = quorvane_driver::psd;
namespace tqg = quorvane_driver::tqg;

TEST(KeywordConverter, EveryItemRoundTripsThroughItsTicketKey) {
    const auto& map = KeywordConverter::mapItemnamePsd2Tqg();
    // Guards the loop below, which would pass without a single check if the map were empty.
    ASSERT_GT(map.size(), 700u);
    std::set<std::wstring> keys;
    for (const auto& [item, key] : map) {
        EXPECT_EQ(KeywordConverter::toTqgItemname(item), key) << toUtf8String(item);
        EXPECT_EQ(KeywordConverter::toPsdItemname(key), item) << toUtf8String(key);
        // The insert answers false for a key already seen. Two items with the same key could not
        // both be found again from a ticket.
        EXPECT_TRUE(keys.insert(key).second) << "ticket key twice: " << toUtf8String(key);
    }
}

TEST(KeywordConverter, RenamedKeysAndUnknownNames) {
    // Each pair is checked in both directions, so a renamed key has to lead back to exactly the
    // item it came from.
    struct Case {
        const wchar_t* item;
        const wchar_t* key;
    } cases[] = {
        {L"standardpages_mediacatalog_name", L"mediacatalog_name"},
        {L"psp_slipsheet_mediaweight", L"slip_input_paper_weight"},
        {L"sp_exception_adjustimgpos_backside_topbottommargin_mm", L"exception_shift_y_back_mm"},
        {L"psp_tabstock_offset_horizontal_inch", L"tab_str_offset_inch"},
        {L"psp_frontcover_mediacatalog_name", L"front_cover_input_mediacatalog_name"},
        {L"staple", L"staple"}, // no row of its own name: travels under the item name
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeywordConverter::toTqgItemname(c.item), c.key);
        EXPECT_EQ(KeywordConverter::toPsdItemname(c.key), c.item);
    }
    EXPECT_FALSE(KeywordConverter::toTqgItemname(L"no_such_item"));
    EXPECT_FALSE(KeywordConverter::toPsdItemname(L"no_such_key"));
    // The item names behind renamed keys are no ticket keys of their own.
    EXPECT_FALSE(KeywordConverter::toPsdItemname(L"standardpages_mediacatalog_name"));
}

// An empty answer has several causes: the value is not in the table, the item's values need no
// conversion, or the item is unknown. Code that calls the converter cannot tell these apart from
// the answer alone.
TEST(KeywordConverter, ValueConversionAndItsInverse) {
    EXPECT_EQ(KeywordConverter::toTqgValue(L"collate", L"on"), L"true");
    EXPECT_EQ(KeywordConverter::toTqgValue(L"trimming", L"off"), L"false");
    EXPECT_EQ(KeywordConverter::toPsdValue(L"collate", L"true"), L"on");
    EXPECT_FALSE(KeywordConverter::toTqgValue(L"collate", L"maybe"));
    EXPECT_FALSE(KeywordConverter::toTqgValue(L"staple", L"topleft")); // needs no conversion
    EXPECT_FALSE(KeywordConverter::toTqgValue(L"no_such_item", L"on"));
}

TEST(KeywordConverter, GeneratedConstantsAgreeWithTheTable) {
    EXPECT_STREQ(psd::qv_specialpage_recordtype::itemname, L"qv_specialpage_recordtype");
    EXPECT_STREQ(psd::qv_specialpage_recordtype::frontcover, L"frontcover");
    EXPECT_STREQ(psd::qv_specialpage_recordtype::tabstock, L"tabstock");
    EXPECT_STREQ(psd::psp_insert_pageposition_beforeorafter::insert_beforepage,
                 L"insert_beforepage");
    // A C++ name cannot start with a digit, so the constant has a leading underscore that its text
    // does not have.
    EXPECT_STREQ(psd::staple::_2atcenter, L"2atcenter");
    // The psd and tqg constants share their struct names, but itemname holds the item name in one
    // and the ticket key in the other. Converting the key must therefore give the psd text.
    EXPECT_EQ(KeywordConverter::toPsdItemname(tqg::custompapersize_setting::itemname),
              std::wstring(psd::custompapersize_setting::itemname));
    EXPECT_EQ(KeywordConverter::toPsdItemname(tqg::psp_backcover_mediacatalog_name::itemname),
              std::wstring(psd::psp_backcover_mediacatalog_name::itemname));
    // The same split holds for values: the name stays "on" while the ticket text is "true". Values
    // that need no conversion, such as topleft, read the same on both sides.
    EXPECT_STREQ(tqg::collate::on, L"true");
    EXPECT_STREQ(tqg::staple::topleft, L"topleft");
}

// The masker edits the map in place. With trimming at "false" its cut width and unit go, while the
// switch itself stays in the ticket.
TEST(TQGValueMasker, DropsDetailsOfSwitchedOffFeaturesOnly) {
    // The creep offset is the counterexample: its switch is also off, but off means that the
    // printer default is not used, so the 1.5 mm still counts and must stay.
    job_ticket_generator::JTIMap ticket{
        {L"trimming", L"false"},
        {L"trimming_cutedge_mm", L"3"},
        {L"trimming_measurement_unit", L"mm"},
        {L"booklet_creepoffset_useprinterdefault", L"off"},
        {L"booklet_creepoffset_mm", L"1.5"},
        {L"staple", L"topleft"},
    };
    TQGValueMasker::maskValueForUIExclusion(ticket);
    EXPECT_EQ(ticket, (job_ticket_generator::JTIMap{
                          {L"trimming", L"false"},
                          {L"booklet_creepoffset_useprinterdefault", L"off"},
                          {L"booklet_creepoffset_mm", L"1.5"},
                          {L"staple", L"topleft"},
                      }));
    // With trimming on, the same detail must survive, which shows that the value of the switch
    // decides and not its mere presence.
    job_ticket_generator::JTIMap on{{L"trimming", L"true"}, {L"trimming_cutedge_mm", L"3"}};
    TQGValueMasker::maskValueForUIExclusion(on);
    EXPECT_EQ(on.count(L"trimming_cutedge_mm"), 1u);
}

TEST(MediaCatalogValueConverter, EveryCatalogKeyHasOneTicketName) {
    const auto& keys = qz::kMediaCatalogKeys;
    std::set<std::wstring> names;
    for (const char* key : keys) {
        const std::wstring name = MediaCatalogValueConverter::convertPPDKeyToTQGKey(key);
        EXPECT_FALSE(name.empty()) << key;
        names.insert(name);
    }
    // A set drops duplicates, so equal sizes prove that no two catalog keys share a ticket name.
    EXPECT_EQ(names.size(), std::size(keys));
    EXPECT_EQ(MediaCatalogValueConverter::ticketAttributeNames().size(), std::size(keys));
    // An unknown key gives an empty name instead of an error.
    EXPECT_EQ(MediaCatalogValueConverter::convertPPDKeyToTQGKey("media-unknown"), L"");
}

TEST(MediaCatalogValueConverter, ConvertsAnEntry) {
    // The entry mixes the cases: 612.000000 loses its zeros and becomes 612, 841.89 stays as it
    // is, a tab offset that is no number passes through unchanged, and the unknown last key is
    // left out of the result.
    const std::map<std::string, std::string> entry{
        {"media-id", "Plain A4"},
        {"media-x-dimension", "612.000000"},
        {"media-y-dimension", "841.89"},
        {"media-weight", "80"},
        {"media-tab-offset", "not a number"},
        {"media-color", "white"},
        {"media-something-else", "x"},
    };
    EXPECT_EQ(MediaCatalogValueConverter::convertAttribute(entry),
              (std::map<std::wstring, std::wstring>{{L"name", L"Plain A4"},
                                                    {L"width", L"612"},
                                                    {L"length", L"841.89"},
                                                    {L"weight", L"80"},
                                                    {L"tab_offset", L"not a number"},
                                                    {L"color", L"white"}}));
    // An empty dimension stays empty and does not turn into 0.
    EXPECT_EQ(MediaCatalogValueConverter::convertPPDValueToTQGValue("media-x-dimension", ""), L"");
    // Number clean-up depends on the key: an id that looks like a number keeps its leading zero,
    // since it is a name.
    EXPECT_EQ(MediaCatalogValueConverter::convertPPDValueToTQGValue("media-id", "0612"), L"0612");
}

} // namespace

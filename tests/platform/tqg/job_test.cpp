// Tests of the JDF writer of the job-ticket generator: schema validity against the CIP4 schema,
// standard homes, the private extension that keeps every other value, and the failure statuses.
#include "platform/tqg/job.h"
#include "platform/tqg/keytable.h"
#include "platform/tqg/textconversion.h"
#include "tests/platform/devtalk/schema.h"
#include "tests/platform/tqg/jdfquery.h"

#include <chrono>
#include <gtest/gtest.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <set>

namespace {

using job_ticket_generator::Job;
using job_ticket_generator::JobTicketInfoIF;
using job_ticket_generator::JTIMap;
using quorvane_driver::toUtf8String;
using quorvane_driver::toWideString;

// Ticket data over one map, with texts and an optional forced getValue answer.
class MapTicketInfo : public JobTicketInfoIF {
public:
    // The map is taken by value, so a test can change or clear its ticket data without touching
    // the map it passed in.
    explicit MapTicketInfo(JTIMap map) : map_(std::move(map)) {}
    int clear() override {
        map_.clear();
        return 0;
    }
    // Each text getter has its own slot number, 0 to 7, which nullSlot can pick to make that one
    // getter answer null. A new getter needs the next number, and the loop in FailuresLeaveNoText
    // a higher bound.
    const wchar_t* getModelName() override { return text(0, L"QPC 7100"); }
    const wchar_t* getPrinterName() override { return text(1, L"qpc7100_queue"); }
    const wchar_t* getDriverVersion() override { return text(2, L"1.0.3"); }
    const wchar_t* getTempDirectory() override { return text(3, L"/tmp"); }
    const wchar_t* getHostName() override { return text(4, L"printhost"); }
    // The pointer is into jobName, so it holds only while that string is unchanged; tests set the
    // name before they ask for the ticket.
    const wchar_t* getJobName() override { return text(5, jobName.c_str()); }
    const wchar_t* getUserName() override { return text(6, L"alice"); }
    const wchar_t* getMeasurementUnit() override { return text(7, L"mm"); }
    int getValue(const wchar_t* key, wchar_t* value, std::size_t capacity) override {
        // A forced answer is returned for every key, before the map is looked at and with the
        // caller's buffer untouched.
        if (forcedAnswer != 0) {
            return forcedAnswer;
        }
        return job_ticket_generator::copyTicketValue(map_, key, value, capacity);
    }
    int getExtraValue(const wchar_t* key, wchar_t* value, std::size_t capacity) override {
        // The lookup runs over an empty map, so every key gets the answer for an unknown key, 101,
        // as the CopyTicketValue test shows.
        return job_ticket_generator::copyTicketValue(JTIMap{}, key, value, capacity);
    }

    // No slot is -1, so by default all eight texts are given.
    int nullSlot = -1;
    // 0 means no forced answer, so this cannot be used to force a success.
    int forcedAnswer = 0;
    std::wstring jobName = L"Quarterly report";

private:
    const wchar_t* text(int slot, const wchar_t* value) const {
        return slot == nullSlot ? nullptr : value;
    }
    JTIMap map_;
};

Job fixedJob() {
    // The clock and the id source are both injected, which makes the ticket text repeatable.
    // 1700000000 seconds after the epoch is 2023-11-14T22:13:20 UTC, the time stamp expected
    // below, and "job-0001" comes back as the JobID.
    return Job(
        [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1700000000)); },
        [] { return std::string("job-0001"); });
}

// The values of a job printed with the reference printer's defaults, a job medium, a front
// cover with its own medium, an exception page, one custom paper and a secret.
JTIMap referenceTicket() {
    // The counts go with the numbered keys: mediacatalog_name_number is 2 for the _mc1_ and _mc2_
    // groups, and coversheet_number is 1 for the _coversheet1_ keys. A change to this list must be
    // followed in the expected values of CombinedNodeWithStandardHomes and in the homed set of the
    // test after it.
    return {
        {L"copies", L"3"},
        {L"collate", L"true"},
        {L"duplex", L"longedgeleftortoporright"},
        {L"staple", L"topleft"},
        {L"punch", L"2atleft"},
        {L"fold", L"insidehalffold"},
        {L"trimming", L"true"},
        {L"layouttype", L"booklet"},
        {L"outputtray", L"finishershifttray"},
        {L"orientation", L"portrait"},
        {L"resolution", L"4800x1200"},
        {L"pjp_jobname_text", L"Quarterly report"},
        {L"loginpassword", L"s3cret"},
        {L"use_metric_system", L"yes"},
        {L"_job_mediacatalog_name", L"Plain A4"},
        {L"_job_mediacatalog_name_number", L"1"},
        {L"_slipsheet1_slip_input_paper_weight", L"8.5"},
        {L"slipsheet_number", L"1"},
        {L"mediacatalog_name_number", L"2"},
        {L"_mc1_name", L"Plain A4"},
        {L"_mc1_width", L"595.28"},
        {L"_mc1_length", L"841.89"},
        {L"_mc1_weight", L"80"},
        {L"_mc1_color", L"white"},
        {L"_mc2_name", L"Cover 200"},
        {L"_mc2_mediatype", L"Stationery"},
        {L"coversheet_number", L"1"},
        {L"backsheet_number", L"0"},
        {L"exception_number", L"1"},
        {L"chapter_number", L"0"},
        {L"tabstockandinsert_number", L"0"},
        {L"_coversheet1_qv_specialpage_recordtype", L"frontcover"},
        {L"_coversheet1_front_cover_input_paper_weight", L"20"},
        {L"_coversheet1_front_cover_input_mediacatalog_name_number", L"2"},
        {L"_exception1_qv_specialpage_recordtype", L"exception"},
        {L"_exception1_psp_exception_pagerange_start", L"5"},
        {L"_exception1_exception_shift_x_front_mm", L"0.050000000000000003"},
        {L"custompapersize1_unit", L"mm"},
        {L"custompapersize1_width_mm", L"210"},
        {L"custompapersize1_length_mm", L"297"},
        {L"custompapersize2", L"100"},
    };
}

using Parsed = qztest::JdfQuery;

// Runs a new Job with the fixed clock and id and copies the text before that Job ends. The status
// is checked with EXPECT because ASSERT cannot be used in a function that returns a value; a null
// result becomes an empty string, which the callers' later checks then report.
std::string ticketText(JobTicketInfoIF& info, bool debug = false) {
    Job job = fixedJob();
    char* out = nullptr;
    const int status = job.createJobTicket(&out, &info, nullptr, nullptr, debug);
    EXPECT_EQ(status, 0);
    return out == nullptr ? std::string() : std::string(out);
}

TEST(JobTicket, ReferenceTicketValidatesInBothModes) {
    for (bool debug : {false, true}) {
        MapTicketInfo info(referenceTicket());
        const std::string text = ticketText(info, debug);
        // Stops here on an empty text, since back() on an empty string is undefined.
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n');
        // schemaErrors answers an empty string for a valid ticket; the whole ticket is printed on
        // failure, so that the reported errors can be found in it.
        EXPECT_EQ(qztest::schemaErrors(text), "") << text;
    }
}

TEST(JobTicket, CombinedNodeWithStandardHomes) {
    MapTicketInfo info(referenceTicket());
    const Parsed jdf(ticketText(info));
    // one() gives a value only when exactly one node matches and otherwise "<n>", so each of these
    // checks also proves that the attribute is not written twice.
    EXPECT_EQ(jdf.one("/j:JDF/@Type"), "Combined");
    EXPECT_EQ(jdf.one("/j:JDF/@Version"), "1.3");
    // The first two processes are there without any finishing choice. The other four come from
    // staple, punch, fold and trimming in the reference ticket, and they are compared in this
    // order.
    EXPECT_EQ(jdf.one("/j:JDF/@Types"),
              "LayoutPreparation DigitalPrinting Stitching HoleMaking Folding Trimming");
    EXPECT_EQ(jdf.one("/j:JDF/@JobID"), "job-0001");
    EXPECT_EQ(jdf.one("/j:JDF/@DescriptiveName"), "Quarterly report");
    // The injected 1700000000 seconds, written in UTC with an explicit offset.
    EXPECT_EQ(jdf.one("//j:Created/@TimeStamp"), "2023-11-14T22:13:20+00:00");
    EXPECT_EQ(jdf.one("//j:Created/@Author"), "alice");
    EXPECT_EQ(jdf.one("//j:LayoutPreparationParams/@Sides"), "TwoSidedFlipY");
    // layouttype "booklet" becomes "Saddle"; "standard" would become "Sequential".
    EXPECT_EQ(jdf.one("//j:LayoutPreparationParams/@PageDistributionScheme"), "Saddle");
    EXPECT_EQ(jdf.one("//j:DigitalPrintingParams/@Collate"), "Sheet");
    EXPECT_EQ(jdf.one("//j:DigitalPrintingParams/@OutputBin"), "finishershifttray");
    // The one value "topleft" is split over two attributes, the corner stitch here and its edge in
    // the next check.
    EXPECT_EQ(jdf.one("//j:StitchingParams/@StitchType"), "Corner");
    EXPECT_EQ(jdf.one("//j:StitchingParams/@ReferenceEdge"), "Left");
    EXPECT_EQ(jdf.one("//j:HoleMakingParams/@HoleType"), "R2-generic");
    EXPECT_EQ(jdf.one("//j:FoldingParams/@FoldCatalog"), "F4-1");
    EXPECT_EQ(jdf.one("//j:TrimmingParams/@TrimmingType"), "SystemSpecified");
    // The number of copies is put on the link to the output component, not on a resource.
    EXPECT_EQ(jdf.one("//j:ComponentLink[@Usage='Output']/@Amount"), "3");
    // The host name in the URL is the one getHostName gives.
    EXPECT_EQ(jdf.one("//j:FileSpec/@URL"), "cid:DATA1@printhost.com");
    // Media groups: standard attributes where JDF has them, the rest private.
    EXPECT_EQ(jdf.one("//j:Media[@qz:MediaGroup='1']/@Dimension"), "595.28 841.89");
    // Width and length were two ticket values, "595.28" and "841.89", and share the one Dimension
    // attribute checked before; the weight has an attribute of its own.
    EXPECT_EQ(jdf.one("//j:Media[@qz:MediaGroup='1']/@Weight"), "80");
    EXPECT_EQ(jdf.one("//j:Media[@qz:MediaGroup='2']/@DescriptiveName"), "Cover 200");
    // Because one() needs a single match, this also shows that the colour is the only private
    // setting of group 1: its name, width, length and weight are not repeated there.
    EXPECT_EQ(jdf.one("//j:Media[@qz:MediaGroup='1']/qz:Setting/@Key"), "_mc1_color");
    // Special pages: the cover as an insert sheet, the exception page in the extension.
    EXPECT_EQ(jdf.one("//j:InsertSheet/@SheetUsage"), "Header");
    // SheetUsage comes from the record type "frontcover", while Kind keeps the name of the key
    // family, so the page can still be told from other kinds of insert.
    EXPECT_EQ(jdf.one("//j:InsertSheet/@qz:Kind"), "coversheet");
    // The Index is the number inside the key family, here the 1 of _exception1_.
    EXPECT_EQ(jdf.one("//qz:SpecialPage[@Kind='exception']/@Index"), "1");
    EXPECT_EQ(jdf.one("//qz:SpecialPage/qz:Setting[@Key='_exception1_psp_exception_pagerange_"
                      "start']/@Value"),
              "5");
    // Every resource is linked once.
    EXPECT_EQ(jdf.all("//j:ResourcePool/*").size(), jdf.all("//j:ResourceLinkPool/*").size());
}

TEST(JobTicket, EveryValueIsInItsHomeOrInTheExtension) {
    const JTIMap ticket = referenceTicket();
    MapTicketInfo info(ticket);
    const Parsed jdf(ticketText(info));
    // settings() collects the private values from the whole ticket, those under media groups and
    // special pages included, so a value counts as kept wherever in the extension it sits.
    const auto settings = jdf.settings();
    // Values with a standard home of their own (mapped above) are not repeated in the extension;
    // values whose JDF form other choices share are also kept there, exactly.
    const std::set<std::string> homed{"copies",     "collate",     "staple",      "punch",
                                      "trimming",   "layouttype",  "outputtray",  "_mc1_name",
                                      "_mc1_width", "_mc1_length", "_mc1_weight", "_mc2_name"};
    // Several choices share one JDF form here: "longedgeleftortop" and "longedgeleftortoporright"
    // are both TwoSidedFlipY, and both half folds are F4-1. The exact choice can be read back only
    // from the extension.
    const std::set<std::string> homedAndPrivate{"duplex", "fold"};
    for (const auto& [key, value] : ticket) {
        const std::string k = toUtf8String(key);
        if (homed.count(k) != 0) {
            EXPECT_EQ(settings.count(k), 0u) << k;
        } else {
            // The count must be an ASSERT, because at() in the next check throws for a missing
            // key.
            ASSERT_EQ(settings.count(k), 1u) << k;
            EXPECT_EQ(settings.at(k), toUtf8String(value)) << k;
        }
    }
    for (const std::string& k : homedAndPrivate) {
        EXPECT_EQ(settings.count(k), 1u) << k;
    }
    // Catches settings that the ticket data never had. The reference ticket has 41 values and 12
    // of them are homed, so exactly 29 must be private.
    EXPECT_EQ(settings.size() + homed.size(), ticket.size());
}

// What the job asks for, choice by choice, and where the JDF says it. "<0>" is "not written".
struct HomeCase {
    // Each case becomes a ticket with this single key and value, so whatever is found in the JDF
    // comes from this choice or is written for any job.
    const wchar_t* key;
    const wchar_t* value;
    std::vector<std::pair<const char*, const char*>> expected; // XPath -> value
    bool alsoPrivate;                                          // kept exactly in the extension
};

// These paths find their element at any depth. They are read with one(), so a second matching
// element would turn the answer into "<2>" and fail the case.
const char* const kSides = "//j:LayoutPreparationParams/@Sides";
const char* const kStitch = "//j:StitchingParams/@StitchType";
const char* const kStitches = "//j:StitchingParams/@NumberOfStitches";
const char* const kStitchEdge = "//j:StitchingParams/@ReferenceEdge";
// Here "<0>" and "0" differ: the first means that no angle is written, as for "topleft", the
// second an angle of zero, as for "topleftvertical".
const char* const kStitchAngle = "//j:StitchingParams/@Angle";
const char* const kHole = "//j:HoleMakingParams/@HoleType";
const char* const kHoleEdge = "//j:HoleMakingParams/@HoleReferenceEdge";
const char* const kFold = "//j:FoldingParams/@FoldCatalog";
const char* const kNumberUp = "//j:LayoutPreparationParams/@NumberUp";
const char* const kScheme = "//j:LayoutPreparationParams/@PageDistributionScheme";
// Without a MediaGroup attribute it is the job's own paper; the media of the numbered _mc groups
// carry one and must not match here.
const char* const kDimension = "//j:Media[not(@qz:MediaGroup)]/@Dimension";
const char* const kMediaType = "//j:Media[not(@qz:MediaGroup)]/@MediaType";

// alsoPrivate is true where the JDF alone cannot give the choice back. "a4" has a size of its own
// and is false; "8.5x13" and "governmentlg" are both "612 936" and true. "16k" gets no size at all
// and is true as well. Sizes are in points, 72 to the inch: 8.5 by 13 inches gives 612 by 936, and
// 210 mm gives 210 / 25.4 * 72 = 595.28.
const std::vector<HomeCase>& homeCases() {
    // Built once on the first call and kept for the whole run, so the returned reference stays
    // valid.
    static const std::vector<HomeCase> cases = {
        // Two-sided printing: long edge flips around Y, short edge around X.
        {L"duplex", L"off", {{kSides, "OneSidedFront"}}, false},
        {L"duplex", L"longedgeleftortop", {{kSides, "TwoSidedFlipY"}}, true},
        {L"duplex", L"longedgeleftortoporright", {{kSides, "TwoSidedFlipY"}}, true},
        {L"duplex", L"backsidelongedgeleftortoporright", {{kSides, "TwoSidedFlipY"}}, true},
        {L"duplex", L"shortedgetoporleft", {{kSides, "TwoSidedFlipX"}}, true},
        {L"duplex", L"shortedgetoporleftorright", {{kSides, "TwoSidedFlipX"}}, true},
        {L"duplex", L"backsideshortedgetoporleftorright", {{kSides, "TwoSidedFlipX"}}, true},
        // Stapling.
        {L"staple", L"off", {{kStitch, "<0>"}}, true},
        {L"staple",
         L"topleft",
         {{kStitch, "Corner"}, {kStitches, "1"}, {kStitchEdge, "Left"}, {kStitchAngle, "<0>"}},
         false},
        {L"staple",
         L"topleftvertical",
         {{kStitch, "Corner"}, {kStitches, "1"}, {kStitchEdge, "Left"}, {kStitchAngle, "0"}},
         false},
        {L"staple",
         L"toplefthorizontal",
         {{kStitch, "Corner"}, {kStitchEdge, "Left"}, {kStitchAngle, "90"}},
         false},
        {L"staple",
         L"topleftslant",
         {{kStitch, "Corner"}, {kStitchEdge, "Left"}, {kStitchAngle, "45"}},
         false},
        {L"staple",
         L"topright",
         {{kStitch, "Corner"}, {kStitches, "1"}, {kStitchEdge, "Right"}, {kStitchAngle, "<0>"}},
         false},
        {L"staple",
         L"toprightvertical",
         {{kStitch, "Corner"}, {kStitchEdge, "Right"}, {kStitchAngle, "0"}},
         false},
        {L"staple",
         L"toprighthorizontal",
         {{kStitch, "Corner"}, {kStitchEdge, "Right"}, {kStitchAngle, "90"}},
         false},
        {L"staple",
         L"toprightslant",
         {{kStitch, "Corner"}, {kStitchEdge, "Right"}, {kStitchAngle, "45"}},
         false},
        {L"staple",
         L"2atleft",
         {{kStitch, "Side"}, {kStitches, "2"}, {kStitchEdge, "Left"}},
         false},
        {L"staple",
         L"2atright",
         {{kStitch, "Side"}, {kStitches, "2"}, {kStitchEdge, "Right"}},
         false},
        {L"staple", L"2attop", {{kStitch, "Side"}, {kStitches, "2"}, {kStitchEdge, "Top"}}, false},
        {L"staple",
         L"2atcenter",
         {{kStitch, "Saddle"}, {kStitches, "2"}, {kStitchEdge, "<0>"}},
         false},
        // Punching.
        {L"punch", L"off", {{kHole, "<0>"}}, true},
        {L"punch", L"2atleft", {{kHole, "R2-generic"}, {kHoleEdge, "Left"}}, false},
        {L"punch", L"2atright", {{kHole, "R2-generic"}, {kHoleEdge, "Right"}}, false},
        {L"punch", L"2attop", {{kHole, "R2-generic"}, {kHoleEdge, "Top"}}, false},
        {L"punch", L"3atleft", {{kHole, "R3-generic"}, {kHoleEdge, "Left"}}, false},
        {L"punch", L"3atright", {{kHole, "R3-generic"}, {kHoleEdge, "Right"}}, false},
        {L"punch", L"3attop", {{kHole, "R3-generic"}, {kHoleEdge, "Top"}}, false},
        {L"punch", L"4atleft", {{kHole, "R4-generic"}, {kHoleEdge, "Left"}}, false},
        {L"punch", L"4atright", {{kHole, "R4-generic"}, {kHoleEdge, "Right"}}, false},
        {L"punch", L"4attop", {{kHole, "R4-generic"}, {kHoleEdge, "Top"}}, false},
        {L"punch", L"multiatleft", {{kHole, "<0>"}}, true},
        {L"punch", L"multiatright", {{kHole, "<0>"}}, true},
        {L"punch", L"multiattop", {{kHole, "<0>"}}, true},
        // Folding.
        {L"fold", L"off", {{kFold, "<0>"}}, true},
        {L"fold", L"insidehalffold", {{kFold, "F4-1"}}, true},
        {L"fold", L"outsidehalffold", {{kFold, "F4-1"}}, true},
        {L"fold", L"leftzfold", {{kFold, "F6-7"}}, true},
        {L"fold", L"rightzfold", {{kFold, "F6-7"}}, true},
        {L"fold", L"bottomzfold", {{kFold, "F6-7"}}, true},
        {L"fold", L"insidezigzagfold", {{kFold, "F6-7"}}, true},
        {L"fold", L"outsidezigzagfold", {{kFold, "F6-7"}}, true},
        {L"fold", L"leftorbottominsidespiralfold", {{kFold, "F6-4"}}, true},
        {L"fold", L"rightortopinsidespiralfold", {{kFold, "F6-4"}}, true},
        {L"fold", L"leftorbottomoutsidespiralfold", {{kFold, "F6-1"}}, true},
        {L"fold", L"rightortopoutsidespiralfold", {{kFold, "F6-1"}}, true},
        {L"fold", L"leftorbottominsidedoublefold", {{kFold, "F8-2"}}, true},
        {L"fold", L"rightortopinsidedoublefold", {{kFold, "F8-2"}}, true},
        {L"fold", L"leftorbottomoutsidedoublefold", {{kFold, "F8-2"}}, true},
        {L"fold", L"rightortopoutsidedoublefold", {{kFold, "F8-2"}}, true},
        {L"fold", L"insidedoublegatefold", {{kFold, "<0>"}}, true},
        {L"fold", L"outsidedoublegatefold", {{kFold, "<0>"}}, true},
        // Layout.
        {L"layout", L"1pagepersheet", {{kNumberUp, "1 1"}}, false},
        {L"layout", L"2pagepersheet", {{kNumberUp, "2 1"}}, false},
        {L"layout", L"4pagepersheet", {{kNumberUp, "2 2"}}, false},
        {L"layout", L"9pagepersheet", {{kNumberUp, "3 3"}}, false},
        {L"layout", L"16pagepersheet", {{kNumberUp, "4 4"}}, false},
        {L"layout", L"custom", {{kNumberUp, "<0>"}}, true},
        {L"layouttype", L"standard", {{kScheme, "Sequential"}}, false},
        {L"layouttype", L"booklet", {{kScheme, "Saddle"}}, false},
        {L"layouttype", L"gangup", {{kScheme, "<0>"}}, true},
        // The job's paper.
        {L"documentsize", L"a4", {{kDimension, "595.28 841.89"}}, false},
        {L"documentsize", L"letter", {{kDimension, "612 792"}}, false},
        {L"documentsize", L"12x18", {{kDimension, "864 1296"}}, false},
        {L"documentsize", L"sra3", {{kDimension, "907.09 1275.59"}}, false},
        {L"documentsize", L"8.5x13", {{kDimension, "612 936"}}, true},
        {L"documentsize", L"governmentlg", {{kDimension, "612 936"}}, true},
        {L"documentsize", L"custompapersize3", {{kDimension, "<0>"}}, true},
        {L"documentsize", L"16k", {{kDimension, "<0>"}}, true},
        {L"standardpages_mediatype", L"plain", {{kMediaType, "Paper"}}, true},
        {L"standardpages_mediatype", L"transparency", {{kMediaType, "Transparency"}}, false},
        {L"standardpages_mediatype", L"labels", {{kMediaType, "SelfAdhesive"}}, false},
        {L"standardpages_mediatype", L"userdefined", {{kMediaType, "<0>"}}, true},
        // Binding: the process runs with its parameter resource.
        {L"finishingtype",
         L"standard",
         {{"//j:AdhesiveBindingParams/@Class", "<0>"}, {"//j:RingBindingParams/@Class", "<0>"}},
         true},
        {L"finishingtype",
         L"perfectbind",
         {{"//j:AdhesiveBindingParams/@Class", "Parameter"},
          {"//j:ResourceLinkPool/j:AdhesiveBindingParamsLink/@Usage", "Input"},
          {"/j:JDF/@Types", "LayoutPreparation DigitalPrinting AdhesiveBinding"}},
         false},
        {L"finishingtype",
         L"ringbind",
         {{"//j:RingBindingParams/@Class", "Parameter"},
          {"/j:JDF/@Types", "LayoutPreparation DigitalPrinting RingBinding"}},
         false},
        // Output, copies and the rest of the job.
        {L"outputtray",
         L"finishershifttray",
         {{"//j:DigitalPrintingParams/@OutputBin", "finishershifttray"}},
         false},
        {L"copies", L"12", {{"//j:ComponentLink[@Usage='Output']/@Amount", "12"}}, false},
        {L"collate", L"false", {{"//j:DigitalPrintingParams/@Collate", "None"}}, false},
        {L"trimming", L"true", {{"//j:TrimmingParams/@TrimmingType", "SystemSpecified"}}, false},
        {L"trimming", L"false", {{"//j:TrimmingParams/@TrimmingType", "<0>"}}, true},
    };
    return cases;
}

TEST(JobTicket, EveryChoiceLandsInItsStandardHome) {
    for (const HomeCase& c : homeCases()) {
        const std::string what = toUtf8String(c.key) + "=" + toUtf8String(c.value);
        // With one entry in the map, every other key is answered as unknown, so each choice must
        // make a valid ticket by itself.
        MapTicketInfo info(JTIMap{{c.key, c.value}});
        const std::string text = ticketText(info);
        EXPECT_EQ(qztest::schemaErrors(text), "") << what;
        const Parsed jdf(text);
        for (const auto& [path, expected] : c.expected) {
            // The label names both the choice and the path, since one case may check several
            // paths.
            EXPECT_EQ(jdf.one(path), expected) << what << " at " << path;
        }
        const auto settings = jdf.settings();
        // Checked in both directions: a shared or unmapped value must be in the extension, and a
        // value fully said by the standard attribute must not be repeated there.
        EXPECT_EQ(settings.count(toUtf8String(c.key)), c.alsoPrivate ? 1u : 0u) << what;
    }
}

// The key table's every mapped choice: its JDF form is written and validates; the value is kept
// in the extension exactly when JDF has no form for it, leaves the process out, or shares the
// form with another choice. The choices JDF has no form for are named here, so that none moves
// to the extension alone unnoticed.
TEST(JobTicket, OnlyWhatJdfCannotExpressStaysPrivateAlone) {
    using quorvane_driver::detail::HomeForm;
    // Gathers the choices found only in the extension, to be compared as a whole after the loop.
    std::set<std::string> privateAlone;
    // The loop runs over the key table itself, so a mapped choice added there is tested without a
    // change here, unless it has no JDF form; then it must also be named in the expected set
    // below.
    for (const auto& row : quorvane_driver::detail::keyTable().rows) {
        for (const auto& home : row.homeValues) {
            // This label is also what goes into privateAlone, so its "key=value" form must match
            // the strings in the expected set.
            const std::string what = toUtf8String(row.ticketKey) + "=" + toUtf8String(home.value);
            MapTicketInfo info(JTIMap{{row.ticketKey, home.value}});
            const std::string text = ticketText(info);
            EXPECT_EQ(qztest::schemaErrors(text), "") << what;
            const Parsed jdf(text);
            const bool kept = jdf.settings().count(toUtf8String(row.ticketKey)) == 1;
            const bool process = row.home == quorvane_driver::detail::HomeKind::Process;
            // For a process the resource depends on the value: "perfectbind" needs
            // AdhesiveBindingParams and "ringbind" RingBindingParams. For the other homes the
            // whole row shares one resource.
            const std::string resource = "//j:" + (process ? home.resource : row.homeResource);
            if (home.form == HomeForm::Standard) {
                // Exactly one resource is expected, so a choice may neither miss its home nor
                // create a second one.
                EXPECT_EQ(jdf.all(resource.c_str()).size(), 1u) << what;
                // One choice may need several attributes, as "2atleft" does for staples with its
                // type, number and edge.
                for (const auto& attribute : home.attributes) {
                    const std::string path = resource + "/@" + attribute.name;
                    EXPECT_EQ(jdf.one(path.c_str()), attribute.text) << what;
                }
                // A standard form is not enough when another choice has the same one:
                // "insidehalffold" is F4-1 and still kept, while punch "2atleft" differs from the
                // others by its edge and is not.
                EXPECT_EQ(kept, home.shared) << what;
            } else {
                // Neither the attribute nor, for a process home, any of its resources.
                const std::string path =
                    process ? "//j:ResourcePool/*[contains(local-name(), 'BindingParams')]"
                            : resource + "/@" + row.homeAttribute;
                EXPECT_EQ(jdf.all(path.c_str()).size(), 0u) << what;
                // With nothing written in the standard part, the extension is the one place left
                // for the value, so dropping it there would lose the choice.
                EXPECT_TRUE(kept) << what;
                // Values that just leave a process out, such as a staple of "off", are private too
                // but are not gaps in JDF, so they are not collected.
                if (home.form == HomeForm::NoForm) {
                    privateAlone.insert(what);
                }
            }
        }
    }
    std::set<std::string> expected{"punch=multiatleft",
                                   "punch=multiatright",
                                   "punch=multiattop",
                                   "fold=insidedoublegatefold",
                                   "fold=outsidedoublegatefold",
                                   "layout=custom",
                                   "layouttype=gangup",
                                   "documentsize=16k",
                                   "documentsize=8k",
                                   "documentsize=custompapersize",
                                   "standardpages_mediatype=clearfile",
                                   "standardpages_mediatype=magnet",
                                   "standardpages_mediatype=userdefined"};
    // The table has ten numbered custom sizes besides the plain "custompapersize" named above,
    // whose dimensions the choice itself does not tell.
    for (int n = 1; n <= 10; ++n) {
        expected.insert("documentsize=custompapersize" + std::to_string(n));
    }
    // Comparing whole sets fails both ways: when a choice loses its standard form and when a
    // listed one gains it.
    EXPECT_EQ(privateAlone, expected);
}

// Keys outside the key table and the numbered families are never asked for, so never written.
TEST(JobTicket, ValuesWithoutAStandardFormStayPrivate) {
    // Here the keys do have standard homes but the values do not fit: "two" is no number for
    // Amount, and "has blanks" cannot be a single OutputBin token.
    MapTicketInfo info(JTIMap{{L"copies", L"two"},
                              {L"punch", L"multiatleft"},
                              {L"outputtray", L"has blanks"},
                              {L"not_a_ticket_key", L"never asked for"}});
    const std::string text = ticketText(info);
    EXPECT_EQ(qztest::schemaErrors(text), "");
    const Parsed jdf(text);
    EXPECT_EQ(jdf.all("//j:ComponentLink/@Amount").size(), 0u);
    // The process must be left out altogether; a HoleMakingParams without a hole type would still
    // ask for holes.
    EXPECT_EQ(jdf.all("//j:HoleMakingParams").size(), 0u);
    // The whole map is compared, so this also shows that not_a_ticket_key did not get in.
    EXPECT_EQ(jdf.settings(),
              (std::map<std::string, std::string>{
                  {"copies", "two"}, {"punch", "multiatleft"}, {"outputtray", "has blanks"}}));
}

TEST(JobTicket, HostileTextsStayValid) {
    // Character 1 and U+FFFF are not allowed in XML 1.0 even when escaped, whereas the angle
    // brackets, ampersand and quotes just need escaping. The exception count of twenty nines is
    // above the largest 64-bit number, about 1.8 * 10^19, so it cannot be turned into an integer,
    // and the ticket must still come out valid.
    MapTicketInfo info(JTIMap{{L"pjp_note1_text", std::wstring(L"a\x01<b>&\"'") + wchar_t(0xFFFF)},
                              {L"pjp_note2_text", std::wstring(20000, L'x')}, // beyond the buffer
                              {L"exception_number", L"99999999999999999999"}});
    // The job name goes into a standard attribute and not into the extension, so the replacement
    // of control characters has to work there too.
    info.jobName = L"title with \x02 control";
    const std::string text = ticketText(info);
    EXPECT_EQ(qztest::schemaErrors(text), "");
    const auto settings = Parsed(text).settings();
    // Each forbidden character becomes U+FFFD, which is EF BF BD in UTF-8; the markup characters
    // come back unchanged after parsing.
    EXPECT_EQ(settings.at("pjp_note1_text"), "a\xEF\xBF\xBD<b>&\"'\xEF\xBF\xBD");
    // copyTicketValue answers 102 when a value does not fit. The full length shows that the value
    // is neither cut nor dropped then; each "x" is one byte in UTF-8, so 20000 characters stay
    // 20000 bytes.
    EXPECT_EQ(settings.at("pjp_note2_text").size(), 20000u);
}

TEST(JobTicket, SameClockAndIdGiveTheSameText) {
    MapTicketInfo first(referenceTicket());
    MapTicketInfo second(referenceTicket());
    // Each call makes its own Job and the two ticket data are separate, so equal texts mean that
    // nothing but the clock, the id and the values gets into a ticket.
    EXPECT_EQ(ticketText(first), ticketText(second));
}

TEST(JobTicket, FailuresLeaveNoText) {
    // One Job serves all the calls, so a failed call must not spoil the next; the last call here
    // has to succeed after ten failures.
    Job job = fixedJob();
    // A non-null marker that is never read through. It makes a reset visible: had out started as
    // null, the null checks below would pass even if the call left it alone.
    char* out = reinterpret_cast<char*>(1);
    EXPECT_EQ(job.createJobTicket(nullptr, nullptr, nullptr, nullptr, false),
              job_ticket_generator::kJobTicketBadArguments);
    EXPECT_EQ(job.createJobTicket(&out, nullptr, nullptr, nullptr, false),
              job_ticket_generator::kJobTicketBadArguments);
    // The bound matches slots 0 to 7 of MapTicketInfo, so each text is missing once while the
    // other seven are present.
    for (int slot = 0; slot < 8; ++slot) {
        MapTicketInfo info(referenceTicket());
        info.nullSlot = slot;
        // Set again for each slot, because the previous round left out null.
        out = reinterpret_cast<char*>(1);
        EXPECT_EQ(job.createJobTicket(&out, &info, nullptr, nullptr, false),
                  job_ticket_generator::kJobTicketMissingText)
            << slot;
        EXPECT_EQ(out, nullptr);
    }
    MapTicketInfo broken(referenceTicket());
    // 7 is none of the answers copyTicketValue gives in the test below, 0, 101 and 102. It must
    // end the ticket with an error and not pass for an unknown key.
    broken.forcedAnswer = 7;
    out = reinterpret_cast<char*>(1);
    EXPECT_EQ(job.createJobTicket(&out, &broken, nullptr, nullptr, false),
              job_ticket_generator::kJobTicketValueError);
    EXPECT_EQ(out, nullptr);
    // A ticket data that knows no key at all still makes a valid, nearly empty ticket.
    MapTicketInfo empty(JTIMap{});
    // An ASSERT, because the next check reads the text through out.
    ASSERT_EQ(job.createJobTicket(&out, &empty, nullptr, nullptr, false), 0);
    EXPECT_EQ(qztest::schemaErrors(out), "");
}

TEST(CopyTicketValue, Contract) {
    const JTIMap map{{L"k", L"abc"}};
    // Filled with "x" so that the terminator must come from the call: "abc" and its null need
    // exactly the four places.
    wchar_t buffer[4] = {L'x', L'x', L'x', L'x'};
    EXPECT_EQ(job_ticket_generator::copyTicketValue(map, L"k", buffer, 4), 0);
    EXPECT_EQ(std::wstring(buffer), L"abc");
    // With three places there is room for the letters but not for the terminator, and that counts
    // as too small: 102, not a shortened text.
    EXPECT_EQ(job_ticket_generator::copyTicketValue(map, L"k", buffer, 3), 102);
    EXPECT_EQ(job_ticket_generator::copyTicketValue(map, L"other", buffer, 4), 101);
    // A null key and, in the next check, a null buffer get the same 101 as an unknown key, so a
    // caller cannot tell these cases apart by the answer.
    EXPECT_EQ(job_ticket_generator::copyTicketValue(map, nullptr, buffer, 4), 101);
    EXPECT_EQ(job_ticket_generator::copyTicketValue(map, L"k", nullptr, 4), 101);
}

} // namespace

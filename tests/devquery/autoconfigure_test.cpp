// Tests of the auto-configuration with a scripted SNMP walker and real device-capability texts:
// the installed-option lines and their order, the generic function slots, the colour profiles,
// special toner, halftones and media catalog stored for the test printer, and the one "ERROR: "
// line of every failure.
#include "devquery/autoconfigure.h"
#include "devquery/devcapmanager.h"
#include "devquery/snmpoids.h"
#include "platform/devtalk/jmf.h"
#include "tests/devquery/fakewalker.h"
#include "tests/devquery/statuslines.h"
#include "tests/rig/testprintercap.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <cups/ppd.h>
#include <gtest/gtest.h>
#include <sstream>

using platform::PropertyList;
using qztest::defaultLines;
using qztest::FakeWalker;
using qztest::storedValue;

namespace {

// Runs the auto-configuration against a scripted SNMP walker, a PPD from the fixtures folder and a
// capability text, and judges it by its result and the status lines it prints. The steps come in a
// fixed order that the tests rely on: installed options, generic function types, then the keywords
// taken from the capabilities. A failure therefore leaves the output of the earlier steps in
// place. Scripts and status text pile up within a test, so a test that runs several cases clears
// them in between.
const std::string kFixtures = QZ_FIXTURES_DIR;
using qz::rig::testPrinterCapText;

// A DeviceCap text holding the given capability elements (prefix "c").
std::string capText(const std::string& inner) {
    // The inner text is inserted as it is, so callers pass finished XML. The prefix c is bound
    // here, and elements made by capability() mean nothing outside this wrapper.
    return std::string("<DeviceCap xmlns='http://www.CIP4.org/JDFSchema_1_1' xmlns:c='") +
           devtalk::kDevCapNamespace + "'>" + inner + "</DeviceCap>";
}

// Values keep the given order. An empty list gives a capability that is present but has no values,
// which is not the same as a missing one.
std::string capability(const std::string& name, const std::vector<std::string>& values) {
    std::string text = "<c:Capability Name='" + name + "'>";
    for (const auto& value : values) {
        text += "<c:Value>" + value + "</c:Value>";
    }
    return text + "</c:Capability>";
}

// A DeviceCap text whose only capability the steps read is a plain colour plane.
std::string minimalCapText() {
    return capText(capability("color-plane-name", {"Cyan"}));
}

// The array form in which list values are stored, for comparison with storedValue.
PropertyList strings(const std::vector<std::string>& values) {
    return PropertyList::Array(values.begin(), values.end());
}

class AutoConfigureTest : public ::testing::Test {
protected:
    // When the PPD cannot be opened the assertion skips the test body, but TearDown still runs;
    // ppdClose accepts the null pointer that is left in ppd_.
    void SetUp() override {
        ppd_ = ppdOpenFile((kFixtures + "/devquery/autoconfigure.ppd").c_str());
        ASSERT_NE(ppd_, nullptr);
        // Shared with each QVAutoConfigure that run() makes, so a test can change the scripts
        // between runs and look at the recorded walks afterwards.
        walker_ = std::make_shared<FakeWalker>();
    }
    void TearDown() override { ppdClose(ppd_); }

    // Appends one value per row under the installed-options OID, numbered from 1 as in an SNMP
    // table. Rows of an earlier call stay, so clear the scripts before reporting a different set.
    void reportInstalled(const std::vector<std::string>& values) {
        auto& script = walker_->scripts[qz::installedOptionsOid()];
        for (std::size_t i = 0; i < values.size(); ++i) {
            script.values.emplace_back(qz::installedOptionsOid() + "." + std::to_string(i + 1),
                                       values[i]);
        }
    }
    // The tail starts with its dot and names the function: ".3" reports the type of function 3.
    void reportFunction(const std::string& oidTail, const std::string& value) {
        walker_->scripts[qz::genericFunctionTypeOid()].values.emplace_back(
            qz::genericFunctionTypeOid() + oidTail, value);
    }

    // Runs autoconfigure on a command file holding the capability text.
    int run(const std::string& text, ppd_file_t* ppd) {
        // The folder has to outlive the configuration, which reads the command file from it.
        qztest::ScratchFolder folder;
        const std::string path = folder.file("command");
        qztest::writeText(path, text);
        cups_file_t* file = cupsFileOpen(path.c_str(), "r");
        // The stream is the fixture's, so the output of successive runs adds up unless a test
        // empties it.
        qz::QVAutoConfigure configure(ppd, walker_, status_);
        // 0 means success and 1 failure; the reason is in the status text.
        const int result = configure.autoconfigure(file);
        cupsFileClose(file);
        return result;
    }
    int run(const std::string& text) { return run(text, ppd_); }

    ppd_file_t* ppd_ = nullptr;
    std::shared_ptr<FakeWalker> walker_;
    std::ostringstream status_;
};

TEST_F(AutoConfigureTest, InstalledOptionsStartFromTheFirstChoiceInKeywordOrder) {
    // The PPD's attribute UnitBQ stands for the choice B=Q.
    reportInstalled({"UnitBQ"});
    EXPECT_EQ(run(minimalCapText()), 0);
    // A returns to its first choice X although its default is Y; B takes the reported Q.
    EXPECT_EQ(defaultLines(status_.str()), (std::vector<std::string>{"A=X", "B=Q"}));
    // The installed options are the first thing asked for, with a timeout of 5 seconds.
    EXPECT_EQ(walker_->walked.front(), qz::installedOptionsOid());
    EXPECT_EQ(walker_->timeouts.front(), 5.0);
}

TEST_F(AutoConfigureTest, ReportedValuesSelectChoicesAndOptionsOutsideTheGroup) {
    reportInstalled({"UnitAY", "NotInThePpd", "UnitCOn", "Extra"});
    // A value under a longer OID still counts (the prefix is compared); one outside does not.
    walker_->scripts[qz::installedOptionsOid()].values.emplace_back(qz::enterpriseOid() + ".9.9",
                                                                    "UnitBQ");
    EXPECT_EQ(run(minimalCapText()), 0);
    // NotInThePpd adds no line and does not fail the run. C lies outside the installable group, so
    // it gets a line only when it is reported, whereas A and B get one in each successful run.
    EXPECT_EQ(defaultLines(status_.str()), (std::vector<std::string>{"A=Y", "B=Q", "C=on"}));
}

TEST_F(AutoConfigureTest, AnAttributeWithoutAChoiceFailsBeforeAnyLine) {
    for (const std::string bad : {"NoChoice", "NoEquals"}) {
        SCOPED_TRACE(bad);
        status_.str("");
        walker_->scripts.clear();
        // The valid UnitAY comes first, yet no A=Y line may appear: all reported values are
        // resolved before the first line is printed.
        reportInstalled({"UnitAY", bad});
        EXPECT_EQ(run(minimalCapText()), 1);
        EXPECT_EQ(status_.str(), "ERROR: The PPD attribute *QZOIDInstallableOptions " + bad +
                                     " names no option and choice\n");
    }
}

// An entry whose option or choice is no keyword would end the "PPD: Default..." line early or
// start another status line; it fails like an entry without a choice (found by fuzzing).
TEST_F(AutoConfigureTest, AnEntryWhoseOptionOrChoiceIsNoKeywordFailsBeforeAnyLine) {
    // Each value has an equal sign and would pass a check that only looks for one. If "A=Y" with a
    // line break went through, the rest would be printed as a status line of its own.
    const std::vector<std::pair<const char*, std::string>> values = {
        {"control characters", "A}\x1b=+U$nitB/\x0c"},
        {"blank in the choice", "A=Y QZPsdDirectory=/tmp"},
        {"line break in the value", "A=Y\nPPD: QZPsdDirectory=/tmp"},
        {"translation in the choice", "A=Y/Yes"},
        {"colon in the option", "A:=Y"},
    };
    const std::string base = qztest::fileText(kFixtures + "/devquery/autoconfigure.ppd");
    for (const auto& [name, value] : values) {
        SCOPED_TRACE(name);
        qztest::ScratchFolder folder;
        // The bad attribute is appended to a copy of the fixture PPD, so its groups and choices
        // stay as the other tests know them.
        qztest::writeText(folder.file("bad.ppd"),
                          base + "*QZOIDInstallableOptions UnitBad: \"" + value + "\"\n");
        ppd_file_t* bad = ppdOpenFile(folder.file("bad.ppd").c_str());
        ASSERT_NE(bad, nullptr);
        status_.str("");
        walker_->scripts.clear();
        reportInstalled({"UnitAY", "UnitBad"});
        EXPECT_EQ(run(minimalCapText(), bad), 1);
        ppdClose(bad);
        EXPECT_EQ(status_.str(), "ERROR: The PPD attribute *QZOIDInstallableOptions UnitBad names "
                                 "no option and choice\n");
    }
}

TEST_F(AutoConfigureTest, WalkFailuresEndTheRun) {
    // The first walk fails, so the error is the whole output: not even the default lines are
    // printed.
    walker_->scripts[qz::installedOptionsOid()].status = CUPS_SC_STATUS_TIMEOUT;
    EXPECT_EQ(run(minimalCapText()), 1);
    EXPECT_EQ(status_.str(), "ERROR: The printer's installed options cannot be read over SNMP "
                             "(status " +
                                 std::to_string(CUPS_SC_STATUS_TIMEOUT) + ")\n");

    // The installed options are printed before the generic-function walk fails.
    status_.str("");
    walker_->scripts.clear();
    walker_->scripts[qz::genericFunctionTypeOid()].status = CUPS_SC_STATUS_IO_ERROR;
    // Torva White would be stored as a special toner if the run went on to the capabilities, so
    // the missing keyword below shows that it stopped.
    EXPECT_EQ(run(capText(capability("color-plane-name", {"Torva White"}))), 1);
    EXPECT_EQ(defaultLines(status_.str()), (std::vector<std::string>{"A=X", "B=P"}));
    EXPECT_FALSE(storedValue(status_.str(), "QZGenericFunctionType"));
    EXPECT_FALSE(storedValue(status_.str(), "QZSpecialTonerName"));
    EXPECT_EQ(qztest::errorLines(status_.str()),
              std::vector<std::string>{"ERROR: The printer's generic function types cannot be read "
                                       "over SNMP (status " +
                                       std::to_string(CUPS_SC_STATUS_IO_ERROR) + ")"});
}

TEST_F(AutoConfigureTest, NoPpdOrNoInstallableGroupFails) {
    EXPECT_EQ(run(minimalCapText(), nullptr), 1);
    EXPECT_EQ(status_.str(), "ERROR: No PPD to configure\n");
    status_.str("");
    // The same PPD without its installable-options group.
    std::string text = qztest::fileText(kFixtures + "/devquery/autoconfigure.ppd");
    const std::size_t open = text.find("*OpenGroup: InstallableOptions");
    const std::size_t close = text.find("*CloseGroup: InstallableOptions");
    ASSERT_NE(close, std::string::npos);
    // The erased length runs from the start of the opening line to the end of the closing keyword,
    // so the group disappears with its options and the rest of the PPD stays valid.
    text.erase(open, close + std::string("*CloseGroup: InstallableOptions").size() - open);
    qztest::ScratchFolder folder;
    qztest::writeText(folder.file("plain.ppd"), text);
    ppd_file_t* plain = ppdOpenFile(folder.file("plain.ppd").c_str());
    ASSERT_NE(plain, nullptr);
    // C is outside the group and would be found, but a PPD without the group is refused all the
    // same.
    reportInstalled({"UnitCOn"});
    EXPECT_EQ(run(minimalCapText(), plain), 1);
    ppdClose(plain);
    EXPECT_EQ(status_.str(), "ERROR: The PPD has no InstallableOptions group\n");
}

TEST_F(AutoConfigureTest, GenericFunctionSlotsTakeOnlyOneByteValuesOfFunctionsOneToNine) {
    reportFunction(".3", "2");
    reportFunction(".4", "22"); // two bytes
    reportFunction(".12", "1"); // two digits
    reportFunction(".0", "1");  // function 0 does not exist
    reportFunction(".5", "3");  // not a type
    reportFunction(".9", "1");
    EXPECT_EQ(run(minimalCapText()), 0);
    // Slot n of the nine stands for function n and starts as "0": ".3" fills the third with "2"
    // and ".9" the last with "1". A refused value leaves its slot at "0" without an error.
    EXPECT_EQ(storedValue(status_.str(), "QZGenericFunctionType"),
              strings({"0", "0", "2", "0", "0", "0", "0", "0", "1"}));
}

TEST_F(AutoConfigureTest, EmptyCapabilityTextStillWritesTheSnmpKeywords) {
    reportInstalled({"UnitBQ"});
    reportFunction(".1", "1");
    // The run fails for lack of capabilities, but what was learned over SNMP has already been
    // written and is kept.
    EXPECT_EQ(run(""), 1);
    EXPECT_EQ(defaultLines(status_.str()), (std::vector<std::string>{"A=X", "B=Q"}));
    EXPECT_EQ(storedValue(status_.str(), "QZGenericFunctionType"),
              strings({"1", "0", "0", "0", "0", "0", "0", "0", "0"}));
    EXPECT_FALSE(storedValue(status_.str(), "QZColorProfile"));
    EXPECT_EQ(qztest::errorLines(status_.str()),
              std::vector<std::string>{"ERROR: The printer gave no device capabilities"});
}

// A scanner's answer in plain JDF: a DeviceCap, but none of this printer's capabilities.
const std::string kScannerCapText =
    "<DeviceCap xmlns='http://www.CIP4.org/JDFSchema_1_1' CombinedMethod='None' "
    "Types='Scanning'><DevCaps Name='ScanParams' Context='Resource'><DevCap>"
    "<IntegerState Name='Resolution' AllowedValueList='300 600'/></DevCap></DevCaps></DeviceCap>";

// The cases separate text that is no XML from well-formed text without a usable capability. The
// last case shows that capabilities with unfamiliar names count as none.
TEST_F(AutoConfigureTest, CapabilitiesThatCannotBeUsedFailWithOneErrorLineAfterTheSnmpKeywords) {
    const struct {
        const char* name;
        std::string text;
        const char* error;
    } cases[] = {
        {"unreadable", "<DeviceCap", "ERROR: The device capabilities cannot be read"},
        {"scanner", kScannerCapText,
         "ERROR: The device capabilities hold none of this printer's capabilities"},
        {"emptyDeviceCap", capText(""),
         "ERROR: The device capabilities hold none of this printer's capabilities"},
        {"onlyOtherCapabilities",
         capText(capability("installed-options", {"finisher-staple"}) +
                 capability("job-color-profile-unknown", {"x"})),
         "ERROR: The device capabilities hold none of this printer's capabilities"},
    };
    // Reported once for all the cases; only the status text is emptied between them.
    reportInstalled({"UnitBQ"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        status_.str("");
        EXPECT_EQ(run(c.text), 1);
        EXPECT_EQ(qztest::errorLines(status_.str()), std::vector<std::string>{c.error});
        EXPECT_EQ(defaultLines(status_.str()), (std::vector<std::string>{"A=X", "B=Q"}));
        EXPECT_TRUE(storedValue(status_.str(), "QZGenericFunctionType"));
        for (const char* key : {"QZColorProfile", "QZSpecialTonerName", "QZHalftone", "QZMedia"}) {
            EXPECT_FALSE(storedValue(status_.str(), key)) << key;
        }
    }
}

TEST_F(AutoConfigureTest, ACapabilityTextOverTheCapIsRefusedBeforeAnything) {
    std::string text = minimalCapText();
    // Filled with blanks to exactly the limit, which is still accepted; blanks after the root
    // element do not change the XML.
    text.resize(qz::kMaxDevCapsBytes, ' ');
    EXPECT_EQ(run(text), 0);
    EXPECT_EQ(storedValue(status_.str(), "QZSpecialTonerName"), strings({"unknown"}));

    status_.str("");
    // Emptied so that the check at the end sees only the second run: one byte over the limit, the
    // text is refused before any SNMP request is sent.
    walker_->walked.clear();
    text += ' ';
    EXPECT_EQ(run(text), 1);
    EXPECT_EQ(status_.str(), "ERROR: The device capabilities are larger than " +
                                 std::to_string(qz::kMaxDevCapsBytes) + " bytes\n");
    EXPECT_TRUE(walker_->walked.empty());
}

TEST_F(AutoConfigureTest, SpecialTonerNamesLastMatchWinsAndUnknownWithoutMatch) {
    struct Case {
        std::vector<std::string> planes;
        // How often the keyword is written: once for each matching plane, each replacing the one
        // before, or once with "unknown" when none matches.
        int stores;
        std::string last;
    };
    // A stored name is the plane name in small letters without blanks: "Torva High Gloss Clear"
    // becomes "torvahighglossclear". The match itself depends on case, so "torva white" is not
    // recognised.
    const std::vector<Case> cases = {
        {{"Cyan", "Torva White", "Torva Other"}, 2, "torvaother"},
        {{"Torva High Gloss Clear"}, 1, "torvahighglossclear"},
        {{"Cyan", "torva white"}, 1, "unknown"},
        {{}, 1, "unknown"},
    };
    for (const Case& c : cases) {
        status_.str("");
        const std::string caps = capText(capability("color-plane-name", c.planes));
        EXPECT_EQ(run(caps), 0);
        EXPECT_EQ(qztest::storeCount(status_.str(), "QZSpecialTonerName"), c.stores);
        EXPECT_EQ(storedValue(status_.str(), "QZSpecialTonerName"), strings({c.last}));
    }
}

TEST_F(AutoConfigureTest, MissingScreeningsOrMediaLeaveThoseKeywordsAlone) {
    // The run still succeeds: capabilities that are not reported are no error, and their keywords
    // get no line, so nothing overwrites what was stored before.
    EXPECT_EQ(run(capText(capability("color-plane-name", {"Cyan"}))), 0);
    EXPECT_FALSE(storedValue(status_.str(), "QZHalftone"));
    EXPECT_FALSE(storedValue(status_.str(), "QZMedia"));
    // The colour profiles are stored even when the printer has none.
    EXPECT_EQ(storedValue(status_.str(), "QZColorProfile"),
              PropertyList(PropertyList::Dictionary{}));
}

TEST_F(AutoConfigureTest, TestPrinterCapabilitiesReachEveryKeyword) {
    EXPECT_EQ(run(testPrinterCapText()), 0);
    const std::string status = status_.str();

    PropertyList::Dictionary profiles;
    profiles.set("job-color-profile-input-cmyk",
                 strings({"Coated FOGRA39", "GRACoL 2006", "ISO Coated v2"}));
    profiles.set("job-color-profile-input-gray", strings({"Gray Gamma 2.2"}));
    profiles.set("job-color-profile-input-rgb", strings({"Adobe RGB (1998)", "sRGB IEC61966-2.1"}));
    profiles.set("job-color-profile-output-back", strings({"Plain Paper Back"}));
    profiles.set("job-color-profile-output-front",
                 strings({"Coated Paper Front", "Plain Paper Front"}));
    const auto storedProfiles = storedValue(status, "QZColorProfile");
    // Checked before the value is dereferenced; without this a missing keyword would crash the
    // program instead of failing the test.
    ASSERT_TRUE(storedProfiles);
    EXPECT_EQ(*storedProfiles, PropertyList(profiles));
    // Asked in the fixed order of the 26 names, not the device's.
    EXPECT_EQ(
        storedProfiles->dictionary()->keys(),
        (std::vector<std::string>{"job-color-profile-input-cmyk", "job-color-profile-input-gray",
                                  "job-color-profile-input-rgb", "job-color-profile-output-back",
                                  "job-color-profile-output-front"}));

    EXPECT_EQ(storedValue(status, "QZSpecialTonerName"), strings({"torvahighglossclear"}));
    // One list per screening capability; the last has no entries but is still stored, so the lists
    // keep their positions.
    EXPECT_EQ(storedValue(status, "QZHalftone"),
              PropertyList(PropertyList::Array{strings({"Dot 190", "Line 150", "Stochastic"}),
                                               strings({"Dot 190", "Dot 300"}), strings({})}));

    const auto media = storedValue(status, "QZMedia");
    ASSERT_TRUE(media && media->array());
    std::vector<std::string> ids;
    for (const PropertyList& entry : *media->array()) {
        ASSERT_TRUE(entry.dictionary());
        // Each entry carries all 22 keys, also those that do not apply to the medium, so a lookup
        // by key always finds one.
        EXPECT_EQ(entry.dictionary()->size(), 22u);
        ids.push_back(*entry.dictionary()->find("media-id")->string());
    }
    // B4-Plain-Bypass names a tray outside the list and is dropped; the rest sorted by id.
    EXPECT_EQ(ids, (std::vector<std::string>{"A3-Coated-170", "A4-Labels-120", "A4-Plain-80",
                                             "A4-Recycled-80", "A4-Tab-5cut-160", "A4-Transparency",
                                             "C5-Envelope-100", "Letter-Letterhead-90",
                                             "SRA3-Magnetic-200"}));
    // The index counts in the sorted order checked above: 2 is A4-Plain-80, 4 is A4-Tab-5cut-160
    // and 8 is SRA3-Magnetic-200. Adding a medium to the fixture shifts these numbers.
    auto entry = [&](std::size_t i, const char* key) {
        return *(*media->array())[i].dictionary()->find(key)->string();
    };
    EXPECT_EQ(entry(3, "media-type-details"), "Recycled");
    EXPECT_EQ(entry(8, "media-type-details"), "Magnetic");
    // Plain paper is stored as "Stationery", while recycled paper, which has the same size and
    // weight in its id, is told apart as "Recycled".
    EXPECT_EQ(entry(2, "media-type-details"), "Stationery");
    // Several trays are joined into one text with commas and no blanks.
    EXPECT_EQ(entry(2, "media-input-tray-name"), "Tray-1,Tray-2");
    EXPECT_EQ(entry(2, "media-weight"), "80");
    EXPECT_EQ(entry(2, "media-y-dimension"), "841.89");
    // Numbers are compared as text, so the form counts: six decimals here, but two in 841.89
    // above.
    EXPECT_EQ(entry(4, "media-x-dimension"), "612.000000");
    EXPECT_EQ(entry(4, "media-set-count"), "5");
    // A medium without tabs has the key with an empty text rather than no key.
    EXPECT_EQ(entry(1, "media-tab-width"), "");
    EXPECT_EQ(entry(5, "media-type-details"), "Transparency");
}

} // namespace

// capsquery under a private cupsd: a queue of the reference PPD whose command jobs run the
// installed capsquery, on a test printer (AppSocket sink and snmpd on its own 127.0.0.N) that
// the socket backend reaches. Presets sent by the Printing Manager back end, special pages and
// the auto-configuration all land where the rest of the system reads them; special pages the
// job side would refuse and capability answers of the wrong device are refused with the reason
// for CUPS.
#include "devquery/mediacatalog.h"
#include "model/ppd/dynamicppdreader.h"
#include "model/ppd/dynamicppdwriter.h"
#include "model/ppd/ppd.h"
#include "model/ppd/specialpagesplist.h"
#include "platform/devtalk/jmf.h"
#include "platform/printing/printingmanager.h"
#include "qz/buildconstants.h"
#include "qz/resourcepaths.h"
#include "tests/devquery/statuslines.h"
#include "tests/rig/cupsdtestsupport.h"
#include "tests/rig/privatecupsd.h"
#include "tests/rig/testppd.h"
#include "tests/rig/testprinter.h"
#include "tests/rig/testprintercap.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <cups/ppd.h>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

#ifndef QZ_CAPSQUERY_PATH
#error "QZ_CAPSQUERY_PATH must name the built capsquery"
#endif

namespace {

using namespace std::chrono_literals;
using platform::PropertyList;
using ::testing::HasSubstr;
namespace fs = std::filesystem;
namespace rig = qz::rig;
using rig::keywordLineSet;
using rig::testPrinterCapText;

// The tests put this before ".StoreUserPresets" and ".StoreSpecialPages"; AutoConfigure is sent
// under its plain name.
const std::string kPrefix = qz::VendorCommandPrefix;

// An open PPD of a text, closed at the end of the scope.
class OpenPpd {
public:
    // The text goes through a file because ppdOpenFile takes a file name. A text it can't parse
    // leaves file_ null, so callers check file() before they use the PPD.
    explicit OpenPpd(const std::string& text) {
        qztest::writeText(folder_.file("queue.ppd"), text);
        file_ = ppdOpenFile(folder_.file("queue.ppd").c_str());
    }
    ~OpenPpd() {
        if (file_ != nullptr) {
            ppdClose(file_);
        }
    }
    // The destructor closes file_, so a copy would close the same ppd_file_t twice.
    OpenPpd(const OpenPpd&) = delete;
    OpenPpd& operator=(const OpenPpd&) = delete;
    // The pointer stays owned by this object and dies with it; it is null when the PPD could not
    // be opened.
    ppd_file_t* file() const { return file_; }
    qz::DynamicPPDReader reader() const {
        return qz::DynamicPPDReader(qz::PPD::ppdWithPPDStruct(file_));
    }
    // A marked choice wins. Opening a PPD marks nothing by itself, so without a mark the answer is
    // the default the PPD text names for the option. An unknown option gives an empty string,
    // which makes a comparison with "on" or "off" fail instead of crashing.
    std::string choice(const char* option) const {
        ppd_choice_t* marked = ppdFindMarkedChoice(file_, option);
        ppd_option_t* found = ppdFindOption(file_, option);
        if (marked != nullptr) {
            return marked->choice;
        }
        return found != nullptr ? found->defchoice : "";
    }

private:
    // Declared before file_ because the constructor body writes into it; it also outlives the
    // ppdClose in the destructor body.
    qztest::ScratchFolder folder_;
    ppd_file_t* file_ = nullptr;
};

// Every test gets its own printer, scheduler and queue, so no stored keyword carries over from one
// test to the next and job ids start again at 1.
class CapsqueryCupsd : public ::testing::Test {
protected:
    void SetUp() override {
        rig::TestPrinterOptions options;
        // StaplerFinisher is expected to turn QZAccFinStpl "on", and PunchUnitEU to set
        // QZPunchUnit to "2and4holestypeeu". NoSuchUnit matches no option the tests look at; the
        // job of a full AutoConfigure must still complete with it in the list.
        options.snmp.installedOptions = {"StaplerFinisher", "PunchUnitEU", "NoSuchUnit"};
        // Each pair is a position and its value. The keyword is expected as a list counted from 1
        // with "0" in the gaps: position 1 holds "1", position 3 holds "2", position 9 holds "1",
        // which makes "1", "0", "2", five more zeros and "1", nine entries.
        options.snmp.genericFunctionTypes = {{1, "1"}, {3, "2"}, {9, "1"}};
        // The printer has to exist first: its address goes into the scheduler's setup and its
        // device URI into the queue.
        printer_ = std::make_unique<rig::TestPrinter>(options);
        cupsd_ = rig::startCapsqueryCupsd(printer_->address(), QZ_CAPSQUERY_PATH);
        // Written before addQueue, which is handed this file as the queue's PPD.
        rig::writeTestPpd(qz::ReferencePpdPath, work_.file("queue.ppd"),
                          rig::capsqueryCommandPpd());
        cupsd_->addQueue(kQueue, printer_->deviceUri(), work_.file("queue.ppd"));
        // Both settings are needed to cover everything: cupsSetServer acts on the calling thread
        // of this process, while the variable reaches child processes and threads that read their
        // CUPS settings later.
        setenv("CUPS_SERVER", cupsd_->server().c_str(), 1);
        cupsSetServer(cupsd_->server().c_str());
    }
    void TearDown() override {
        unsetenv("CUPS_SERVER");
        // Null puts libcups back to its default server, so later tests in this process don't
        // address a scheduler that is gone.
        cupsSetServer(nullptr);
        // The scheduler goes before the printer, so that its queue never points to a printer that
        // has already been taken down.
        cupsd_.reset();
        printer_.reset();
    }

    // Sends a command file as a command job; answers its job id (0 when refused).
    int sendCommand(const std::string& text, const std::string& title = "command") {
        // The counter is raised before use, so the files are command-1, command-2 and so on, and a
        // later command never overwrites the file of an earlier one.
        return rig::submitCommandText(
            *cupsd_, kQueue, work_.file("command-" + std::to_string(++files_)), text, title);
    }
    ipp_jstate_t waitJob(int id) { return cupsd_->waitJob(id, 40s); }
    // Nothing is cached here: each call asks again, which lets a test compare the text from before
    // a job with the text after it.
    std::string queuePpd() const { return cupsd_->queuePpd(kQueue); }

    static constexpr const char* kQueue = "qpc7100";
    std::unique_ptr<rig::TestPrinter> printer_;
    std::unique_ptr<rig::PrivateCupsd> cupsd_;
    rig::TempFolder work_{"qzdevquery-work", 0755};
    int files_ = 0;
};

// Both states count, so the tests don't depend on whether the scheduler ends the failed job or
// stops it and holds the queue.
bool isFailedState(ipp_jstate_t state) {
    return state == IPP_JSTATE_STOPPED || state == IPP_JSTATE_ABORTED;
}

TEST_F(CapsqueryCupsd, StoreUserPresetsFromThePrintingManagerLandsInThePpd) {
    PropertyList::Array presets;
    // Entry 0 is "gray" with 1 copy, entry 11 is "cmyk" with 12 copies. Twelve presets make the
    // value long enough to be split, which the check for the chunk QZColorPresets.2 relies on.
    for (int i = 0; i < 12; ++i) {
        PropertyList::Dictionary values{{"color_mode", i % 2 ? "cmyk" : "gray"},
                                        {"copies", std::to_string(i + 1)}};
        presets.emplace_back(PropertyList::Dictionary{
            {"name", "Preset number " + std::to_string(i)}, {"values", values}});
    }
    const PropertyList value(presets);

    OpenPpd before(queuePpd());
    ASSERT_NE(before.file(), nullptr);
    // The writer works on the PPD as it was before the first job and is used again for the second
    // write, so `before` stays open through the whole test.
    auto writer = qz::DynamicPPDWriter::writerWithPPDFile(before.file());
    auto sender = std::make_shared<platform::CupsCommandSender>();
    auto printer = std::make_shared<platform::PMPrinter>(kQueue, sender);
    ASSERT_TRUE(writer->writePPDForPPDKey("QZColorPresets", value, printer)) << sender->lastError();
    // The write doesn't hand back a job id, so the number is fixed: this is the first job of a new
    // scheduler. A job sent earlier in this test would shift it. The wait comes before the PPD is
    // fetched again, since the filter changes it while the job runs.
    EXPECT_EQ(waitJob(1), IPP_JSTATE_COMPLETED) << cupsd_->errorLog();

    // A parsed PPD doesn't follow later changes of the queue, so the new text has to be fetched
    // and opened afresh.
    OpenPpd after(queuePpd());
    ASSERT_NE(after.file(), nullptr);
    EXPECT_EQ(after.reader().arrayForPPDKey("QZColorPresets"), value);
    // Several chunks, the empty terminator and the count.
    EXPECT_THAT(queuePpd(), HasSubstr("*QZColorPresets.2: "));
    EXPECT_THAT(queuePpd(), HasSubstr("*QZColorPresets.num: "));

    // A shorter value over it reads back as the new value.
    const PropertyList shorter(PropertyList::Array{"only"});
    ASSERT_TRUE(writer->writePPDForPPDKey("QZColorPresets", shorter, "Updating PPD.", printer));
    EXPECT_EQ(waitJob(2), IPP_JSTATE_COMPLETED) << cupsd_->errorLog();
    OpenPpd latest(queuePpd());
    EXPECT_EQ(latest.reader().arrayForPPDKey("QZColorPresets"), shorter);
}

TEST_F(CapsqueryCupsd, StoreUserPresetsWithABadKeyChangesNothing) {
    // The value itself is well formed, so the key is the only thing left to refuse.
    const std::string xml = *platform::propertyListToXML(PropertyList(PropertyList::Array{"x"}));
    const std::string original = queuePpd();
    int job = 0;
    // Badly formed keys, and the keywords the PPD's static configuration and the
    // auto-configuration own, which no command job may rewrite.
    for (const std::string key :
         {"QZ Bad", "QZMedia.0", "ModelName", "QZ\"x", "QZPsdPpdConversionMap", "QZPsdDirectory",
          "QZOIDInstallableOptions", "QZMedia", "QZColorProfile", "QZGenericFunctionType"}) {
        SCOPED_TRACE(key);
        job = sendCommand(kPrefix + ".StoreUserPresets " + key + "\n" + xml, "Update PPD");
        // The scheduler has to accept the job: the refusal under test is the filter's, which shows
        // only in the job's final state.
        ASSERT_GT(job, 0) << cupsd_->lastError();
        EXPECT_TRUE(isFailedState(waitJob(job))) << cupsd_->errorLog();
        // The whole text is compared, so a change to any other keyword would be noticed as well.
        EXPECT_EQ(queuePpd(), original);
        // A stopped job would hold the queue; the next one needs it free.
        cupsd_->runClient({"cupsenable", kQueue});
    }
    // The log spans all jobs of the loop, so this finds the message of at least one of them; the
    // checks for each key are the job state and the PPD text above.
    EXPECT_THAT(cupsd_->errorLog(), HasSubstr("Refusing to store"));
}

TEST_F(CapsqueryCupsd, StoreSpecialPagesWritesTheFileInTheTemporaryFolder) {
    const std::string uuid = "3F2504E0-4F89-11D3-9A0C-0305E82C3301";
    const qz::SpecialPageRecordDictionary record{{qz::kSpecialPageRecordTypeKey, "frontcover"}};
    const int job = sendCommand(*qz::storeSpecialPagesCommandText(uuid, {record}), uuid);
    ASSERT_GT(job, 0) << cupsd_->lastError();
    EXPECT_EQ(waitJob(job), IPP_JSTATE_COMPLETED) << cupsd_->errorLog();
    // The id in the command becomes the file name, with ".plist" added, in the scheduler's
    // temporary folder.
    const std::string stored = cupsd_->tempDir() + "/" + uuid + ".plist";
    // Byte for byte the property list alone: the command lines that came before it in the job must
    // not be in the file.
    EXPECT_EQ(qztest::fileText(stored), *qz::specialPagesPropertyListText({record}));
    const auto content = qz::readSpecialPagesPropertyList(qztest::fileText(stored));
    ASSERT_TRUE(content);
    EXPECT_EQ(content->records, std::vector<qz::SpecialPageRecordDictionary>{record});
}

TEST_F(CapsqueryCupsd, StoreSpecialPagesOverTheLimitOrMalformedFailsAndWritesNothing) {
    const std::string uuid = "9A1B2C3D-4E5F-4061-8273-8495A6B7C8D9";
    // The note alone is as long as the limit, 16777216 characters, so the markup around it always
    // pushes the list over.
    const qz::SpecialPageRecordDictionary big{
        {qz::kSpecialPageRecordTypeKey, "frontcover"},
        {"note", std::string(qz::kMaxSpecialPagesFileSize, 'n')}};
    // The second list is a valid property list whose record has "kind" instead of the record type
    // key, the third is no XML at all; both must end with the same reason.
    const struct {
        const char* name;
        std::string list;
        const char* reason;
    } cases[] = {
        {"overTheLimit", *qz::specialPagesPropertyListText({big}), "larger than 16777216 bytes"},
        {"notSpecialPages",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n"
         "<dict><key>kind</key><string>cover</string></dict>\n</array>\n</plist>",
         "not a special-pages property list"},
        {"notAPropertyList", "garbage <<<", "not a special-pages property list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Put together by hand because storeSpecialPagesCommandText takes records and could not
        // carry the malformed lists.
        const int job = sendCommand(
            "#CUPS-COMMAND\n" + kPrefix + ".StoreSpecialPages\n" + uuid + "\n" + c.list, uuid);
        ASSERT_GT(job, 0) << cupsd_->lastError();
        EXPECT_TRUE(isFailedState(waitJob(job))) << cupsd_->errorLog();
        EXPECT_THAT(cupsd_->jobStatus(job).message, HasSubstr(c.reason));
        // All cases share one id, so a file left by any of them would be found here.
        EXPECT_FALSE(fs::exists(cupsd_->tempDir() + "/" + uuid + ".plist"));
        cupsd_->runClient({"cupsenable", kQueue});
    }
    // The scheduler logs the filter's "ERROR: " lines at its error level.
    EXPECT_NE(cupsd_->errorLog().find("] The special pages are larger than"), std::string::npos);
    // Nothing of the refused bodies is left in the scheduler's temporary folder.
    for (const auto& entry : fs::directory_iterator(cupsd_->tempDir())) {
        // This looks for the id anywhere in the name, so a partly written file with another ending
        // is found too, which the check for ".plist" in the loop would miss.
        EXPECT_EQ(entry.path().string().find(uuid), std::string::npos) << entry.path();
    }
}

TEST_F(CapsqueryCupsd, StoreSpecialPagesWithAPathInTheUuidWritesNothing) {
    // Walks the scheduler's whole folder, not just the temporary one, so a file that landed in a
    // neighbouring folder shows up as a difference.
    const auto plistFiles = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(cupsd_->folder())) {
            if (entry.path().extension() == ".plist") {
                names.insert(entry.path().string());
            }
        }
        return names;
    };
    const auto before = plistFiles();
    // Two ids climb out of the folder, "a/b" names a subfolder, and "abc.def" has no slash at all:
    // a dot is enough to be refused.
    for (const std::string uuid : {"../../evil", "a/b", "..", "abc.def"}) {
        SCOPED_TRACE(uuid);
        const int job = sendCommand(
            "#CUPS-COMMAND\n" + kPrefix + ".StoreSpecialPages\n" + uuid + "\n<plist/>", "uuid");
        ASSERT_GT(job, 0) << cupsd_->lastError();
        EXPECT_TRUE(isFailedState(waitJob(job))) << cupsd_->errorLog();
        cupsd_->runClient({"cupsenable", kQueue});
    }
    EXPECT_EQ(plistFiles(), before);
    // From the temporary folder "../../evil" leads two levels up, hence the two parent_path steps.
    // The place is checked by name because it need not lie inside the folder walked above.
    EXPECT_FALSE(
        fs::exists(fs::path(cupsd_->tempDir()).parent_path().parent_path() / "evil.plist"));
}

TEST_F(CapsqueryCupsd, AutoConfigureWritesSnmpDataAndCapabilities) {
    const std::string original = queuePpd();
    // The capabilities travel in the job itself, right after the command line; the installed
    // options and function types come from the printer over SNMP.
    const int job =
        sendCommand("#CUPS-COMMAND\nAutoConfigure\n" + testPrinterCapText(), "Auto Configure");
    ASSERT_GT(job, 0) << cupsd_->lastError();
    EXPECT_EQ(waitJob(job), IPP_JSTATE_COMPLETED) << cupsd_->errorLog();

    const std::string updated = queuePpd();
    OpenPpd ppd(updated);
    ASSERT_NE(ppd.file(), nullptr);
    // Installed options: the reported units, every other option back to its first choice.
    EXPECT_EQ(ppd.choice("QZAccFinStpl"), "on");
    EXPECT_EQ(ppd.choice("QZPunchUnit"), "2and4holestypeeu");
    EXPECT_EQ(ppd.choice("QZAccBookletFinisher"), "off");
    EXPECT_EQ(ppd.choice("QZAccLctTray"), "off");

    const qz::DynamicPPDReader reader = ppd.reader();
    EXPECT_EQ(reader.arrayForPPDKey("QZGenericFunctionType"),
              PropertyList(PropertyList::Array{"1", "0", "2", "0", "0", "0", "0", "0", "1"}));
    const auto profiles = reader.dictionaryForPPDKey("QZColorProfile");
    ASSERT_TRUE(profiles && profiles->dictionary());
    EXPECT_EQ(profiles->dictionary()->size(), 5u);
    EXPECT_EQ(*profiles->dictionary()->find("job-color-profile-input-rgb"),
              PropertyList(PropertyList::Array{"Adobe RGB (1998)", "sRGB IEC61966-2.1"}));
    EXPECT_EQ(reader.arrayForPPDKey("QZSpecialTonerName"),
              PropertyList(PropertyList::Array{"torvahighglossclear"}));
    const auto halftones = reader.arrayForPPDKey("QZHalftone");
    ASSERT_TRUE(halftones && halftones->array());
    EXPECT_EQ(halftones->array()->size(), 3u);
    const auto media = qz::readMediaCatalog(reader);
    // The catalog keeps the order of the capability text, so the checks can go by index.
    ASSERT_EQ(media.size(), 9u);
    EXPECT_EQ(media.front().mediaId(), "A3-Coated-170");
    // Values are compared as text, so the form counts: here "612.000000" with its zeros, elsewhere
    // "595.276".
    EXPECT_EQ(media[4].value("media-x-dimension"), "612.000000");
    EXPECT_EQ(media[3].value("media-type-details"), "Recycled");

    // What the run changed in the PPD, for the record of this test.
    std::ostringstream changed;
    const auto old = keywordLineSet(original);
    // Only lines that are new or different are listed, cut at the colon to leave the keyword;
    // removed lines are not. Nothing is asserted here, the list only goes to the test report and
    // the output.
    for (const std::string& line : keywordLineSet(updated)) {
        if (!old.count(line)) {
            changed << line.substr(0, line.find(':')) << "\n";
        }
    }
    RecordProperty("changed_keywords", changed.str());
    std::cout << "PPD keywords written by AutoConfigure:\n" << changed.str();
}

TEST_F(CapsqueryCupsd, AutoConfigureWithoutCapabilitiesStillWritesTheSnmpKeywords) {
    const int job = sendCommand("#CUPS-COMMAND\nAutoConfigure\n", "Auto Configure");
    ASSERT_GT(job, 0) << cupsd_->lastError();
    // The missing capabilities fail the job, yet the keywords from SNMP must already be in the PPD
    // and stay there.
    EXPECT_TRUE(isFailedState(waitJob(job))) << cupsd_->errorLog();
    OpenPpd ppd(queuePpd());
    ASSERT_NE(ppd.file(), nullptr);
    EXPECT_EQ(ppd.choice("QZAccFinStpl"), "on");
    EXPECT_EQ(ppd.choice("QZPunchUnit"), "2and4holestypeeu");
    EXPECT_EQ(ppd.reader().arrayForPPDKey("QZGenericFunctionType"),
              PropertyList(PropertyList::Array{"1", "0", "2", "0", "0", "0", "0", "0", "1"}));
    EXPECT_FALSE(ppd.reader().arrayForPPDKey("QZMedia"));
    EXPECT_FALSE(ppd.reader().arrayForPPDKey("QZColorProfile"));
}

// The test printer's capability text with the media-weight of its first media "80.5" (not an
// integer) and that media's height "1e999" (a real beyond range).
std::string capTextWithBadValues() {
    std::string text = testPrinterCapText();
    // Each search starts where the one before ended: media name, then attribute name, then value,
    // so the hits belong to this media. The angle brackets make ">80<" match a whole value and not
    // the end of a longer number. A name that isn't found gives npos, and a search from npos finds
    // nothing either.
    const std::size_t media = text.find("A4-Plain-80");
    const std::size_t weight = text.find(">80<", text.find("\"media-weight\"", media));
    const std::size_t height = text.find(">841.89<", text.find("\"media-y-dimension\"", media));
    if (media == std::string::npos || weight == std::string::npos || height == std::string::npos ||
        height < weight) {
        return "";
    }
    // The later position is replaced first. ">841.89<" has 8 characters and ">1e999<" 7, so the
    // text behind it moves, but the weight in front keeps its position; this is why a height
    // before the weight is turned down above.
    text.replace(height, 8, ">1e999<");
    text.replace(weight, 4, ">80.5<");
    return text;
}

TEST_F(CapsqueryCupsd, AutoConfigureWithOneBadValueDropsOnlyThatValue) {
    const std::string caps = capTextWithBadValues();
    // Empty means the printer's text no longer has the expected values; without this stop the job
    // would run with no capabilities and fail for another reason.
    ASSERT_NE(caps, "");
    const int job = sendCommand("#CUPS-COMMAND\nAutoConfigure\n" + caps, "Auto Configure");
    ASSERT_GT(job, 0) << cupsd_->lastError();
    // Unlike missing capabilities, a single unreadable value must not fail the job.
    EXPECT_EQ(waitJob(job), IPP_JSTATE_COMPLETED) << cupsd_->errorLog();

    OpenPpd ppd(queuePpd());
    ASSERT_NE(ppd.file(), nullptr);
    const qz::DynamicPPDReader reader = ppd.reader();
    // Everything else of the answer reached the PPD.
    const auto profiles = reader.dictionaryForPPDKey("QZColorProfile");
    ASSERT_TRUE(profiles && profiles->dictionary());
    EXPECT_EQ(profiles->dictionary()->size(), 5u);
    EXPECT_EQ(reader.arrayForPPDKey("QZSpecialTonerName"),
              PropertyList(PropertyList::Array{"torvahighglossclear"}));
    const auto halftones = reader.arrayForPPDKey("QZHalftone");
    ASSERT_TRUE(halftones && halftones->array());
    EXPECT_EQ(halftones->array()->size(), 3u);
    // The media keeps its place in the catalog with the two values empty, as unreported values.
    const auto media = qz::readMediaCatalog(reader);
    ASSERT_EQ(media.size(), 9u);
    EXPECT_EQ(media[2].mediaId(), "A4-Plain-80");
    EXPECT_EQ(media[2].value("media-weight"), "");
    EXPECT_EQ(media[2].value("media-y-dimension"), "");
    EXPECT_EQ(media[2].value("media-x-dimension"), "595.276");
    // The next media has the same weight and height as the changed one had, so this shows that the
    // loss stays with one media and doesn't shift its neighbour.
    EXPECT_EQ(media[3].mediaId(), "A4-Recycled-80");
    EXPECT_EQ(media[3].value("media-weight"), "80");
    EXPECT_EQ(media[3].value("media-y-dimension"), "841.89");
}

TEST_F(CapsqueryCupsd, AutoConfigureWithoutAnyKnownCapabilityFailsAfterTheSnmpKeywords) {
    // A well-formed capability answer, but of a device that only scans: it parses and still holds
    // nothing this printer's keywords could be filled from.
    const std::string scanner =
        "<DeviceCap xmlns=\"http://www.CIP4.org/JDFSchema_1_1\" CombinedMethod=\"None\" "
        "Types=\"Scanning\"><DevCaps Name=\"ScanParams\" Context=\"Resource\"><DevCap>"
        "<IntegerState Name=\"Resolution\" AllowedValueList=\"300 600\"/></DevCap></DevCaps>"
        "</DeviceCap>";
    const int job = sendCommand("#CUPS-COMMAND\nAutoConfigure\n" + scanner, "Auto Configure");
    ASSERT_GT(job, 0) << cupsd_->lastError();
    EXPECT_TRUE(isFailedState(waitJob(job))) << cupsd_->errorLog();
    EXPECT_THAT(cupsd_->jobStatus(job).message, HasSubstr("none of this printer's capabilities"));

    OpenPpd ppd(queuePpd());
    ASSERT_NE(ppd.file(), nullptr);
    // What the SNMP walks gave is written before the capabilities are read; nothing after.
    EXPECT_EQ(ppd.choice("QZAccFinStpl"), "on");
    EXPECT_EQ(ppd.reader().arrayForPPDKey("QZGenericFunctionType"),
              PropertyList(PropertyList::Array{"1", "0", "2", "0", "0", "0", "0", "0", "1"}));
    for (const char* key : {"QZColorProfile", "QZSpecialTonerName", "QZHalftone", "QZMedia"}) {
        // Asked both ways because QZColorProfile is read as a dictionary and the others as arrays;
        // the key must be absent in either form.
        EXPECT_FALSE(ppd.reader().arrayForPPDKey(key)) << key;
        EXPECT_FALSE(ppd.reader().dictionaryForPPDKey(key)) << key;
    }
}

} // namespace

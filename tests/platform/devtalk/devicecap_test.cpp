// Tests of the device-capability parser on the test printer's schema-checked fixture and on
// malformed capability texts, and that libxml2's complaints reach the driver log.
#include "base/driverlog.h"
#include "platform/devtalk/devicecap.h"
#include "platform/devtalk/jmf.h"
#include "tests/platform/devtalk/schema.h"
#include "tests/rig/filetext.h"
#include "tests/rig/fixturetext.h"
#include "tests/rig/tempfolder.h"
#include "tests/rig/testprintercap.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace devtalk;

namespace {

using qz::rig::fixtureText;
using qz::rig::testPrinterCapText;

// Each test hands an XML text to DeviceCapFactory::newDeviceCap, which gives null for a text
// refused as a whole, else an object whose capabilities are looked up by name. wrapped() supplies
// the root element with both namespaces, and media() builds on it to place attributes inside a
// job-media capability. names() flattens the values of a non-null capability so that they compare
// with a plain list in order. The log test changes the process environment and the log level,
// which the other tests share, so it puts both back at its end.
std::vector<std::string> names(const CapAttribute* capability) {
    std::vector<std::string> out;
    for (const auto& value : capability->getValues()) {
        out.push_back(value.getName());
    }
    return out;
}

// The inner text is pasted in as it stands, so a caller can break the document on purpose: an
// unclosed Capability makes the closing DeviceCap tag mismatch.
std::string wrapped(const std::string& inner) {
    return std::string("<DeviceCap xmlns='") + kJdfNamespace + "' xmlns:c='" + kDevCapNamespace +
           "'>" + inner + "</DeviceCap>";
}

TEST(DeviceCapFixtureTest, TestPrinterAnswerValidatesAgainstTheSchema) {
    EXPECT_EQ(qztest::schemaErrors(fixtureText("devcaps/testprinter-devcap.xml")), "");
}

TEST(DeviceCapFixtureTest, CapabilitiesOfTheTestPrinter) {
    auto caps = DeviceCapFactory().newDeviceCap(testPrinterCapText());
    ASSERT_NE(caps, nullptr);
    EXPECT_EQ(
        names(caps->get("color-plane-name")),
        (std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black", "Torva High Gloss Clear"}));
    EXPECT_EQ(names(caps->get("job-color-profile-input-cmyk")),
              (std::vector<std::string>{"ISO Coated v2", "GRACoL 2006", "Coated FOGRA39"}));
    // Lookup takes the whole name: the shorter name above is present, yet it does not answer for
    // this longer one.
    EXPECT_EQ(caps->get("job-color-profile-input-cmyk-image"), nullptr);

    const CapAttribute* screenings = caps->get("job-screenings");
    ASSERT_NE(screenings, nullptr);
    // Children may repeat a name, so this call returns all of them in document order, while
    // getChildCapability gives a single one or null.
    const auto types = screenings->getChildCapabilities("screening-object-types");
    ASSERT_EQ(types.size(), 3u);
    EXPECT_EQ(names(types[0]), std::vector<std::string>{"image"});
    ASSERT_NE(types[0]->getChildCapability("screening-family"), nullptr);
    EXPECT_EQ(names(types[1]->getChildCapability("screening-family")),
              (std::vector<std::string>{"Dot 300", "Dot 190"}));
    EXPECT_EQ(types[2]->getChildCapability("screening-family"), nullptr);
    // An unknown child name gives an empty list here, not a null to check for.
    EXPECT_TRUE(screenings->getChildCapabilities("nothing").empty());

    const auto& media = caps->get("job-media")->getMediaEntries();
    ASSERT_EQ(media.size(), 10u);
    const auto* id = media[0].find("media-id");
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->texts, std::vector<std::string>{"A4-Plain-80"});
    // An attribute holds a separate list for each value type; the declared type decides whether
    // texts, integers or reals is filled.
    EXPECT_EQ(media[0].find("media-weight")->integers, std::vector<int>{80});
    EXPECT_DOUBLE_EQ(media[0].find("media-x-dimension")->reals.at(0), 595.276);
    // The empty middle value keeps its place, so the later tray name does not move up.
    EXPECT_EQ(media[8].find("media-input-tray-name")->texts,
              (std::vector<std::string>{"Tray-3", "", "Tray-8"}));
}

TEST(DeviceCapParseTest, TypesAreReadLocaleFreeAndUnknownTypesKeepTheirText) {
    auto caps = DeviceCapFactory().newDeviceCap(
        wrapped("<c:Capability Name='job-media'><c:Media>"
                "<c:Attribute Name='r' Type='D'><c:Value> 1.5e2 </c:Value><c:Value>-0.25</c:Value>"
                "</c:Attribute><c:Attribute Name='i' Type='I'><c:Value>-7</c:Value></c:Attribute>"
                "<c:Attribute Name='k' Type='keyword'><c:Value>abc</c:Value></c:Attribute>"
                "<c:Attribute Name='e' Type='S'/></c:Media></c:Capability>"));
    ASSERT_NE(caps, nullptr);
    const auto& entry = caps->get("job-media")->getMediaEntries().at(0);
    // Blanks around a number are ignored and exponents are read: " 1.5e2 " gives 1.5 times 100,
    // which is 150.
    EXPECT_EQ(entry.find("r")->reals, (std::vector<double>{150.0, -0.25}));
    EXPECT_EQ(entry.find("i")->integers, std::vector<int>{-7});
    EXPECT_EQ(entry.find("k")->texts, std::vector<std::string>{"abc"});
    // An attribute without values is still found, with an empty list; only an attribute that is
    // absent gives null.
    EXPECT_TRUE(entry.find("e")->texts.empty());
    EXPECT_EQ(entry.find("missing"), nullptr);
}

// The name becomes the suffix of the generated test's name, so it must be unique in the list and
// hold only letters, digits and underscores.
struct BadCaps {
    const char* name;
    std::string text;
};

class DeviceCapBadTest : public ::testing::TestWithParam<BadCaps> {};

// libxml2 prints its errors to stderr unless told otherwise, so the captured text must stay empty
// as well as the result being null.
TEST_P(DeviceCapBadTest, MalformedCapabilityTextGivesNull) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(DeviceCapFactory().newDeviceCap(GetParam().text), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

std::string media(const std::string& attribute) {
    return wrapped("<c:Capability Name='job-media'><c:Media>" + attribute +
                   "</c:Media></c:Capability>");
}

// The XML declaration and the doctype would be legal in a full document, but a capability text may
// carry neither. The last two cases are well-formed and fail only for a missing Name or Type,
// which refuses the whole text.
INSTANTIATE_TEST_SUITE_P(
    Texts, DeviceCapBadTest,
    ::testing::Values(
        BadCaps{"empty", ""}, BadCaps{"blank", " \n "}, BadCaps{"notXml", "DeviceCap"},
        BadCaps{"truncated", wrapped("<c:Capability Name='x'>")},
        BadCaps{"otherTopElement", std::string("<Device xmlns='") + kJdfNamespace + "'/>"},
        BadCaps{"strayText", wrapped("") + "junk"},
        BadCaps{"xmlDeclaration", "<?xml version='1.0'?>" + wrapped("")},
        BadCaps{"doctype", "<!DOCTYPE x [<!ENTITY e 'v'>]>" + wrapped("")},
        BadCaps{"capabilityWithoutName",
                wrapped("<c:Capability><c:Value>v</c:Value></c:Capability>")},
        BadCaps{"attributeWithoutType",
                media("<c:Attribute Name='media-id'><c:Value>v</c:Value></c:Attribute>")}),
    [](const auto& info) { return std::string(info.param.name); });

// A media value that does not read as its attribute's type is left out of that attribute; its
// other values, the other attributes and media, and the other capabilities stay.
TEST(DeviceCapParseTest, AValueThatDoesNotReadAsItsTypeIsLeftOutAlone) {
    // 99999999999 is beyond a 32-bit int, whose largest value is 2147483647, and 1e999 is beyond a
    // double. The C library's strtod takes "inf" and "nan", so they need a refusal of their own.
    const struct {
        const char* type;
        const char* bad;
    } cases[] = {
        {"I", "80.5"},  {"I", "80g"},   {"I", "99999999999"}, {"I", ""},
        {"D", "1e999"}, {"D", "595,2"}, {"D", "inf"},         {"D", "nan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.bad);
        // The bad value stands before the 7, so finding the 7 shows that reading went on after the
        // failure.
        const std::string attribute = std::string("<c:Attribute Name='v' Type='") + c.type +
                                      "'><c:Value>" + c.bad + "</c:Value><c:Value>7</c:Value>" +
                                      "</c:Attribute>";
        auto caps = DeviceCapFactory().newDeviceCap(
            wrapped("<c:Capability Name='color-plane-name'><c:Value>Cyan</c:Value></c:Capability>"
                    "<c:Capability Name='job-media'><c:Media>" +
                    attribute +
                    "<c:Attribute Name='media-id' Type='S'><c:Value>A4</c:Value></c:Attribute>"
                    "</c:Media><c:Media><c:Attribute Name='v' Type='I'><c:Value>9</c:Value>"
                    "</c:Attribute></c:Media></c:Capability>"));
        ASSERT_NE(caps, nullptr);
        EXPECT_EQ(names(caps->get("color-plane-name")), std::vector<std::string>{"Cyan"});
        const auto& media = caps->get("job-media")->getMediaEntries();
        ASSERT_EQ(media.size(), 2u);
        const auto* value = media[0].find("v");
        ASSERT_NE(value, nullptr);
        // The conversion to std::string makes this compare the characters; two char pointers would
        // compare addresses.
        if (c.type == std::string("I")) {
            // The list must hold the 7 alone: no zero or clamped number stands in for the value
            // left out.
            EXPECT_EQ(value->integers, std::vector<int>{7});
        } else {
            EXPECT_EQ(value->reals, std::vector<double>{7.0});
        }
        EXPECT_EQ(media[0].find("media-id")->texts, std::vector<std::string>{"A4"});
        EXPECT_EQ(media[1].find("v")->integers, std::vector<int>{9});
    }
}

TEST(DeviceCapLogTest, ParserComplaintsGoToTheDriverLog) {
    const qz::rig::TempFolder folder("qz-devcaplog");
    // The folder variable and the level file must both be in place before loadLogLevel runs. The
    // unnamed stream closes at the end of its statement, so the file is fully written by then.
    setenv(qz::kDriverCachesDirVariable, folder.path().c_str(), 1);
    std::ofstream(folder.file("QuorvaneDrv.ini")) << "level=FULL\n";
    qz::resetLogLevelForTesting();
    qz::loadLogLevel();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(DeviceCapFactory().newDeviceCap(wrapped("<c:Capability Name='x'>")), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    const std::string log = qz::rig::fileText(folder.file("QuorvaneDrv.log"));
    EXPECT_NE(log.find("newDeviceCap: XML error"), std::string::npos) << log;
    // A value left out is logged with its text and attribute.
    EXPECT_NE(
        DeviceCapFactory().newDeviceCap(media(
            "<c:Attribute Name='media-weight' Type='I'><c:Value>80.5</c:Value></c:Attribute>")),
        nullptr);
    // The file is read again because the earlier string is a copy from before the second parse.
    const std::string after = qz::rig::fileText(folder.file("QuorvaneDrv.log"));
    EXPECT_NE(after.find("newDeviceCap: value \"80.5\" of media-weight does not read as its "
                         "type; left out"),
              std::string::npos)
        << after;
    // The checks above are EXPECT ones, which do not leave the function, so a failed check still
    // reaches this clean-up.
    qz::resetLogLevelForTesting();
    unsetenv(qz::kDriverCachesDirVariable);
}

} // namespace

// Tests of the media-entry access: cloning the test printer's media and reading typed values as
// the auto-configuration does, and the handle rules.
#include "platform/devtalk/jmf.h"
#include "platform/tqapi/tqapi.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace devtalk;

namespace {

// The fixture holds a whole JMF message. Its device capability part is written back to text and
// parsed anew, so the result is built from that text and not from jmf, which ends with this
// function.
std::unique_ptr<DeviceCap> testPrinterCaps() {
    std::ifstream in(std::string(QZ_FIXTURES_DIR) + "/devcaps/testprinter-devcap.xml");
    std::stringstream text;
    text << in.rdbuf();
    JmfFactory factory("127.0.0.1");
    auto jmf = factory.newJmf(text.str());
    auto* message = dynamic_cast<JmfMessage*>(jmf->getAttribute(Jmf::MESSAGES)->next());
    auto info = message->getAttribute(JmfResponseDevQueryMsg::DEV_INFOS)->next();
    return DeviceCapFactory().newDeviceCap(
        info->getAttribute(JmfDevInfo::DEVICE_CAP)->next()->toStr());
}

// The value form the auto-configuration builds: texts joined by ",", the first int or double.
std::string valueText(tqapi::TqMedia* media, const char* name) {
    tqapi::TqMediaAttribute* attribute = tqapi::get(media, name);
    if (attribute == nullptr) {
        // Nothing was handed out here, so there is nothing to destroy; the other path must reach
        // destroyAttribute.
        return "<none>";
    }
    std::ostringstream out;
    const std::string type = tqapi::getValueType(attribute);
    bool first = true;
    while (tqapi::hasNextValue(attribute)) {
        // The untyped pointer is read by the type letter: "I" means an int, "D" a double, anything
        // else a C string. A wrong cast would misread the value.
        const void* value = tqapi::nextValue(attribute);
        if (type == "I") {
            out << *static_cast<const int*>(value);
            break;
        }
        if (type == "D") {
            out << *static_cast<const double*>(value);
            break;
        }
        // The flag, not the text so far, decides on the comma, so empty texts keep their place:
        // "Tray-3", "" and "Tray-8" give "Tray-3,,Tray-8".
        out << (first ? "" : ",") << static_cast<const char*>(value);
        first = false;
    }
    // For a list read to its end both sides are true: nextValue answers null once hasNextValue
    // answers 0.
    EXPECT_EQ(tqapi::nextValue(attribute) == nullptr, !tqapi::hasNextValue(attribute));
    tqapi::destroyAttribute(attribute);
    return out.str();
}

TEST(TqapiMediaTest, ClonedMediaGiveTheirTypedValues) {
    auto caps = testPrinterCaps();
    ASSERT_NE(caps, nullptr);
    const auto& entries = caps->get("job-media")->getMediaEntries();
    // The rows index entries up to 8, so fewer than nine would read past the end.
    ASSERT_GE(entries.size(), 9u);
    struct Row {
        std::size_t entry;
        const char* name;
        const char* type;
        std::string text;
    };
    const Row rows[] = {
        {0, "media-id", "S", "A4-Plain-80"},
        {0, "media-input-tray-name", "S", "Tray-1,Tray-2"},
        {0, "media-weight", "I", "80"},
        {0, "media-x-dimension", "D", "595.276"},
        {0, "media-y-dimension", "D", "841.89"},
        {4, "media-set-count", "I", "5"},
        {4, "media-tab-extension", "D", "18"},
        {8, "media-input-tray-name", "S", "Tray-3,,Tray-8"},
        {0, "media-hole-count", "", "<none>"},
    };
    for (const auto& row : rows) {
        // Each row needs a fresh empty handle, because cloneMedia refuses one that already holds
        // media.
        tqapi::MediaHandle handle{};
        ASSERT_EQ(tqapi::cloneMedia(&handle, &entries[row.entry]), 0);
        EXPECT_EQ(valueText(handle.media, row.name), row.text) << row.name;
        // An empty type marks an attribute the entry lacks; get answers null for it, so there is
        // no type to ask for.
        if (*row.type != '\0') {
            auto* attribute = tqapi::get(handle.media, row.name);
            EXPECT_STREQ(tqapi::getValueType(attribute), row.type);
            tqapi::destroyAttribute(attribute);
        }
        tqapi::destroy(handle.media);
    }
}

TEST(TqapiMediaTest, CloneIsIndependentOfTheCapabilities) {
    tqapi::MediaHandle handle{};
    {
        // The capabilities end with this block, before the clone is read. A clone that only
        // pointed into them would be left dangling.
        auto caps = testPrinterCaps();
        ASSERT_EQ(tqapi::cloneMedia(&handle, &caps->get("job-media")->getMediaEntries()[1]), 0);
    }
    EXPECT_EQ(valueText(handle.media, "media-recycled-percentage"), "100");
    tqapi::destroy(handle.media);
}

TEST(TqapiMediaTest, HandleRulesAndNullArguments) {
    MediaEntry entry({{"media-id", "S", {"x"}, {}, {}}, {"e", "S", {}, {}, {}}});
    EXPECT_EQ(tqapi::cloneMedia(nullptr, &entry), -1);
    tqapi::MediaHandle handle{};
    EXPECT_EQ(tqapi::cloneMedia(&handle, nullptr), -1);
    // The same handle is used after the refused call, so a failed clone must leave it empty.
    ASSERT_EQ(tqapi::cloneMedia(&handle, &entry), 0);
    // A handle still in use is not overwritten (its media would leak).
    tqapi::TqMedia* kept = handle.media;
    EXPECT_EQ(tqapi::cloneMedia(&handle, &entry), -1);
    EXPECT_EQ(handle.media, kept);
    EXPECT_EQ(tqapi::get(handle.media, nullptr), nullptr);
    EXPECT_EQ(tqapi::get(nullptr, "media-id"), nullptr);
    // An attribute with no values is still found, unlike an unknown name: get answers non-null and
    // the iteration ends at once.
    auto* empty = tqapi::get(handle.media, "e");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(tqapi::hasNextValue(empty), 0);
    EXPECT_EQ(tqapi::nextValue(empty), nullptr);
    tqapi::destroyAttribute(empty);
    EXPECT_EQ(tqapi::hasNextValue(nullptr), 0);
    EXPECT_STREQ(tqapi::getValueType(nullptr), "");
    EXPECT_EQ(tqapi::nextValue(nullptr), nullptr);
    tqapi::destroyAttribute(nullptr);
    tqapi::destroy(handle.media);
    tqapi::destroy(nullptr);
}

} // namespace

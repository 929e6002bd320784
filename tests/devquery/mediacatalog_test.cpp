// Tests of the media catalog entries: value forms, media-type patterns, the tab-stock width,
// the validity test and order when building them, and the checked reading back from a PPD.
#include "devquery/mediacatalog.h"
#include "model/ppd/dynamicppdreader.h"
#include "model/ppd/ppd.h"
#include "model/ppd/qvppdupdater.h"
#include "tests/devquery/statuslines.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <cups/ppd.h>
#include <gtest/gtest.h>
#include <sstream>

using platform::PropertyList;

namespace {

// One media element from (name, type, values) attributes.
struct Attr {
    std::string name;
    // Selects how the catalog turns the values into text: these tests use "S", "I" and "D", plus
    // "X" as a type that yields an empty string.
    std::string type;
    // May be empty, which writes an attribute element without any value element.
    std::vector<std::string> values;
};

// Names, types and values go into the markup unescaped, so a test must not pass characters such as
// "&", "<" or a single quote in a name or type.
std::string mediaXml(const std::vector<Attr>& attributes) {
    std::string text = "<c:Media>";
    for (const Attr& a : attributes) {
        text += "<c:Attribute Name='" + a.name + "' Type='" + a.type + "'>";
        for (const auto& v : a.values) {
            text += "<c:Value>" + v + "</c:Value>";
        }
        text += "</c:Attribute>";
    }
    return text + "</c:Media>";
}

// The catalog built from media elements.
PropertyList::Array catalogOf(const std::vector<std::vector<Attr>>& media) {
    std::string inner = "<c:Capability Name='job-media'>";
    for (const auto& m : media) {
        inner += mediaXml(m);
    }
    inner += "</c:Capability>";
    // The "c" prefix used by mediaXml is bound here to the device capability namespace, so the
    // fragments are only well-formed inside this root element.
    auto caps = devtalk::DeviceCapFactory().newDeviceCap(
        std::string("<DeviceCap xmlns='http://www.CIP4.org/JDFSchema_1_1' xmlns:c='") +
        devtalk::kDevCapNamespace + "'>" + inner + "</DeviceCap>");
    // A fatal ASSERT cannot be used in a function that returns a value, so the failure is recorded
    // here and the next line avoids the null pointer by returning an empty array.
    EXPECT_NE(caps, nullptr);
    return caps ? qz::mediaCatalog(*caps->get("job-media")) : PropertyList::Array{};
}

// The single entry built from one media.
PropertyList::Dictionary entryOf(const std::vector<Attr>& attributes) {
    // The id "M" is put in front because an entry with an empty media id is left out of the
    // catalog. Callers therefore list only the attributes they test, and must not add a media-id
    // of their own.
    std::vector<Attr> withId = attributes;
    withId.insert(withId.begin(), {"media-id", "S", {"M"}});
    const auto catalog = catalogOf({withId});
    EXPECT_EQ(catalog.size(), 1u);
    return catalog.empty() ? PropertyList::Dictionary{} : *catalog.front().dictionary();
}

// Returns "<missing>" for an absent key or a value that is not a string, so that a test can tell
// both from a key stored with an empty string.
std::string value(const PropertyList::Dictionary& entry, const char* key) {
    const PropertyList* item = entry.find(key);
    return item != nullptr && item->string() != nullptr ? *item->string() : "<missing>";
}

TEST(MediaCatalogBuildTest, EveryEntryHasTheTwentyTwoStringKeys) {
    const auto entry = entryOf({});
    EXPECT_EQ(entry.size(), 22u);
    // Even with no attributes but the id, every key must be present, holding an empty string.
    // Wrapping "media-id" in std::string makes the comparison one of text rather than of pointers.
    for (const char* key : qz::kMediaCatalogKeys) {
        EXPECT_EQ(value(entry, key), key == std::string("media-id") ? "M" : "") << key;
    }
}

TEST(MediaCatalogBuildTest, ValueForms) {
    // Strings are joined with commas and keep their empty members, while of several integers only
    // the first is used, so "80", "90" gives "80". An unknown type and an attribute without values
    // both give an empty string.
    const auto entry = entryOf({{"media-color", "S", {"white", "", "blue"}},
                                {"media-weight", "I", {"80", "90"}},
                                {"media-x-dimension", "D", {"841.89"}},
                                {"media-y-dimension", "D", {"612"}},
                                {"media-hole-count", "D", {"1234567"}},
                                {"media-units", "X", {"points"}},
                                {"media-feed-edge", "S", {}}});
    EXPECT_EQ(value(entry, "media-color"), "white,,blue");
    EXPECT_EQ(value(entry, "media-weight"), "80");
    EXPECT_EQ(value(entry, "media-x-dimension"), "841.89");
    EXPECT_EQ(value(entry, "media-y-dimension"), "612");
    // Doubles are written with six significant digits: 841.89 needs five and stays as it is, but
    // 1234567 needs seven and becomes 1.23457e+06.
    EXPECT_EQ(value(entry, "media-hole-count"), "1.23457e+06");
    EXPECT_EQ(value(entry, "media-units"), "");
    EXPECT_EQ(value(entry, "media-feed-edge"), "");
}

TEST(MediaCatalogBuildTest, MediaTypePatterns) {
    struct Case {
        std::vector<Attr> attributes;
        std::string type;
    };
    // Several cases match more than one pattern and so fix the precedence. Opacity 3 with recycled
    // 100 and preprinted 1 gives "Translucent", yet the same opacity with front coatings 2 and
    // detail 2 gives "MetallicPearl". The last case shows that matching is case-sensitive:
    // lower-case "stationery" is passed through even though it is preprinted.
    const std::vector<Case> cases = {
        {{{"media-type-details", "S", {"Stationery"}}}, "Stationery"},
        {{{"media-type-details", "S", {"Stationery"}}, {"media-recycled-percentage", "S", {"100"}}},
         "Recycled"},
        {{{"media-type-details", "S", {"Stationery"}},
          {"media-front-coatings", "S", {"2"}},
          {"media-front-coating-detail", "S", {"1"}}},
         "Magnetic"},
        {{{"media-type-details", "S", {"Stationery"}},
          {"media-front-coatings", "S", {"2"}},
          {"media-front-coating-detail", "S", {"2"}},
          {"media-opacity", "S", {"3"}}},
         "MetallicPearl"},
        {{{"media-type-details", "S", {"Stationery"}},
          {"media-opacity", "S", {"3"}},
          {"media-recycled-percentage", "S", {"100"}},
          {"media-preprinted", "S", {"1"}}},
         "Translucent"},
        {{{"media-type-details", "S", {"Stationery"}}, {"media-preprinted", "S", {"1"}}},
         "PrePrinted"},
        {{{"media-type-details", "S", {"velocarta:NoCarbonRequired"}}}, "NoCarbonRequired"},
        {{{"media-type-details", "S", {"velocarta:PlasticFolder"}}}, "PlasticFolder"},
        {{{"media-type-details", "S", {"velocarta:Artificial"}}}, "Artificial"},
        {{{"media-type-details", "S", {"Transparency"}}, {"media-opacity", "S", {"2"}}},
         "Transparency"},
        {{{"media-type-details", "S", {"Transparency"}}}, "Transparency"},
        {{{"media-type-details", "S", {"Cardboard"}}}, "Cardboard"},
        {{{"media-type-details", "S", {"stationery"}}, {"media-preprinted", "S", {"1"}}},
         "stationery"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(value(entryOf(c.attributes), "media-type-details"), c.type);
    }
}

TEST(MediaCatalogBuildTest, TabStockWidthAndTabKeys) {
    const std::vector<Attr> tabs = {{"media-set-count", "I", {"5"}},
                                    {"media-tab-shift", "D", {"1.5"}},
                                    {"media-tab-width", "D", {"158"}},
                                    {"media-tab-offset", "D", {"62"}}};
    // Works on a copy of the shared tab attributes, so each call starts from the same tab stock,
    // 648 wide, and differs only in what is passed as extra.
    auto tabStock = [&](std::vector<Attr> extra) {
        std::vector<Attr> attributes = tabs;
        attributes.push_back({"media-type-details", "S", {"TabStock"}});
        attributes.push_back({"media-x-dimension", "D", {"648"}});
        attributes.insert(attributes.end(), extra.begin(), extra.end());
        return entryOf(attributes);
    };
    // The stated width of 648 is replaced: the results equal 612 plus the tab extension, so 0
    // gives 612 and 18 gives 630. The replaced width has six decimals, unlike the "648" of an
    // untouched one below.
    EXPECT_EQ(value(tabStock({{"media-tab-extension", "D", {"0"}}}), "media-x-dimension"),
              "612.000000");
    // A missing extension counts as 0.
    EXPECT_EQ(value(tabStock({}), "media-x-dimension"), "612.000000");
    const auto extended = tabStock({{"media-tab-extension", "D", {"18"}}});
    EXPECT_EQ(value(extended, "media-x-dimension"), "630.000000");
    EXPECT_EQ(value(extended, "media-set-count"), "5");
    EXPECT_EQ(value(extended, "media-tab-extension"), "18");
    EXPECT_EQ(value(extended, "media-tab-width"), "158");

    // The same tab attributes on a type other than TabStock: the five tab keys stay present but
    // are blanked, and the width is left alone.
    std::vector<Attr> plain = tabs;
    plain.push_back({"media-type-details", "S", {"Stationery"}});
    plain.push_back({"media-tab-extension", "D", {"18"}});
    plain.push_back({"media-x-dimension", "D", {"648"}});
    const auto stationery = entryOf(plain);
    for (const char* key : {"media-set-count", "media-tab-shift", "media-tab-width",
                            "media-tab-extension", "media-tab-offset"}) {
        EXPECT_EQ(value(stationery, key), "") << key;
    }
    EXPECT_EQ(value(stationery, "media-x-dimension"), "648");
}

TEST(MediaCatalogBuildTest, ValidityAndOrder) {
    auto media = [](const std::string& id, std::vector<std::string> trays) {
        std::vector<Attr> attributes = {{"media-id", "S", {id}}};
        // No trays means that the attribute is left out altogether, which is a different input
        // from a tray list holding an empty string.
        if (!trays.empty()) {
            attributes.push_back({"media-input-tray-name", "S", trays});
        }
        return attributes;
    };
    // One unaccepted tray drops the whole entry: "zeta" goes because of Tray-9 although Tray-2 is
    // fine, and "gamma" because tray names are case-sensitive. An empty tray name ("beta"), a
    // prefixed one ("Alpha") and no tray attribute ("alpha") are all accepted. The medium with an
    // empty id is dropped despite its valid tray.
    const auto catalog =
        catalogOf({media("zeta", {"Tray-2", "Tray-9"}), media("beta", {"Tray-2", "", "Tray-3"}),
                   media("", {"Tray-1"}), media("Alpha", {"velocarta:Tray-A"}), media("alpha", {}),
                   media("gamma", {"tray-1"})});
    std::vector<std::string> ids;
    for (const auto& entry : catalog) {
        ids.push_back(value(*entry.dictionary(), "media-id"));
    }
    // The survivors were given as beta, Alpha, alpha, so this also checks the sorting by id.
    EXPECT_EQ(ids, (std::vector<std::string>{"Alpha", "alpha", "beta"}));
    EXPECT_TRUE(catalogOf({}).empty());
    EXPECT_EQ(qz::validInputTrays().size(), 9u);
}

TEST(MediaCatalogBuildTest, EntriesTheReadersWouldRefuseAreNotStored) {
    // Tests both sides of the limit: a value of exactly the maximum length is kept, and one more
    // character drops the entire entry instead of shortening the value.
    const std::string longest(qz::kMaxMediaValueLength, 'c');
    const auto catalog =
        catalogOf({{{"media-id", "S", {"fits"}}, {"media-color", "S", {longest}}},
                   {{"media-id", "S", {"toolong"}}, {"media-color", "S", {longest + "c"}}}});
    ASSERT_EQ(catalog.size(), 1u);
    EXPECT_EQ(value(*catalog.front().dictionary(), "media-id"), "fits");
}

// A PPD text with the stored catalog, as the scheduler leaves it after the status lines.
std::string ppdWithCatalog(const PropertyList& catalog) {
    // The updater writes its status lines into this stream, and appliedPpd then merges them into a
    // minimal PPD, so the reading tests go through the same text form as a real queue.
    std::ostringstream status;
    EXPECT_TRUE(
        qz::QVPPDUpdater(status).updatePPDWithNameAndValue(qz::kMediaCatalogPPDKey, catalog));
    return qztest::appliedPpd("*PPD-Adobe: \"4.3\"\n*ModelName: \"Catalog\"\n", status.str());
}

std::vector<qz::MediaCatalogEntry> readBack(const PropertyList& catalog) {
    qztest::ScratchFolder folder;
    qztest::writeText(folder.file("q.ppd"), ppdWithCatalog(catalog));
    ppd_file_t* file = ppdOpenFile(folder.file("q.ppd").c_str());
    EXPECT_NE(file, nullptr);
    if (file == nullptr) {
        return {};
    }
    // The entries must be read before ppdClose frees the structure that the reader works on. They
    // are returned and used after it, so they may not refer to memory of the PPD file.
    auto entries = qz::readMediaCatalog(qz::DynamicPPDReader(qz::PPD::ppdWithPPDStruct(file)));
    ppdClose(file);
    return entries;
}

TEST(MediaCatalogReadTest, BuiltCatalogReadsBackUnchanged) {
    // A4 is given before A3, so the expected order below is that of the built catalog, not of the
    // input.
    const auto built = catalogOf({{{"media-id", "S", {"A4"}},
                                   {"media-weight", "I", {"80"}},
                                   {"media-input-tray-name", "S", {"Tray-1", "Tray-2"}}},
                                  {{"media-id", "S", {"A3"}}}});
    const auto entries = readBack(built);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].mediaId(), "A3");
    EXPECT_EQ(entries[1].mediaId(), "A4");
    EXPECT_EQ(entries[1].value("media-weight"), "80");
    // The tray list comes back as the one comma-joined string that was stored; it is not split
    // again.
    EXPECT_EQ(entries[1].value("media-input-tray-name"), "Tray-1,Tray-2");
    // An unknown key reads as an empty string, not as an error.
    EXPECT_EQ(entries[1].value("no-such-key"), "");
}

TEST(MediaCatalogReadTest, BadShapesAreDropped) {
    // Two keys are enough for the reader; it does not insist on the full set that the builder
    // writes.
    PropertyList::Dictionary good{{"media-id", "ok"}, {"media-weight", "80"}};
    // The number 80 instead of the text "80" is enough to have the whole entry refused.
    PropertyList::Dictionary numberValue{{"media-id", "n"}, {"media-weight", 80}};
    PropertyList::Dictionary tooLong{
        {"media-id", "l"}, {"media-color", std::string(qz::kMaxMediaValueLength + 1, 'x')}};
    PropertyList::Dictionary noId{{"media-weight", "80"}};
    PropertyList::Dictionary emptyId{{"media-id", ""}};
    PropertyList::Dictionary idNotText{{"media-id", PropertyList::Array{"x"}}};
    // The good entry stands at both ends, which shows that a bad element does not stop the reading
    // and that entries with the same id are not merged.
    const PropertyList stored(PropertyList::Array{good, numberValue, tooLong, noId, emptyId,
                                                  idNotText, "a string", good});
    const auto entries = readBack(stored);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].mediaId(), "ok");
    EXPECT_EQ(entries[1].value("media-weight"), "80");
}

TEST(MediaCatalogReadTest, NotAnArrayOrAbsentGivesAnEmptyCatalog) {
    // A dictionary stored under the catalog's key, even one that would be a valid entry, is not
    // taken as a catalog of one.
    EXPECT_TRUE(readBack(PropertyList(PropertyList::Dictionary{{"media-id", "x"}})).empty());
    qztest::ScratchFolder folder;
    // The absent key needs a PPD written by hand, since readBack stores a value in each PPD it
    // makes.
    qztest::writeText(folder.file("q.ppd"), "*PPD-Adobe: \"4.3\"\n*ModelName: \"None\"\n");
    ppd_file_t* file = ppdOpenFile(folder.file("q.ppd").c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(
        qz::readMediaCatalog(qz::DynamicPPDReader(qz::PPD::ppdWithPPDStruct(file))).empty());
    ppdClose(file);
}

} // namespace

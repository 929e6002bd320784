// Tests of the property-list value and its XML, binary and JSON forms, against the real
// libplist: exact round trips, refusal of bad or hostile input, JSON resource reading.
#include "platform/foundation/plist.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <plist/plist.h>
#include <sstream>

using platform::PropertyList;
using Dict = platform::PropertyList::Dictionary;
using Array = platform::PropertyList::Array;

namespace platform {
// Lets GoogleTest print a value in failure messages.
void PrintTo(const PropertyList& value, std::ostream* out) {
    *out << propertyListToXML(value).value_or("<not writable>");
}
} // namespace platform

namespace {

// Reads in binary mode because the text is later compared byte for byte. A file that cannot be
// opened gives an empty text, which is why callers assert that it is not empty first.
std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(QZ_FIXTURES_DIR) + "/plist/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

PropertyList::Date dateAt(std::int64_t secondsSince1970) {
    return PropertyList::Date(std::chrono::seconds(secondsSince1970));
}

// Repeats open, then inner, then close: two levels of "[" and "]" around "x" give "[[x]]". Used to
// build documents exactly at the depth limit or beyond it.
std::string nested(int levels, const char* open, const char* close, const char* inner) {
    std::string text;
    for (int i = 0; i < levels; ++i) {
        text += open;
    }
    text += inner;
    for (int i = 0; i < levels; ++i) {
        text += close;
    }
    return text;
}

// Wraps a body in the XML header and the plist element, so a case needs to spell out only its
// value.
std::string xmlDocument(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body +
           "</plist>\n";
}

TEST(PropertyListXML, FixtureReadsWithEveryTypeAndWritesBackByteForByte) {
    const std::string text = readFixture("sample.plist");
    ASSERT_FALSE(text.empty());
    std::optional<PropertyList> value = platform::propertyListFromXML(text);
    ASSERT_TRUE(value);
    const Dict* dict = value->dictionary();
    ASSERT_NE(dict, nullptr);
    // Keys come back in the order of the file and not sorted, which writing the same bytes again
    // depends on.
    EXPECT_EQ(dict->keys(),
              (std::vector<std::string>{"zeta", "count", "ratio", "enabled", "disabled", "when",
                                        "blob", "names", "nested"}));
    EXPECT_EQ(*dict->find("zeta")->string(), "last key first");
    EXPECT_EQ(dict->find("count")->integer(), -42);
    EXPECT_EQ(dict->find("ratio")->real(), 0.1);
    EXPECT_EQ(dict->find("enabled")->boolean(), true);
    EXPECT_EQ(dict->find("disabled")->boolean(), false);
    // The seconds stand for 2020-02-29 12:34:56 UTC, so the date also covers a leap day.
    EXPECT_EQ(*dict->find("when")->date(), dateAt(1582979696));
    EXPECT_EQ(*dict->find("blob")->data(), (PropertyList::Data{0x00, 0x01, 0x02, 0xff}));
    const Array* names = dict->find("names")->array();
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(names->size(), 3u);
    EXPECT_EQ(*(*names)[0].string(), "a<b&c");
    // The literal is split because "e" is a hexadecimal digit: written in one piece, the escape
    // \x9f would swallow it.
    EXPECT_EQ(*(*names)[1].string(), "Gr\xc3\xb6\xc3\x9f"
                                     "e");
    EXPECT_EQ(*(*names)[2].string(), "");
    const Dict* inner = dict->find("nested")->dictionary();
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(inner->find("empty-array")->array()->empty());
    EXPECT_TRUE(inner->find("empty-dict")->dictionary()->empty());

    // The strictest check of the test: key order, number texts, escapes and white space must all
    // come out as they were read.
    EXPECT_EQ(platform::propertyListToXML(*value), text);
}

TEST(PropertyListXML, ValuesSurviveTheRoundTrip) {
    // The values sit at the edges of each type: empty texts and containers, markup characters,
    // UTF-8 of three and four bytes, both ends of the 64-bit range, a very small real and an empty
    // key. The last date is 2060, still within the range that can be written.
    const PropertyList cases[] = {
        PropertyList("plain"),
        PropertyList(""),
        PropertyList("<tag attr=\"x\"> & 'quotes' ]]>"),
        PropertyList("\xe6\x97\xa5\xe6\x9c\xac / emoji \xf0\x9f\x96\xa8"),
        PropertyList(0),
        PropertyList(-1),
        PropertyList(std::numeric_limits<std::int64_t>::min()),
        PropertyList(std::numeric_limits<std::int64_t>::max()),
        PropertyList(0.0),
        PropertyList(-2.5),
        PropertyList(1e-300),
        PropertyList(123456789.123456789),
        PropertyList(true),
        PropertyList(false),
        PropertyList(dateAt(0)),
        PropertyList(dateAt(978307200)),
        PropertyList(dateAt(2840140800)),
        PropertyList(PropertyList::Data{}),
        PropertyList(PropertyList::Data(1000, 0xa5)),
        PropertyList(Array{}),
        PropertyList(Dict{}),
        PropertyList(Array{PropertyList(Array{PropertyList(Dict{{"k", PropertyList(1)}})})}),
        PropertyList(Dict{{"media-id", PropertyList("m1")},
                          {"sizes", PropertyList(Array{PropertyList(1), PropertyList(2.5)})},
                          {"", PropertyList("empty key")}}),
    };
    for (const PropertyList& original : cases) {
        std::optional<std::string> xml = platform::propertyListToXML(original);
        ASSERT_TRUE(xml);
        std::optional<PropertyList> back = platform::propertyListFromXML(*xml);
        ASSERT_TRUE(back) << *xml;
        EXPECT_EQ(*back, original) << *xml;
        // States the type apart from the value, so that 0.0 cannot come back as the integer 0, or
        // true as 1.
        EXPECT_EQ(back->type(), original.type());
    }
}

TEST(PropertyListXML, DatesKeepWholeSecondsOnly) {
    // Pairs of microseconds put in and whole seconds expected back. The fraction is rounded down
    // and not towards zero: -750000 is -0.75 seconds and gives -1. One microsecond before the
    // start of 2001 gives the second before it, so rounding must not depend on which side of 2001
    // a date lies.
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {1250000, 1},
        {1999999, 1},
        {-750000, -1},
        {978307200LL * 1000000 + 500000, 978307200},
        {978307200LL * 1000000 - 1, 978307199},
    };
    for (const auto& [micros, seconds] : cases) {
        const PropertyList value{PropertyList::Date(std::chrono::microseconds(micros))};
        std::optional<PropertyList> back =
            platform::propertyListFromXML(*platform::propertyListToXML(value));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back->date(), dateAt(seconds)) << micros;
    }
}

TEST(PropertyListXML, RefusesWhatCannotBeWrittenFaithfully) {
    // The explicit lengths keep the NUL in the text; without them the string would end in front of
    // it. Texts, keys and nested values are each tried, because one bad part must refuse the whole
    // value. The two dates lie 3000000000 seconds from 2001, more than the 2147483647 that signed
    // 32-bit seconds can reach.
    const PropertyList cases[] = {
        PropertyList(std::string("nul\0inside", 10)),
        PropertyList(Dict{{std::string("k\0ey", 4), PropertyList(1)}}),
        PropertyList(Array{PropertyList(std::string(1, '\0'))}),
        // Dates outside libplist's range (32-bit seconds around 2001) cannot be written.
        PropertyList(dateAt(978307200LL + 3000000000LL)),
        PropertyList(dateAt(978307200LL - 3000000000LL)),
    };
    for (const PropertyList& value : cases) {
        EXPECT_FALSE(platform::propertyListToXML(value));
    }
}

TEST(PropertyListXML, NestingIsBoundedBothWays) {
    const int limit = PropertyList::MaxDepth;
    // A string inside the deepest allowed array is still accepted, so the limit counts containers
    // and not the plain value within.
    EXPECT_TRUE(platform::propertyListFromXML(
        xmlDocument(nested(limit, "<array>", "</array>", "<string>x</string>"))));
    EXPECT_FALSE(
        platform::propertyListFromXML(xmlDocument(nested(limit + 1, "<array>", "</array>", ""))));
    // Far beyond the limit: libplist alone would exhaust the stack here.
    EXPECT_FALSE(
        platform::propertyListFromXML(xmlDocument(nested(200000, "<array>", "</array>", ""))));

    PropertyList deep(Array{});
    // Starts from one empty array and wraps it limit - 1 times, which gives exactly limit levels.
    // One more wrap below must then be refused by the writer, just as the reader refuses it.
    for (int i = 1; i < limit; ++i) {
        deep = PropertyList(Array{deep});
    }
    EXPECT_TRUE(platform::propertyListToXML(deep));
    EXPECT_FALSE(platform::propertyListToXML(PropertyList(Array{deep})));
}

TEST(PropertyListXML, BadDocumentsGiveNothing) {
    // The cut to 30 characters ends right after the "x", inside the open string element. The last
    // text begins like a binary list, so the reader that detects the form is led to the binary
    // side and must fail there as well.
    const std::string cases[] = {
        "",
        "garbage",
        "<plist version=\"1.0\"><string>open</plist>",
        "<plist version=\"1.0\"><dict><key>a</key><string>1</string>",
        "<plist version=\"1.0\"></plist>",
        std::string("<plist version=\"1.0\"><string>x</string></plist>").substr(0, 30),
        "bplist00 but not binary",
    };
    for (const std::string& text : cases) {
        EXPECT_FALSE(platform::propertyListFromXML(text)) << text;
        // The reader that detects the form must refuse the same texts, not only the one for XML.
        EXPECT_FALSE(platform::propertyListFromData(text)) << text;
    }
}

TEST(PropertyListXML, EntityDeclarationsAreRefusedAndNothingIsFetched) {
    const std::string text = readFixture("external-entity.plist");
    ASSERT_FALSE(text.empty());
    EXPECT_FALSE(platform::propertyListFromXML(text));

    const std::string internal =
        "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY x \"expanded\">]>"
        "<plist version=\"1.0\"><string>&x;</string></plist>";
    std::optional<PropertyList> value = platform::propertyListFromXML(internal);
    // Two outcomes are accepted: the document is refused, or it is read with the entity left
    // unexpanded. What must not happen is that the declared text turns up in the value.
    if (value) {
        ASSERT_NE(value->string(), nullptr);
        EXPECT_EQ(value->string()->find("expanded"), std::string::npos);
    }
}

TEST(PropertyListXML, StandardEntitiesAndCharacterReferencesAreDecoded) {
    // Covers the five named entities and both kinds of character reference: 65 in decimal is "A"
    // and 42 in hexadecimal is "B".
    std::optional<PropertyList> value = platform::propertyListFromXML(
        xmlDocument("<string>&lt;&gt;&amp;&quot;&apos;&#65;&#x42;</string>"));
    ASSERT_TRUE(value);
    EXPECT_EQ(*value->string(), "<>&\"'AB");
}

TEST(PropertyListData, ReadsBinaryAndXMLForms) {
    const PropertyList original(
        Dict{{"name", PropertyList("x")}, {"list", PropertyList(Array{PropertyList(7)})}});
    const std::string xml = *platform::propertyListToXML(original);
    std::optional<PropertyList> fromXml = platform::propertyListFromData(xml);
    ASSERT_TRUE(fromXml);
    EXPECT_EQ(*fromXml, original);

    plist_t node = nullptr;
    // The binary form is made with libplist directly, so the reader is tested against bytes that
    // do not come from the platform's own writer.
    plist_from_xml(xml.data(), static_cast<std::uint32_t>(xml.size()), &node);
    ASSERT_NE(node, nullptr);
    char* bin = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(node, &bin, &length);
    // The node is no longer needed once the bytes exist. Freeing it before the assertion means
    // that a failure there does not leak it.
    plist_free(node);
    ASSERT_NE(bin, nullptr);
    // Copied with its length, because binary data may contain NUL bytes, and copied before
    // libplist's buffer is released with its own function.
    const std::string binary(bin, length);
    plist_to_bin_free(bin);
    std::optional<PropertyList> fromBinary = platform::propertyListFromData(binary);
    ASSERT_TRUE(fromBinary);
    EXPECT_EQ(*fromBinary, original);
    EXPECT_FALSE(platform::propertyListFromXML(binary));
    // A binary property list keeps its trailer at the end, so half of the bytes cannot be read and
    // must give nothing.
    EXPECT_FALSE(platform::propertyListFromData(binary.substr(0, binary.size() / 2)));
}

TEST(PropertyListDictionary, SetReplacesInPlaceAndEqualityIgnoresOrder) {
    Dict dict;
    dict.set("b", PropertyList(1));
    dict.set("a", PropertyList(2));
    // Setting an existing key replaces the value, even with one of another type, and leaves the
    // key at its first position: the order stays b, a.
    dict.set("b", PropertyList("replaced"));
    EXPECT_EQ(dict.keys(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(*dict.find("b")->string(), "replaced");
    EXPECT_EQ(dict.find("missing"), nullptr);

    // Same entries in the other order. Since equality ignores order, tests that care about it have
    // to compare keys() as well.
    const Dict reordered{{"a", PropertyList(2)}, {"b", PropertyList("replaced")}};
    EXPECT_EQ(PropertyList(dict), PropertyList(reordered));
    EXPECT_FALSE(PropertyList(dict) == PropertyList(Dict{{"a", PropertyList(2)}}));

    // The answer tells whether there was something to remove, so the second call gives false.
    EXPECT_TRUE(dict.erase("b"));
    EXPECT_FALSE(dict.erase("b"));
    EXPECT_EQ(dict.keys(), (std::vector<std::string>{"a"}));
}

TEST(PropertyListValue, TypesAreDistinctAndAccessorsAnswerOnlyTheirOwn) {
    // Values are equal only within one type, so 1, 1.0, true and "1" all differ from each other as
    // values.
    EXPECT_FALSE(PropertyList(1) == PropertyList(1.0));
    EXPECT_FALSE(PropertyList(1) == PropertyList(true));
    EXPECT_FALSE(PropertyList("1") == PropertyList(1));
    EXPECT_FALSE(PropertyList(Array{}) == PropertyList(Dict{}));
    const PropertyList text("x");
    // Asking for the wrong type is allowed and converts nothing: numbers and booleans answer an
    // empty optional, the other types a null pointer.
    EXPECT_EQ(text.integer(), std::nullopt);
    EXPECT_EQ(text.real(), std::nullopt);
    EXPECT_EQ(text.boolean(), std::nullopt);
    EXPECT_EQ(text.array(), nullptr);
    EXPECT_EQ(text.dictionary(), nullptr);
    EXPECT_EQ(text.data(), nullptr);
    EXPECT_EQ(text.date(), nullptr);
    // A value made without arguments is a string, as there is no separate type for "nothing".
    EXPECT_EQ(PropertyList().type(), PropertyList::Type::String);
}

TEST(PropertyListJSON, ReadsEveryTypeKeepingObjectOrder) {
    std::optional<PropertyList> value = platform::propertyListFromJSON(R"({
        "zeta": "z", "alpha": [1, -2, 2.5, true, false, "s"],
        "big": 9223372036854775807, "obj": {"k": {}} , "arr": []
    })");
    ASSERT_TRUE(value);
    const Dict* dict = value->dictionary();
    ASSERT_NE(dict, nullptr);
    // Checked apart from the comparison below, which would also pass with the keys in another
    // order.
    EXPECT_EQ(dict->keys(), (std::vector<std::string>{"zeta", "alpha", "big", "obj", "arr"}));
    // The big number is the largest 64-bit integer. A double cannot hold it exactly, so equality
    // shows that it was read as an integer throughout.
    const PropertyList expected(Dict{
        {"zeta", PropertyList("z")},
        {"alpha", PropertyList(Array{PropertyList(1), PropertyList(-2), PropertyList(2.5),
                                     PropertyList(true), PropertyList(false), PropertyList("s")})},
        {"big", PropertyList(std::numeric_limits<std::int64_t>::max())},
        {"obj", PropertyList(Dict{{"k", PropertyList(Dict{})}})},
        {"arr", PropertyList(Array{})},
    });
    EXPECT_EQ(*value, expected);
}

TEST(PropertyListJSON, BadInputGivesNothing) {
    // Null is refused at the top and inside containers, because a property list has no value for
    // it. 18446744073709551615 does not fit a signed 64-bit integer and is refused, not rounded.
    // The last two nest too deeply, once with arrays and once with objects.
    const std::string cases[] = {
        "",
        "{",
        "{\"a\": 1,}",
        "null",
        "[1, null]",
        "{\"a\": null}",
        "18446744073709551615",
        "[1] trailing",
        nested(PropertyList::MaxDepth + 1, "[", "]", ""),
        nested(100000, "{\"k\":", "}", "1"),
    };
    for (const std::string& text : cases) {
        // The message shows only the first 80 characters, since the deepest case is 600001
        // characters long.
        EXPECT_FALSE(platform::propertyListFromJSON(text)) << text.substr(0, 80);
    }
    EXPECT_TRUE(platform::propertyListFromJSON(nested(PropertyList::MaxDepth, "[", "]", "")));
    // Brackets inside strings do not count as nesting.
    EXPECT_TRUE(platform::propertyListFromJSON("[\"" + std::string(1000, '[') + "\\\"\"]"));
}

} // namespace

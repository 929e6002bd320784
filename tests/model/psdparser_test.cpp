// Tests of the definition reader: the kind table, defaults, priorities and hidden flags, the
// constraint and condition readers, and the PPD defaults of options mapped to items.
#include "model/constraints/constraint.h"
#include "model/items/pickoneitem.h"
#include "model/psd/psditemfactory.h"
#include "model/psd/psdparser.h"
#include "model/items/rangeitem.h"
#include "model/items/stringitem.h"
#include "model/items/tableitem.h"
#include "tests/model/capsdb_testsupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>

namespace qz {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Reads a folder of PSD fixtures through PSDParser and checks the items that come out, then tries
// the smaller readers on XML and PPD text built in memory. Helpers turn items, conditions and
// constraints into short strings, so expectations compare text instead of walking objects. Most
// tests on the fixture folder go through read(), which takes an optional PPD; with one, the
// defaults of mapped options replace those of the definitions. Order is checked on the list
// itself, while single items are looked up by name.
const std::string kReaderDir = std::string(QZ_FIXTURES_DIR) + "/psd/reader";

// Indexes items by name. emplace keeps the first item of a name and ignores later ones, and an
// item without a name is found under "". Looking up an unknown name with [] adds a null pointer,
// so tests check count() or the cast result before they use it where that matters.
std::map<std::string, PSDItemPtr> byName(const PSDItemList& items) {
    std::map<std::string, PSDItemPtr> map;
    for (const auto& item : items) {
        map.emplace(item->name(), item);
    }
    return map;
}

// Keeps the order and any duplicates, both of which byName() would lose.
std::vector<std::string> names(const PSDItemList& items) {
    std::vector<std::string> list;
    for (const auto& item : items) {
        list.push_back(item->name());
    }
    return list;
}

// "Equal(name=value)" or "NotEqual(name=value)" for a condition.
std::string describeCondition(const ConditionPtr& condition) {
    // A null condition means the expression could not be read; the expression table below expects
    // "none" for those.
    if (!condition) {
        return "none";
    }
    // Only the Equal class is recognised by name; any other class is printed as NotEqual.
    const std::string kind = condition->className() == "QZ52M7K4_CLS_Equal" ? "Equal" : "NotEqual";
    return kind + "(" + condition->name() + "=" +
           condition->value()->stringValue().value_or("(null)") + ")";
}

// "fix=<text>|nofix [conditions...]" for a constraint.
std::string describeConstraint(const ConstraintPtr& constraint) {
    // "nofix" stands for no fixed value at all, while "fix=" is a fixed value holding an empty
    // string. The constraint test relies on that difference.
    std::string text = constraint->fixedValue()
                           ? "fix=" + constraint->fixedValue()->stringValue().value_or("(null)")
                           : "nofix";
    for (const auto& condition : constraint->conditions()) {
        text += " " + describeCondition(condition);
    }
    return text;
}

// Answers "(null)" both for a missing value object and for a value without a string, so it can be
// called on any default without a check. An empty string stays "".
std::string stored(const ValuePtr& value) {
    return value && value->stringValue() ? *value->stringValue() : "(null)";
}

class PSDParserTest : public ::testing::Test {
protected:
    // Without a PPD the defaults come from the definitions alone.
    PSDItemList read(ppd_file_t* ppd = nullptr) {
        return PSDParser::parser()->psdItemListForDirectory(kReaderDir, ppd, "R-100");
    }
};

TEST_F(PSDParserTest, ReadsEveryModelsItemsOfKnownKindsInDefinitionOrder) {
    // The empty name is an item too: one without a name is kept at its place in the list instead
    // of being dropped.
    EXPECT_THAT(names(read()), ElementsAre("duplex", "staple", "noprio", "badprio", "hiddenlower",
                                           "hiddenupper", "offset", "nolimits", "jobname",
                                           "comment", "optional", "papers", "fixes", "", "extra"));
}

TEST_F(PSDParserTest, KindsFollowTheTypeAttribute) {
    auto items = byName(read());
    const std::vector<std::pair<std::string, std::string>> kinds = {
        {"duplex", "QZ52M7K4_CLS_PickOneItem"}, {"noprio", "QZ52M7K4_CLS_CommonItem"},
        {"badprio", "QZ52M7K4_CLS_CommonItem"}, {"offset", "QZ52M7K4_CLS_RangeItem"},
        {"jobname", "QZ52M7K4_CLS_StringItem"}, {"papers", "QZ52M7K4_CLS_TableItem"},
    };
    for (const auto& [name, className] : kinds) {
        // Stops before the lookup below, which would otherwise insert a null pointer and then
        // dereference it.
        ASSERT_TRUE(items.count(name)) << name;
        EXPECT_EQ(items[name]->className(), className) << name;
    }
}

TEST_F(PSDParserTest, CommonFieldsDefaultsPrioritiesAndHiddenFlags) {
    auto items = byName(read());
    struct Case {
        std::string name;
        std::string defaultText;
        std::int32_t priority;
        bool defaultHidden;
    };
    // Priorities are signed, so hiddenlower keeps -3. The entry with the empty name checks the
    // nameless item, whose default is "nameless".
    const std::vector<Case> cases = {
        {"duplex", "off", 20, false},     {"noprio", "", 1000, false},
        {"badprio", "", 0, false},        {"hiddenlower", "", -3, true},
        {"hiddenupper", "", 1000, false}, {"offset", "5", 1000, false},
        {"", "nameless", 1000, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(items.count(c.name)) << c.name;
        const auto& item = items[c.name];
        EXPECT_EQ(stored(item->defaultValue()), c.defaultText) << c.name;
        // Directly after reading, the current value equals the default, and likewise hidden()
        // equals defaultHidden() below.
        EXPECT_EQ(stored(item->value()), c.defaultText) << c.name;
        // Reading sets only the stored text of a default; no display text is attached to it.
        EXPECT_FALSE(item->defaultValue()->localizedValue()) << c.name;
        EXPECT_EQ(item->priority(), c.priority) << c.name;
        EXPECT_EQ(item->defaultHidden(), c.defaultHidden) << c.name;
        EXPECT_EQ(item->hidden(), c.defaultHidden) << c.name;
        EXPECT_TRUE(item->restorable()) << c.name;
    }
}

TEST_F(PSDParserTest, PickOneChoicesAndTheirOwnConstraints) {
    auto items = byName(read());
    auto duplex = std::dynamic_pointer_cast<PickOneItem>(items["duplex"]);
    // The cast gives null for an item of another class, so this check must come before the list is
    // used.
    ASSERT_TRUE(duplex);
    std::vector<std::string> choices;
    for (const auto& element : duplex->elementList()) {
        choices.push_back(stored(element->value()));
        // No choice counts as constrained right after reading, not even "long", which carries a
        // constraint of its own.
        EXPECT_FALSE(element->isConstrained());
    }
    // The comment among the choices gives none; a choice without "name" stores "".
    EXPECT_THAT(choices, ElementsAre("off", "long", ""));
    // Index 1 is the choice "long". The size is asserted first because the next statement reads
    // element 0.
    ASSERT_EQ(duplex->elementList()[1]->constraints().size(), 1u);
    EXPECT_EQ(describeConstraint(duplex->elementList()[1]->constraints()[0]),
              "nofix Equal(media=film)");
    // The choice's constraint is not one of the item's.
    auto constraints = duplex->constraints();
    // Exactly one constraint is expected here; the one on "long" would make it two if the reader
    // mixed both levels.
    ASSERT_EQ(constraints.size(), 1u);
    EXPECT_EQ(describeConstraint(constraints[0]), "fix=off NotEqual(staple=none)");
    EXPECT_FALSE(constraints[0]->hidden());
}

TEST_F(PSDParserTest, RangeLimitsComeFromTheFirstRangeChild) {
    auto items = byName(read());
    auto offset = std::dynamic_pointer_cast<RangeItem>(items["offset"]);
    ASSERT_TRUE(offset);
    // Limits can be negative; -50 to 50 is the range of this item.
    EXPECT_EQ(offset->min(), -50);
    EXPECT_EQ(offset->max(), 50);
    EXPECT_EQ(offset->exponent(), 1);
    EXPECT_EQ(offset->step(), 1);
    auto nolimits = std::dynamic_pointer_cast<RangeItem>(items["nolimits"]);
    ASSERT_TRUE(nolimits);
    // A range item without limits is still created, with zero for each of them.
    EXPECT_EQ(nolimits->min(), 0);
    EXPECT_EQ(nolimits->max(), 0);
    EXPECT_EQ(nolimits->exponent(), 0);
}

TEST_F(PSDParserTest, StringLimitsCharacterTypesAndRequiredFlag) {
    auto items = byName(read());
    auto jobname = std::dynamic_pointer_cast<StringItem>(items["jobname"]);
    auto comment = std::dynamic_pointer_cast<StringItem>(items["comment"]);
    auto optional = std::dynamic_pointer_cast<StringItem>(items["optional"]);
    // All three casts are checked together before any of them is dereferenced.
    ASSERT_TRUE(jobname && comment && optional);
    EXPECT_EQ(jobname->min(), 1);
    EXPECT_EQ(jobname->max(), 3);
    // The accepted character types are kept as one unsplit text, separators included.
    EXPECT_EQ(jobname->acceptable(), "alphanumeric;2d,5f");
    EXPECT_TRUE(jobname->required());
    EXPECT_FALSE(jobname->masked());
    EXPECT_EQ(comment->max(), 80);
    EXPECT_FALSE(comment->required());
    // Being required does not depend on a length limit: this item has a maximum of 0 and no
    // character types, yet the flag is set.
    EXPECT_TRUE(optional->required());
    EXPECT_EQ(optional->max(), 0);
    EXPECT_EQ(optional->acceptable(), "");
}

TEST_F(PSDParserTest, TableColumnsComeFromTheColumnsText) {
    auto items = byName(read());
    auto papers = std::dynamic_pointer_cast<TableItem>(items["papers"]);
    ASSERT_TRUE(papers);
    // ElementsAre also fixes the order, so a column's position follows the text.
    EXPECT_THAT(papers->columnNameList(), ElementsAre("name", "width", "unit"));
}

TEST_F(PSDParserTest, ConstraintsFixedValuesAndConditions) {
    // Created before read(), so that messages written during reading fall within its lifetime.
    qztest::CapturedDriverLog log;
    auto items = byName(read());
    std::vector<std::string> constraints;
    for (const auto& constraint : items["fixes"]->constraints()) {
        constraints.push_back(describeConstraint(constraint));
    }
    // The three results are an empty fixed value, no fixed value, and the fixed value "x" with
    // four conditions in their written order. In the second of those conditions the item name is
    // "a == b" and the value is "c".
    EXPECT_THAT(constraints, ElementsAre("fix=", "nofix",
                                         "fix=x NotEqual(documentsize=a4) NotEqual(a == b=c) "
                                         "Equal(tabbed=value) Equal(empty=)"));
    // Constraints with a condition that cannot be read are left out, with a reason.
    EXPECT_THAT(log.text(), HasSubstr("\"a = b\""));
    // The message quotes the rejected expression, which lets a reader of the log find it in the
    // definition.
    EXPECT_THAT(log.text(), HasSubstr("\"a == b == c\""));
}

TEST(ConditionElementTest, ExpressionsGiveTheConditionOfTheirOperator) {
    // "!=" is looked for before "==", wherever it stands: "a != b == c" gives the name "a" and the
    // value "b == c". "a!==b" splits into "a" and "=b", which prints as "a==b". Spaces around both
    // parts are dropped and an empty value is allowed, but two "==" without a "!=" give no
    // condition.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"documentsize != a4", "NotEqual(documentsize=a4)"},
        {"duplex==off", "Equal(duplex=off)"},
        {" duplex == ", "Equal(duplex=)"},
        {"a == b != c", "NotEqual(a == b=c)"},
        {"a != b == c", "NotEqual(a=b == c)"},
        {"a!==b", "NotEqual(a==b)"},
        {"a == b == c", "none"},
        {"a = b", "none"},
        {"", "none"},
    };
    for (const auto& [expression, expected] : cases) {
        // The expression is pasted into the attribute as it is, so a case must not contain a
        // double quote, "&" or "<" unless it is escaped.
        auto doc = readPSDMemory("<condition expression=\"" + expression + "\"/>", "c.psd");
        ASSERT_TRUE(doc) << expression;
        EXPECT_EQ(
            describeCondition(ConditionElement::parseXmlNode(xmlDocGetRootElement(doc.get()))),
            expected)
            << expression;
    }
    // A missing attribute gives the same result as the empty expression in the table.
    auto bare = readPSDMemory("<condition/>", "c.psd");
    EXPECT_FALSE(ConditionElement::parseXmlNode(xmlDocGetRootElement(bare.get())));
    // The operator is checked here as well, so a single "=" gives no condition even when name and
    // value are fine.
    EXPECT_FALSE(ConditionElement::conditionWithItemName("a", Value::valueWithString("b"), "="));
}

TEST(PlatformBoolValueTest, ReadsYesNoTextsAsThePlatformDoes) {
    // Leading spaces, one sign and zeros are passed over, and the next character decides: "
    // +0009" reaches the 9 and is true, "000" reaches the end and is false. The sign has no
    // influence, so "-1" is true.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"true", true},    {"True", true}, {"yes", true},  {"Y", true},      {"1", true},
        {"  +0009", true}, {"-1", true},   {"no", false},  {"false", false}, {"0", false},
        {"", false},       {" ", false},   {"000", false}, {"x", false},     {"+", false},
    };
    for (const auto& [text, expected] : cases) {
        // The text is printed in quotes so that a failing blank case can be told from the empty
        // one.
        EXPECT_EQ(platformBoolValue(text), expected) << "\"" << text << "\"";
    }
}

TEST(PSDItemFactoryTest, OneSharedFactoryPerExactTypeName) {
    EXPECT_EQ(PSDItemFactory::psdItemFactoryWithItemType("pickone"),
              PickOneItemFactory::sharedInstance());
    EXPECT_EQ(PSDItemFactory::psdItemFactoryWithItemType("range"),
              RangeItemFactory::sharedInstance());
    EXPECT_EQ(PSDItemFactory::psdItemFactoryWithItemType("string"),
              StringItemFactory::sharedInstance());
    EXPECT_EQ(PSDItemFactory::psdItemFactoryWithItemType("table"),
              TableItemFactory::sharedInstance());
    // "none" is a real type name with the common factory behind it, unlike the empty name below,
    // which has no factory.
    EXPECT_EQ(PSDItemFactory::psdItemFactoryWithItemType("none"),
              CommonItemFactory::sharedInstance());
    EXPECT_EQ(PickOneItemFactory::sharedInstance(), PickOneItemFactory::sharedInstance());
    // Type names are compared with their case, so a different spelling gives null instead of the
    // pick-one factory.
    EXPECT_EQ(PSDItemFactory::psdItemFactoryWithItemType("PickOne"), nullptr);
    EXPECT_EQ(PSDItemFactory::psdItemFactoryWithItemType(""), nullptr);
}

TEST(PSDParserNodesTest, CommentsAndTextAreRemovedAtEveryDepth) {
    // Comments and text sit at different levels: directly under the root, in the model, in the
    // item and inside the choice.
    auto doc = readPSDMemory("<psd><!--a--><model>text<item name='x'><!--b--><pickone name='p'>"
                             "more<!--c--></pickone></item></model></psd>",
                             "c.psd");
    ASSERT_TRUE(doc);
    // Each call removes one node type from the whole tree, so two calls are needed.
    PSDParser::QV_removeNodesFromXmlDoc(doc.get(), XML_COMMENT_NODE);
    PSDParser::QV_removeNodesFromXmlDoc(doc.get(), XML_TEXT_NODE);
    xmlBufferPtr buffer = xmlBufferCreate();
    // The last two arguments ask for no indentation and no formatting, so the dump shows only what
    // is in the tree. The choice printed as "<pickone name="p"/>" proves that no child node is
    // left in it.
    xmlNodeDump(buffer, doc.get(), xmlDocGetRootElement(doc.get()), 0, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer))),
              "<psd><model><item name=\"x\"><pickone name=\"p\"/></item></model></psd>");
    // The buffer belongs to the test. Its content was copied into a std::string above, so it can
    // be freed only now.
    xmlBufferFree(buffer);
}

TEST(PSDParserNodesTest, NoDocumentOrNoPsdRootGivesNoItems) {
    // A folder that does not exist and a null bundle both give an empty list rather than an error.
    EXPECT_THAT(PSDParser::parser()->psdItemListForDirectory(kReaderDir + "/none", nullptr, "R"),
                IsEmpty());
    EXPECT_THAT(PSDParser::parser()->psdItemListForBundle(nullptr, nullptr, "R"), IsEmpty());
    // The model and item are well formed here; only the root's name is wrong, and that alone must
    // stop the reader.
    auto doc = readPSDMemory("<definitions><model><item name='x'/></model></definitions>", "c");
    ASSERT_TRUE(doc);
    EXPECT_THAT(PSDParser::parser()->QV_parseNode(doc.get(), nullptr), IsEmpty());
}

// A PPD with two private options mapped to items, one standard option mapped to an item and a
// mapping to an option the PPD lacks.
std::string readerPPDText() {
    // Keys are item names and values are PPD option names, so the entry for "offset" lets QZOffset
    // supply that item's default.
    platform::PropertyList::Dictionary map;
    map.set("duplex", "QZDuplex");
    map.set("offset", "QZOffset");
    map.set("hiddenupper", "Duplex");
    map.set("noprio", "QZMissing");
    return qztest::ppdHead() +
           "*OpenUI *QZDuplex/Duplex: PickOne\n"
           "*DefaultQZDuplex: long\n"
           "*QZDuplex off/Off: \"\"\n"
           "*QZDuplex long/Long Edge: \"\"\n"
           "*CloseUI: *QZDuplex\n"
           "*OpenUI *QZOffset/Offset: PickOne\n"
           "*DefaultQZOffset: 12\n"
           "*QZOffset 12/12: \"\"\n"
           "*CloseUI: *QZOffset\n"
           "*OpenUI *Duplex/Two-Sided: PickOne\n"
           "*DefaultDuplex: DuplexTumble\n"
           "*Duplex None/Off: \"\"\n"
           "*Duplex DuplexTumble/Short Edge: \"\"\n"
           "*CloseUI: *Duplex\n" +
           qztest::dynamicKeyLines("QZPsdPpdConversionMap", platform::PropertyList(map));
}

TEST_F(PSDParserTest, PrivatePPDOptionsGiveTheDefaultsOfTheirItems) {
    qztest::TestPPD ppd(readerPPDText());
    ASSERT_NE(ppd.file(), nullptr);
    // Four entries go in and two come out: the standard option and the option absent from the PPD
    // are both left out.
    EXPECT_EQ(PPDDefaultValue(ppd.file()).defaultValues(),
              (std::map<std::string, std::string>{{"duplex", "long"}, {"offset", "12"}}));
    auto items = byName(read(ppd.file()));
    // The definition says "off" for this item, so "long" can only come from the PPD. For "offset"
    // the 12 replaces the definition's 5 in the same way.
    EXPECT_EQ(stored(items["duplex"]->defaultValue()), "long");
    EXPECT_EQ(stored(items["duplex"]->value()), "long");
    EXPECT_EQ(stored(items["offset"]->defaultValue()), "12");
    // A standard option is not the driver's, whatever the map says.
    EXPECT_EQ(stored(items["hiddenupper"]->defaultValue()), "");
    // The mapped option does not exist in the PPD, so the item keeps the empty default it has
    // without one.
    EXPECT_EQ(stored(items["noprio"]->defaultValue()), "");
}

TEST_F(PSDParserTest, APPDWithoutConversionMapGivesNoDefaults) {
    qztest::TestPPD ppd(qztest::ppdHead() + "*OpenUI *QZDuplex/Duplex: PickOne\n"
                                              "*DefaultQZDuplex: long\n"
                                              "*QZDuplex long/Long Edge: \"\"\n"
                                              "*CloseUI: *QZDuplex\n");
    ASSERT_NE(ppd.file(), nullptr);
    // The option and its default are in the PPD, but without a map nothing ties them to an item.
    EXPECT_THAT(PPDDefaultValue(ppd.file()).defaultValues(), IsEmpty());
    // A null PPD is accepted and gives no defaults, which is also the case read() uses when called
    // without arguments.
    EXPECT_THAT(PPDDefaultValue(nullptr).defaultValues(), IsEmpty());
    // With no default from the PPD, the definition's "off" stays, although the PPD's own default
    // is "long".
    EXPECT_EQ(stored(byName(read(ppd.file()))["duplex"]->defaultValue()), "off");
}

} // namespace
} // namespace qz

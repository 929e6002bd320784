// Tests of the PSD definition merge: merge list and order, model search and model filter, the
// normal and inner rules for attributes and children, and unreadable files.
#include "model/psd/psdform.h"
#include "model/psd/psdxmlmerge.h"
#include "tests/model/capsdb_testsupport.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libxml/tree.h>

namespace qz {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const std::string kFixtures = std::string(QZ_FIXTURES_DIR) + "/psd";

// "name attr=value attr=value {child child}" for one item, attributes and children in document
// order; a child is its element name, with "=name" when it has a "name" attribute.
std::string describeItem(const xmlNode* item) {
    std::string text = xmlAttribute(item, PSDFORM_ITEM_ATTR_NAME).value_or("(nameless)");
    for (const xmlAttr* attr = item->properties; attr != nullptr; attr = attr->next) {
        std::string attrName = reinterpret_cast<const char*>(attr->name);
        if (attrName == PSDFORM_ITEM_ATTR_NAME) {
            continue;
        }
        text += " " + attrName + "=" + xmlAttribute(item, attrName.c_str()).value_or("");
    }
    std::string children;
    for (const xmlNode* child = item->children; child != nullptr; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) {
            continue;
        }
        children += children.empty() ? "" : " ";
        children += reinterpret_cast<const char*>(child->name);
        if (auto name = xmlAttribute(child, "name")) {
            children += "=" + *name;
        }
    }
    if (!children.empty()) {
        text += " {" + children + "}";
    }
    return text;
}

// Descriptions of the item children of the n-th "/psd/model" element (0-based).
std::vector<std::string> modelItems(xmlDoc* doc, size_t modelIndex = 0) {
    std::vector<std::string> items;
    auto models = PSDXMLMerge::QV_nodesForXPath("/psd/model", doc);
    if (modelIndex >= models.size()) {
        return items;
    }
    for (const xmlNode* child = models[modelIndex]->children; child != nullptr;
         child = child->next) {
        if (isXmlElementNamed(child, PSDFORM_ITEM_ELEMENT)) {
            items.push_back(describeItem(child));
        }
    }
    return items;
}

std::vector<std::string> modelIds(xmlDoc* doc) {
    std::vector<std::string> ids;
    for (const xmlNode* model : PSDXMLMerge::QV_nodesForXPath("/psd/model", doc)) {
        ids.push_back(xmlAttribute(model, PSDFORM_MODEL_ATTR_ID).value_or("(none)"));
    }
    return ids;
}

XmlDocPtr parse(const std::string& text) {
    return readPSDMemory(text, "test.psd");
}

TEST(PSDXMLMergeTest, MergeListHasThePlaceholderThird) {
    EXPECT_THAT(PSDXMLMerge::QV_psdFileNameList(),
                ElementsAre("mac_original.psd", "missing.psd", "MODEL_PSD_DUMMY.psd",
                            "innerdata.psd", "actiondata.psd", "qv_special_page.psd",
                            "PluginInnerData.psd", "win_hardcoding.psd"));
}

TEST(PSDXMLMergeTest, FindsOnlyFilesWhoseExtensionIsExactlyPsd) {
    qztest::ScratchDir dir;
    dir.write("b.psd", "<psd/>");
    dir.write("a.psd", "<psd/>");
    dir.write("c.PSD", "<psd/>");
    dir.write("d.psdx", "<psd/>");
    dir.write(".psd", "<psd/>");
    dir.write("e.tar.psd", "<psd/>");
    auto paths = PSDXMLMerge::QV_findPSDFilePathsInDirectory(dir.path().string());
    std::vector<std::string> names;
    for (const auto& path : paths) {
        names.push_back(std::filesystem::path(path).filename().string());
    }
    EXPECT_THAT(names, ElementsAre("a.psd", "b.psd", "e.tar.psd"));
    EXPECT_THAT(PSDXMLMerge::QV_findPSDFilePathsInDirectory(kFixtures + "/no-such-folder"),
                IsEmpty());
}

TEST(PSDXMLMergeTest, ModelSearchComparesTheIdExactlyAndPassesOverBadFiles) {
    qztest::ScratchDir dir;
    auto broken = dir.write("a.psd", "<psd><model id=\"M1\">");
    auto lower = dir.write("b.psd", "<psd><model id=\"m1\"/></psd>");
    auto nested = dir.write("c.psd", "<psd><x><model id=\"M1\"/></x></psd>");
    auto good = dir.write("d.psd", "<psd><model id=\"M0\"/><model id=\"M1\"/></psd>");
    auto second = dir.write("e.psd", "<psd><model id=\"M1\"/></psd>");
    qztest::CapturedDriverLog log;
    EXPECT_EQ(PSDXMLMerge::QV_findModelPSDInPSDFiles({broken, lower, nested, good, second}, "M1"),
              good);
    EXPECT_EQ(PSDXMLMerge::QV_findModelPSDInPSDFiles({broken, lower, nested}, "M1"), std::nullopt);
    EXPECT_THAT(log.text(), HasSubstr("a.psd"));
}

TEST(PSDXMLMergeTest, ModelIdIsNeverPartOfAnExpression) {
    // An id that would change the meaning of a pasted XPath expression is compared as text.
    auto doc = parse(R"(<psd><model id="a"/><model id="x&quot;] | //*[&quot;"/><model/></psd>)");
    ASSERT_TRUE(doc);
    PSDXMLMerge::QV_removeUnmatchedModelNodesByName("x\"] | //*[\"", doc.get());
    EXPECT_THAT(modelIds(doc.get()), ElementsAre("x\"] | //*[\"", "(none)"));
}

TEST(PSDXMLMergeTest, RemovesOnlyModelsWithADifferentId) {
    auto doc = parse(R"(<psd><model id="A"><item name="a"/></model><model id="B"/>
                        <model/><model id=""/><other><model id="A"/></other></psd>)");
    ASSERT_TRUE(doc);
    PSDXMLMerge::QV_removeUnmatchedModelNodesByName("B", doc.get());
    EXPECT_THAT(modelIds(doc.get()), ElementsAre("B", "(none)"));
    EXPECT_EQ(PSDXMLMerge::QV_nodesForXPath("//other/model", doc.get()).size(), 1u);
}

TEST(PSDXMLMergeTest, RelativeXPathSelectsChildrenOfTheContextNode) {
    auto doc = parse(R"(<psd><model><item name="a"><item name="nested"/></item>
                        <item name="b"/></model></psd>)");
    ASSERT_TRUE(doc);
    auto models = PSDXMLMerge::QV_nodesForXPath("/psd/model", doc.get());
    ASSERT_EQ(models.size(), 1u);
    auto items = PSDXMLMerge::QV_nodesForXPath("item", models.front());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(xmlAttribute(items[1], "name"), "b");
    EXPECT_EQ(PSDXMLMerge::QV_nodesForXPath("//item", doc.get()).size(), 3u);
    EXPECT_THAT(PSDXMLMerge::QV_nodesForXPath("/psd/[", doc.get()), IsEmpty());
}

TEST(PSDXMLMergeTest, MergesTheFixtureFolderInListOrder) {
    qztest::CapturedDriverLog log;
    auto doc = PSDXMLMerge::createMergedXMLForDirectory(kFixtures + "/merge", "QZ-1000");
    ASSERT_TRUE(doc);
    EXPECT_THAT(
        modelItems(doc.get()),
        ElementsAre(
            // The base's value wins; "hidden" and "category" are new to the item; the model
            // file's new choice and its constraint and range are appended, the inner file's
            // choice is not (no "inneritem").
            "duplex type=pickone default=off hidden=yes category=finishing"
            " {pickone=off pickone=long constraint pickone=short constraint range}",
            // "missing.psd" brings "priority" and the choice "left" and a nameless choice; the
            // inner file, marked "inneritem", brings its attributes and the choice "right".
            "staple type=pickone default=none priority=5 inneritem= category=finishing"
            " {pickone=none pickone=left pickone pickone=right}",
            "frommissing default=m",
            // The model file: only the matching model, a model without id and loose items.
            "modelonly priority=7", "noid", "loose",
            // The inner file adds only items marked "inneritem" ("innerdropped" is not).
            "innernew inneritem=no default=i",
            // The second "twice" of one file merges into the first.
            "twice default=first hidden=yes {pickone=a pickone=b}",
            // Nameless items never match each other.
            "(nameless) default=nameless1", "(nameless) default=nameless2", "last"));
    // The base keeps all its models; only the first one received items.
    EXPECT_THAT(modelIds(doc.get()), ElementsAre("QZ-BASE", "QZ-OTHER"));
    EXPECT_THAT(modelItems(doc.get(), 1), ElementsAre("otherbase"));
    // The malformed "qv_special_page.psd" was skipped with libxml2's text in the driver log.
    EXPECT_THAT(log.text(), HasSubstr("qv_special_page.psd"));
}

TEST(PSDXMLMergeTest, ChoicesKeepTheirOwnConstraintsFromTheEarlierFile) {
    auto doc = PSDXMLMerge::createMergedXMLForDirectory(kFixtures + "/merge", "QZ-1000");
    ASSERT_TRUE(doc);
    // "none" of "staple" is the base's (no constraint), not the one of "missing.psd".
    auto none = PSDXMLMerge::QV_nodesForXPath(
        "/psd/model[1]/item[@name='staple']/pickone[@name='none']/*", doc.get());
    EXPECT_THAT(none, IsEmpty());
    auto longChoice = PSDXMLMerge::QV_nodesForXPath(
        "/psd/model[1]/item[@name='duplex']/pickone[@name='long']/constraint/condition", doc.get());
    ASSERT_EQ(longChoice.size(), 1u);
    EXPECT_EQ(xmlAttribute(longChoice[0], "expression"), "media == film");
}

TEST(PSDXMLMergeTest, WithoutTheFirstFileTheNextBecomesTheBase) {
    auto doc = PSDXMLMerge::createMergedXMLForDirectory(kFixtures + "/nobase", "QZ-1000");
    ASSERT_TRUE(doc);
    EXPECT_THAT(modelIds(doc.get()), ElementsAre("FIRST", "(none)"));
    EXPECT_THAT(modelItems(doc.get(), 0), ElementsAre("a default=1 hidden=yes", "c"));
    EXPECT_THAT(modelItems(doc.get(), 1), ElementsAre("b"));
}

TEST(PSDXMLMergeTest, WithoutAModelFileTheOtherFilesStillMerge) {
    qztest::CapturedDriverLog log;
    auto doc = PSDXMLMerge::createMergedXMLForDirectory(kFixtures + "/nomodel", "QZ-1000");
    ASSERT_TRUE(doc);
    EXPECT_THAT(modelItems(doc.get()), ElementsAre("a", "b"));
    EXPECT_THAT(log.text(), HasSubstr("QZ-1000"));
}

TEST(PSDXMLMergeTest, NoReadableFileGivesNoDocument) {
    EXPECT_FALSE(PSDXMLMerge::createMergedXMLForDirectory(kFixtures + "/unreadable", "QZ-1000"));
    EXPECT_FALSE(PSDXMLMerge::createMergedXMLForDirectory(kFixtures + "/no-such-folder", "x"));
}

TEST(PSDXMLMergeTest, TheModelFileIsMergedOnceEvenWhenItIsAFixedName) {
    qztest::ScratchDir dir;
    dir.write("mac_original.psd", R"(<psd><model id="M"><item name="a">
                                     <constraint/></item></model></psd>)");
    dir.write("innerdata.psd", R"(<psd><model><item name="a" inneritem="">
                                  <constraint/></item></model></psd>)");
    auto doc = PSDXMLMerge::createMergedXMLForDirectory(dir.path().string(), "M");
    ASSERT_TRUE(doc);
    EXPECT_THAT(modelItems(doc.get()), ElementsAre("a inneritem= {constraint constraint}"));
}

TEST(PSDXMLMergeTest, BaseWithoutModelReceivesNothing) {
    auto base = parse("<psd><item name='x'/></psd>");
    auto incoming = parse("<psd><model><item name='y'/></model></psd>");
    ASSERT_TRUE(base && incoming);
    PSDXMLMerge::QV_mergePSDXml(base.get(), incoming.get(), false, "M");
    EXPECT_EQ(PSDXMLMerge::QV_nodesForXPath("//item", base.get()).size(), 1u);
}

TEST(PSDXMLMergeTest, ChildrenWithAndWithoutNamesOfOneElementName) {
    auto base = parse("<psd><model><item name='i'><pickone/><pickone name='a'/></item>"
                      "</model></psd>");
    auto incoming = parse("<psd><model><item name='i'><pickone name='a'/><pickone/>"
                          "<pickone name='b'/><table columns='x'/></item></model></psd>");
    ASSERT_TRUE(base && incoming);
    PSDXMLMerge::QV_mergePSDXml(base.get(), incoming.get(), false, "M");
    EXPECT_THAT(modelItems(base.get()),
                ElementsAre("i {pickone pickone=a pickone pickone=b table}"));
}

TEST(PSDXMLMergeTest, ReadingRefusesEntitiesAndNetwork) {
    qztest::ScratchDir dir;
    auto secret = dir.write("secret.txt", "top secret");
    // An external entity is neither loaded nor substituted; the document keeps a reference.
    auto doc = parse("<?xml version='1.0'?><!DOCTYPE psd [<!ENTITY e SYSTEM 'file://" + secret +
                     "'>]><psd><model><item name='a' default='x'>&e;</item></model></psd>");
    ASSERT_TRUE(doc);
    xmlChar* content = xmlNodeGetContent(xmlDocGetRootElement(doc.get()));
    std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    EXPECT_THAT(text, ::testing::Not(HasSubstr("top secret")));
    // An external DTD is not fetched: the document still parses.
    EXPECT_TRUE(parse("<!DOCTYPE psd SYSTEM 'http://127.0.0.1:9/psd.dtd'><psd/>"));
}

} // namespace
} // namespace qz

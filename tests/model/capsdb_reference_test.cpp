// Builds the settings database of the reference printer from the shipped definition files and
// the reference queue PPD, as the dialog and the filter do, and checks that every defined item
// arrived, the PPD's defaults were applied and nothing went wrong on the way.
#include "model/database/capsdb.h"
#include "model/ppd/ppd.h"
#include "model/psd/psdform.h"
#include "model/psd/psditemfactory.h"
#include "model/ppd/psdkeyconversion.h"
#include "model/psd/psdxmlmerge.h"
#include "qz/resourcepaths.h"
#include "tests/model/capsdb_testsupport.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace qz {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The names the definition reader can make items of: every named item element of a known type
// directly under a model of the merged document.
std::set<std::string> definedItemNames(const std::string& directory, const std::string& model) {
    // The expected side of the comparisons, read from the merged XML without building a database.
    // It stays empty if the merge fails, so callers also check for a minimum size or count.
    std::set<std::string> names;
    XmlDocPtr doc = PSDXMLMerge::createMergedXMLForDirectory(directory, model);
    if (!doc) {
        return names;
    }
    // The nodes belong to doc and are valid only while it lives; the names are copied into the
    // set. Items nested deeper than directly under a model are not matched.
    for (xmlNode* item : PSDXMLMerge::QV_nodesForXPath("/psd/model/item", doc.get())) {
        // An item without a type counts as "none" and is left out, like any other type for which
        // there is no factory.
        const std::string type = xmlAttribute(item, PSDFORM_ITEM_ATTR_TYPE).value_or("none");
        if (PSDItemFactory::psdItemFactoryWithItemType(type) != nullptr) {
            names.insert(xmlAttribute(item, PSDFORM_ITEM_ATTR_NAME).value_or(""));
        }
    }
    return names;
}

class ReferenceCapsDBTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(ReferencePpdPath))
            << ReferencePpdPath << " is built by the qzresources target";
        ppd = ppdOpenFile(ReferencePpdPath);
        ASSERT_NE(ppd, nullptr);
        auto wrapper = PPD::ppdWithPPDStruct(ppd);
        // A key missing from the PPD gives an empty string here; the first test catches that by
        // comparing both values with the expected ones.
        directory = wrapper->ppdValueForKey("QZPsdDirectory").value_or("");
        model = wrapper->ppdValueForKey("QZPsdModelName").value_or("");
    }
    void TearDown() override {
        if (ppd != nullptr) {
            ppdClose(ppd);
        }
    }

    ppd_file_t* ppd = nullptr;
    std::string directory;
    std::string model;
};

TEST_F(ReferenceCapsDBTest, EveryDefinedItemArrivesWithoutAnError) {
    EXPECT_EQ(directory, ReferencePsdDir);
    EXPECT_EQ(model, ReferenceModelId);
    // The capture has to exist before the database is built, since the errors it looks for would
    // be logged during the build.
    qztest::CapturedDriverLog log;
    auto db = CapsDB::capsDBWithDirectory(directory, ppd, model);
    ASSERT_TRUE(db);
    const auto expected = definedItemNames(directory, model);
    ASSERT_GT(expected.size(), 100u);
    std::set<std::string> loaded;
    for (const auto& item : db->itemList()) {
        loaded.insert(item->name());
    }
    // Comparing whole sets reports missing items as well as unexpected ones. The count is checked
    // besides, because a name loaded twice would vanish in the set.
    EXPECT_EQ(loaded, expected);
    EXPECT_EQ(db->count(), expected.size());
    EXPECT_THAT(log.text(), Not(HasSubstr("ERROR")));
}

TEST_F(ReferenceCapsDBTest, ItemsAreInPriorityOrderWithThePPDDefaults) {
    auto db = CapsDB::capsDBWithDirectory(directory, ppd, model);
    auto items = db->itemList();
    // Starts at 1 to compare neighbours; equal priorities are allowed.
    for (size_t i = 1; i < items.size(); ++i) {
        EXPECT_LE(items[i - 1]->priority(), items[i]->priority()) << items[i]->name();
    }
    auto conversion = PSDKeyConversion::converterWithPPDFile(ppd);
    size_t mapped = 0;
    // libcups keeps the position of this walk inside ppd, so nothing in the loop may start another
    // walk over the same file's options.
    for (ppd_option_t* option = ppdFirstOption(ppd); option != nullptr;
         option = ppdNextOption(ppd)) {
        auto name = conversion->psdKeyForPpdKey(option->keyword);
        // Options that are no PPD key, have no item name or name an item the database lacks are
        // passed over, so mapped counts only real comparisons.
        if (!conversion->isPPDKey(option->keyword) || !name || !db->hasItem(*name)) {
            continue;
        }
        ++mapped;
        EXPECT_EQ(db->item(*name)->defaultValue()->stringValue(), std::string(option->defchoice))
            << *name;
    }
    // Guards against a conversion that maps nothing, in which case the loop would have compared no
    // default at all.
    EXPECT_GT(mapped, 0u);
}

TEST_F(ReferenceCapsDBTest, TheSecondModelBuildsFromTheSameFolder) {
    qztest::CapturedDriverLog log;
    // The PPD names the reference model, but the model passed here decides which definitions are
    // read.
    auto db = CapsDB::capsDBWithDirectory(directory, ppd, SecondModelId);
    EXPECT_EQ(db->count(), definedItemNames(directory, SecondModelId).size());
    // If the merge failed and nothing was loaded, both sides above would be 0 and agree, so the
    // count must also be above zero.
    EXPECT_GT(db->count(), 0u);
    EXPECT_THAT(log.text(), Not(HasSubstr("ERROR")));
}

} // namespace
} // namespace qz

// The resource check over the driver's resources folder (nibs, item names, value chains,
// property lists, JSON), and fixture folders outside the resources showing that a bad class,
// key, item name, expression or file is caught.
#include "model/database/capsdb.h"
#include "model/database/metadata.h"
#include "model/ppd/ppd.h"
#include "platform/appkit/registration.h"
#include "platform/appkit/view.h"
#include "qz/resourcepaths.h"
#include "tests/resources/resourcecheck.h"

#include <cups/ppd.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

using ::testing::HasSubstr;

// Stand-ins for the bound controls and value-chain objects of the panels, for the fixtures.
class BoundView : public platform::NSView {
public:
    // The same text as the name registered in registerFixtureClasses; keep the two in step.
    std::string className() const override { return "ResourceCheckBoundView"; }
    std::string itemName;
};

// The three fields are plain text, so a fixture can set them to anything and the judgement is left
// to the check.
class Chain : public platform::Object {
public:
    std::string className() const override { return "ResourceCheckChain"; }
    std::string sourceName, destName, expressions;
};

// Each test that loads fixtures or resources calls this first, so it can also run alone. The
// registrars are function-local statics, so repeated calls register nothing twice.
void registerFixtureClasses() {
    using namespace platform;
    static const ClassRegistrar view([] {
        ClassDescription d;
        d.name = "ResourceCheckBoundView";
        d.baseName = "NSView";
        d.factory = factoryOf<BoundView>();
        // The properties listed are the keys given to the class here, each with a getter and a
        // setter. A field added to a fixture class also needs an entry.
        d.properties = {property<BoundView>(
            "itemName", [](const BoundView& v) { return v.itemName; },
            [](BoundView& v, std::string name) { v.itemName = std::move(name); })};
        return d;
    }());
    static const ClassRegistrar chain([] {
        ClassDescription d;
        d.name = "ResourceCheckChain";
        d.baseName = RootClassName;
        d.factory = factoryOf<Chain>();
        d.properties = {
            property<Chain>(
                "sourceName", [](const Chain& c) { return c.sourceName; },
                [](Chain& c, std::string v) { c.sourceName = std::move(v); }),
            property<Chain>(
                "destName", [](const Chain& c) { return c.destName; },
                [](Chain& c, std::string v) { c.destName = std::move(v); }),
            property<Chain>(
                "expressions", [](const Chain& c) { return c.expressions; },
                [](Chain& c, std::string v) { c.expressions = std::move(v); }),
        };
        return d;
    }());
}

// The settings database of the reference printer, built once, and shared through the context
// as the dialog does; answers its item names.
const std::set<std::string>& referenceItems() {
    // Built on the first call only. A failure is kept as well: if the PPD does not open or the
    // database is not built, later calls return the same empty set without trying again.
    static const std::set<std::string> names = [] {
        std::set<std::string> out;
        ppd_file_t* ppd = ppdOpenFile(qz::ReferencePpdPath);
        if (ppd == nullptr) {
            return out;
        }
        std::shared_ptr<qz::CapsDB> db;
        {
            // The inner block drops the wrapper before ppdClose frees the struct it was made from.
            // Missing keywords are passed on as empty strings.
            auto wrapper = qz::PPD::ppdWithPPDStruct(ppd);
            db = qz::CapsDB::capsDBWithDirectory(
                wrapper->ppdValueForKey("QZPsdDirectory").value_or(""), ppd,
                wrapper->ppdValueForKey("QZPsdModelName").value_or(""));
        }
        // The database keeps nothing of the PPD once it is built.
        ppdClose(ppd);
        if (db != nullptr) {
            for (const auto& item : db->itemList()) {
                out.insert(item->name());
            }
            // Happens once, as part of asking for the names, so referenceItems() has to be called
            // before nibs that need the shared database are loaded.
            qz::Metadata::sharedInstance()->initWithCapsDB(
                db, nullptr, std::make_shared<platform::Bundle>(qz::ResourcesSourceDir), nullptr,
                nullptr, nullptr);
        }
        return out;
    }();
    return names;
}

// The item names are fetched while the checker is constructed, which also sets up the shared
// database before any nib loads. The file count guards against an empty folder, which would
// otherwise look like one without problems.
std::vector<std::string> check(const std::string& folder) {
    qztest::ResourceCheck checker(referenceItems(), std::make_shared<platform::Bundle>(folder));
    checker.checkFolder(folder);
    EXPECT_GT(checker.checkedFiles(), 0) << folder;
    return checker.problems();
}

TEST(ResourceCheck, TheDriversResourcesResolve) {
    registerFixtureClasses();
    // With few or no items, nearly every name in the resources would be reported, so the test
    // stops here with the real cause.
    ASSERT_GT(referenceItems().size(), 100u) << "the reference database did not load";
    // Each problem becomes a failure of its own, so one run lists them all.
    for (const std::string& problem : check(qz::ResourcesSourceDir)) {
        ADD_FAILURE() << problem;
    }
}

TEST(ResourceCheck, AGoodFixtureHasNoProblem) {
    registerFixtureClasses();
    // The good fixture can pass only if the reference printer has these items. Testing them first
    // separates a change in the definitions from an error in the check.
    for (const char* item : {"duplex", "staple", "punch", "fold"}) {
        ASSERT_EQ(referenceItems().count(item), 1u) << item;
    }
    EXPECT_THAT(check(std::string(QZ_FIXTURES_DIR) + "/resourcecheck/good"), ::testing::IsEmpty());
}

TEST(ResourceCheck, CatchesWhatDoesNotResolve) {
    registerFixtureClasses();
    // The whole list is compared, including wording and order, so an extra problem fails as well.
    // In "bad-chain" the item name comes before the expression because checkValueChains looks at
    // the names first.
    const struct {
        const char* folder;
        std::vector<std::string> problems;
    } cases[] = {
        {"bad-class", {R"(Panel.nib: nib "Panel": object "x": unknown class "NoSuchWidget")"}},
        {"bad-key", {R"(Panel.nib: nib "Panel": object "v": unknown key "nosuchKey")"}},
        {"bad-item",
         {R"(Panel.nib: object "dup" attribute "itemName" names "nosuch_item", which is no settings item)"}},
        {"bad-chain",
         {R"(valuechains.plist: chain 0 destName names "nosuch_dest", which is no settings item)",
          R"(valuechains.plist: chain 0: the expression "duplex on" does not parse)"}},
        {"bad-json", {"configlist.json: not readable JSON"}},
        {"bad-owner", {R"(Panel.nib: object "owner" names no class to check it with)"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(check(std::string(QZ_FIXTURES_DIR) + "/resourcecheck/" + c.folder), c.problems)
            << c.folder;
    }
}

TEST(ResourceCheck, KnowsWhichAttributesNameItems) {
    // Covers the exact key, the suffix, the prefix and both separators. An empty "itemName"
    // expects an empty list, whereas "title" expects no value at all. "plistName" ends in "Name"
    // but not in "ItemName", so it must not match.
    const struct {
        const char* key;
        const char* value;
        std::optional<std::vector<std::string>> names;
    } cases[] = {
        {"itemName", "duplex", std::vector<std::string>{"duplex"}},
        {"pickoneItemName", "a", std::vector<std::string>{"a"}},
        {"itemNameCellWidth", "w", std::vector<std::string>{"w"}},
        {"destName", "a;b", std::vector<std::string>{"a", "b"}},
        {"itemNames", "a:b:", std::vector<std::string>{"a", "b"}},
        {"itemName", "", std::vector<std::string>{}},
        {"title", "duplex", std::nullopt},
        {"plistName", "rows", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qztest::itemNamesOfAttribute(c.key, c.value), c.names) << c.key;
    }
}

} // namespace

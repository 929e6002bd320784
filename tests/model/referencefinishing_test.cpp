// The reference printer's finishing settings follow the finishers installed in the queue's PPD:
// stapling is offered exactly when a stapling finisher is installed; a choice that is not
// available falls back to the item's neutral choice, never to another real finishing or size;
// and the database settles in one constraint pass after loading and after any single change.
#include "model/database/capsdb.h"
#include "model/items/pickoneitem.h"
#include "qz/resourcepaths.h"

#include <cups/ppd.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <unistd.h>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace qz {
namespace {

// A copy of the reference PPD with the given installable-option defaults.
std::string referencePpdWith(const std::vector<std::pair<std::string, std::string>>& defaults) {
    std::ifstream in(ReferencePpdPath);
    std::stringstream text;
    text << in.rdbuf();
    std::string ppd = text.str();
    for (const auto& [keyword, choice] : defaults) {
        const std::string line = "*Default" + keyword + ": ";
        const auto at = ppd.find(line);
        EXPECT_NE(at, std::string::npos) << keyword;
        if (at != std::string::npos) {
            ppd.replace(at, ppd.find('\n', at) - at, line + choice);
        }
    }
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("qz-finishing-" + std::to_string(getpid()) + ".ppd"))
                                 .string();
    std::ofstream(path) << ppd;
    return path;
}

TEST(ReferenceFinishing, StaplingFollowsTheInstalledStaplingFinisher) {
    struct Case {
        std::string stapler;
        std::string bookletStapler;
        std::string expectedStaple;
    } cases[] = {
        {"off", "off", "off"},
        {"on", "off", "topleft"},
        {"off", "on", "topleft"},
    };
    for (const Case& c : cases) {
        const std::string path = referencePpdWith(
            {{"QZAccFinStpl", c.stapler}, {"QZAccBookletFinisher", c.bookletStapler}});
        ppd_file_t* ppd = ppdOpenFile(path.c_str());
        ASSERT_NE(ppd, nullptr);
        auto db = CapsDB::capsDBWithDirectory(ReferencePsdDir, ppd, ReferenceModelId);
        ASSERT_TRUE(db);
        db->setValue(Value::valueWithString("topleft"), "staple", true);
        EXPECT_EQ(db->item("staple")->value()->stringValue(), c.expectedStaple)
            << "stapler " << c.stapler << ", booklet stapler " << c.bookletStapler;
        db.reset();
        ppdClose(ppd);
        std::filesystem::remove(path);
    }
}

TEST(ReferenceFinishing, DuplexIsOfferedOnPlainPaperButNotOnTransparencies) {
    ppd_file_t* ppd = ppdOpenFile(ReferencePpdPath);
    ASSERT_NE(ppd, nullptr);
    for (const char* model : {ReferenceModelId, SecondModelId}) {
        auto db = CapsDB::capsDBWithDirectory(ReferencePsdDir, ppd, model);
        ASSERT_TRUE(db);
        db->setValue(Value::valueWithString("longedgeleftortop"), "duplex", true);
        EXPECT_EQ(db->item("duplex")->value()->stringValue(), "longedgeleftortop") << model;
        db->setValue(Value::valueWithString("transparency"), "standardpages_mediatype", true);
        EXPECT_EQ(db->item("duplex")->value()->stringValue(), "off") << model;
    }
    ppdClose(ppd);
}

// The installable options of the reference PPD, all installed.
const std::vector<std::pair<std::string, std::string>> kEverythingInstalled = {
    {"QZAccFinStpl", "on"},
    {"QZAccBookletFinisher", "on"},
    {"QZAccBookletProcessor", "on"},
    {"QZAccFolding", "on"},
    {"QZAccTrimmer", "on"},
    {"QZAccPunchMultihole", "on"},
    {"QZAccRingBinder", "on"},
    {"QZAccStacker", "on"},
    {"QZAccInterposer2Tray", "on"},
    {"QZAccLctTray", "on"},
    {"QZAccBypass", "on"},
    {"QZAccA3TrayKit", "on"},
    {"QZAccCoolingUnit", "on"},
    {"QZAccSpecialTonerUnit", "on"},
    {"QZPunchUnit", "2and3holestypeus"},
};

// Keeps the names of the items of the last list the database notified.
class ChangeRecorder : public platform::Object {
public:
    std::string className() const override { return "QZ52M7K4_CLS_ChangeRecorder"; }
    void itemsChanged(const PSDItemList& items) {
        for (const auto& item : items) {
            names.insert(item->name());
        }
    }
    std::set<std::string> names;
};

// The reference database of a PPD with the given installable-option defaults; the PPD file is
// removed again when the object goes.
class ReferenceDB {
public:
    explicit ReferenceDB(const std::vector<std::pair<std::string, std::string>>& installed,
                         const char* model = ReferenceModelId)
        : path_(referencePpdWith(installed)), ppd_(ppdOpenFile(path_.c_str())) {
        if (ppd_ != nullptr) {
            db = CapsDB::capsDBWithDirectory(ReferencePsdDir, ppd_, model);
        }
        if (db) {
            db->addItemObserver(recorder_, &ChangeRecorder::itemsChanged);
        }
    }
    ~ReferenceDB() {
        db.reset();
        if (ppd_ != nullptr) {
            ppdClose(ppd_);
        }
        std::filesystem::remove(path_);
    }
    ReferenceDB(const ReferenceDB&) = delete;
    ReferenceDB& operator=(const ReferenceDB&) = delete;

    // The names of the items a further constraint pass changes (values or choice flags).
    std::set<std::string> secondPassChanges() const {
        recorder_->names.clear();
        db->validate(); // already in priority order: one more pass, its changes notified
        return recorder_->names;
    }
    std::string value(const std::string& item) const {
        return db->item(item)->value()->stringValue().value_or("<none>");
    }

    std::shared_ptr<CapsDB> db;

private:
    std::string path_;
    ppd_file_t* ppd_;
    std::shared_ptr<ChangeRecorder> recorder_ = std::make_shared<ChangeRecorder>();
};

struct Configuration {
    const char* name;
    std::vector<std::pair<std::string, std::string>> installed;
    const char* model;
};
const Configuration kConfigurations[] = {
    {"as shipped", {}, ReferenceModelId},
    {"everything installed", kEverythingInstalled, ReferenceModelId},
    {"second model as shipped", {}, SecondModelId},
};

// The reason one pass is enough: every condition reads an item that the pass has already visited
// (database order is priority order), so no later rule changes what an earlier one read.
TEST(ReferenceSettling, EveryConditionReadsAnItemEarlierInTheOrder) {
    for (const Configuration& configuration : kConfigurations) {
        ReferenceDB reference(configuration.installed, configuration.model);
        ASSERT_TRUE(reference.db) << configuration.name;
        std::set<std::string> visited;
        auto check = [&](const std::string& item, const ConstraintList& constraints) {
            for (const auto& constraint : constraints) {
                for (const auto& condition : constraint->conditionList()) {
                    const std::string& read = condition->name();
                    EXPECT_TRUE(visited.count(read) != 0 || !reference.db->hasItem(read))
                        << configuration.name << ": " << item << " reads " << read;
                }
            }
        };
        for (const auto& item : reference.db->itemList()) {
            visited.insert(item->name());
            check(item->name(), item->constraints());
            if (const auto pickOne = std::dynamic_pointer_cast<PickOneItem>(item)) {
                for (const auto& element : pickOne->elementList()) {
                    check(item->name(), element->constraints());
                }
            }
        }
    }
}

TEST(ReferenceSettling, OnePassSettlesTheDatabaseAfterLoading) {
    for (const Configuration& configuration : kConfigurations) {
        ReferenceDB reference(configuration.installed, configuration.model);
        ASSERT_TRUE(reference.db) << configuration.name;
        EXPECT_EQ(reference.secondPassChanges(), std::set<std::string>{}) << configuration.name;
    }
}

// Every choice of every pick-one item, set alone on the loaded database: the pass that the
// change runs leaves nothing for a second pass, so observers never see stale states.
TEST(ReferenceSettling, OnePassSettlesTheDatabaseAfterEverySingleChoice) {
    for (const Configuration& configuration : kConfigurations) {
        ReferenceDB reference(configuration.installed, configuration.model);
        ASSERT_TRUE(reference.db) << configuration.name;
        const auto loaded = reference.db->createSnapshot();
        std::size_t tried = 0;
        for (const auto& item : reference.db->itemList()) {
            const auto pickOne = std::dynamic_pointer_cast<PickOneItem>(item);
            if (!pickOne) {
                continue;
            }
            for (const auto& element : pickOne->elementList()) {
                ASSERT_TRUE(reference.db->restoreSnapshot(*loaded));
                (void)reference.secondPassChanges(); // choice flags of the loaded state again
                reference.db->setValue(element->value(), item->name(), false);
                ++tried;
                EXPECT_EQ(reference.secondPassChanges(), std::set<std::string>{})
                    << configuration.name << ": " << item->name() << "="
                    << element->value()->stringValue().value_or("");
            }
        }
        EXPECT_GT(tried, 1000u) << configuration.name;
    }
}

// A choice the installed units do not offer falls back to the item's neutral choice (off, none,
// automatic) or its default, never to another real finishing or size.
TEST(ReferenceFinishing, AnUnavailableChoiceFallsBackToTheNeutralChoice) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> installed;
        const char* item;
        const char* asked;
        const char* expected;
    } cases[] = {
        {{{"QZAccFinStpl", "on"}}, "staple", "2atcenter", "off"},
        {{}, "finishingtype", "ringbind", "standard"},
        {{}, "documentsize", "12x18", "a4"},
        {{{"QZAccFinStpl", "on"}, {"QZPunchUnit", "4holestypene"}}, "punch", "2atleft", "off"},
        {{{"QZAccFinStpl", "on"}, {"QZPunchUnit", "2and3holestypeus"}},
         "punch",
         "multiatleft",
         "off"},
        {{{"QZAccFinStpl", "on"}}, "outputtray", "stackeruppertray", "printerdefault"},
        {{{"QZAccRingBinder", "on"}}, "layouttype", "booklet", "standard"},
        {{}, "standardpages_inputtray", "tray5", "autotrayselect"},
    };
    for (const Case& c : cases) {
        ReferenceDB reference(c.installed);
        ASSERT_TRUE(reference.db);
        if (std::string(c.item) == "layouttype") { // a booklet cannot be ring-bound
            reference.db->setValue(Value::valueWithString("ringbind"), "finishingtype", true);
            ASSERT_EQ(reference.value("finishingtype"), "ringbind");
        }
        reference.db->setValue(Value::valueWithString(c.asked), c.item, true);
        EXPECT_EQ(reference.value(c.item), c.expected) << c.item << "=" << c.asked;
    }
}

} // namespace
} // namespace qz

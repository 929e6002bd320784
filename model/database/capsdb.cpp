// The settings database: loading from the definitions, reads that answer copies, value changes
// with one constraint pass each and their notification, sorting and snapshots.
#include "model/database/capsdb.h"

#include "base/driverlog.h"
#include "model/psd/psdparser.h"
#include "platform/foundation/bundle.h"
#include "qz/vocabulary.h"

#include <algorithm>
#include <unordered_set>

namespace qz {

namespace {

// The item whose display text also counts when values are set in bulk.
constexpr const char* kDocumentSizeItem = vocabulary::psd_documentsize;

bool sameDisplayText(const ValuePtr& a, const ValuePtr& b) {
    // Two absent display texts count as different, so setValues treats a document size without
    // display texts as changed.
    if (!a || !b || !a->localizedValue() || !b->localizedValue()) {
        return false;
    }
    return *a->localizedValue() == *b->localizedValue();
}

void append(PSDItemList& list, const PSDItemList& more) {
    list.insert(list.end(), more.begin(), more.end());
}

} // namespace

CDBSnapshot::CDBSnapshot(PSDItemList psdItemList) : psdItemList_(std::move(psdItemList)) {}

CapsDB::CapsDB() : notifier_(std::make_shared<ItemChangeNotifier>()) {}

std::shared_ptr<CapsDB> CapsDB::capsDBWithDirectory(const std::string& directory, ppd_file_t* ppd,
                                                    const std::string& modelName) {
    // The caller gets a database even when loading fails; it then holds no items, and the failure
    // shows only in the log.
    auto db = std::make_shared<CapsDB>();
    static_cast<void>(db->loadItemsFromDirectory(directory, ppd, modelName)); // empty if not
    return db;
}

std::shared_ptr<CapsDB> CapsDB::capsDBWithBundle(const platform::Bundle* bundle, ppd_file_t* ppd,
                                                 const std::string& modelName) {
    auto db = std::make_shared<CapsDB>();
    static_cast<void>(db->loadItemsFromBundle(bundle, ppd, modelName)); // empty if not
    return db;
}

bool CapsDB::loadItemsFromDirectory(const std::string& directory, ppd_file_t* ppd,
                                    const std::string& modelName) {
    const PSDItemList items =
        PSDParser::parser()->psdItemListForDirectory(directory, ppd, modelName);
    if (items.empty()) {
        writeLog(LogLevel::Full, "ERROR: no settings items defined in %s for the model \"%s\"",
                 directory.c_str(), modelName.c_str());
        return false;
    }
    // The order matters. The items must be stored before the PPD choices are added, because
    // updateItem ignores names it does not know, and validate comes last so that sorting and the
    // first constraint pass see the extended items.
    for (const auto& item : items) {
        addItem(item);
    }
    addPickOneElementsFromPPDFile(ppd);
    validate();
    return true;
}

bool CapsDB::loadItemsFromBundle(const platform::Bundle* bundle, ppd_file_t* ppd,
                                 const std::string& modelName) {
    if (bundle == nullptr) {
        writeLog(LogLevel::Full, "ERROR: no bundle to load the settings items of \"%s\" from",
                 modelName.c_str());
        return false;
    }
    return loadItemsFromDirectory(bundle->resourcePath(), ppd, modelName);
}

void CapsDB::addPickOneElementsFromPPDFile(ppd_file_t* ppd) {
    for (const auto& item : pickOnesByAppendingElementsFromPPDFile(ppd)) {
        // The extended items are copies, so the new choices take effect only once they replace the
        // stored items.
        updateItem(item);
    }
}

PSDItemPtr CapsDB::item(const std::string& itemName) const {
    const PSDItemPtr stored = psdItemDict_.objectForKey(itemName);
    // Changing the copy does not change the database; a change has to come back through setValue
    // or updateItem.
    return stored ? stored->copy() : nullptr;
}

PSDItemList CapsDB::itemList() const {
    PSDItemList list;
    list.reserve(psdItemDict_.count());
    for (const auto& stored : psdItemDict_.allValues()) {
        list.push_back(stored->copy());
    }
    return list;
}

std::shared_ptr<PSDItemDict> CapsDB::itemDict() const {
    return psdItemDict_.mutableCopyDeep();
}

void CapsDB::addItem(const PSDItemPtr& item) {
    // The first item of a name wins; a later duplicate is ignored without a log entry.
    if (!item || psdItemDict_.containsKey(item->name())) {
        return;
    }
    psdItemDict_.setObject(item, item->name());
}

// The counterpart of addItem: it replaces only an item that is already there. It neither runs a
// constraint pass nor notifies, so the callers do what they need of that.
void CapsDB::updateItem(const PSDItemPtr& item) {
    if (!item || !psdItemDict_.containsKey(item->name())) {
        return;
    }
    psdItemDict_.setObject(item, item->name());
}

bool CapsDB::setValue(const ValuePtr& value, const std::string& itemName) {
    return setValue(value, itemName, true);
}

bool CapsDB::setValue(const ValuePtr& value, const std::string& itemName, bool bloadcast) {
    const PSDItemPtr stored = psdItemDict_.objectForKey(itemName);
    // An equal value counts as success without a constraint pass or a notification.
    if (stored && valuesEqual(stored->value(), value)) {
        return true;
    }
    bool success = false;
    if (stored) {
        stored->setValue(value);
        // The item decides what it takes, so success is found by reading the value back. The
        // constraint pass below runs even when the value was refused or the item is unknown.
        success = valuesEqual(stored->value(), value);
    }
    const PSDItemList changed = QV_updateConstraint(psdItemDict_);
    if (bloadcast && success) {
        // Copied after the pass, so listeners get the value the item has once the constraints have
        // been applied.
        PSDItemList list{stored->copy()};
        append(list, changed);
        notifier_->queueItems(list);
    }
    return success;
}

bool CapsDB::setValueAuto(const ValuePtr& value, const std::string& itemName, bool bloadcast) {
    const PSDItemPtr stored = psdItemDict_.objectForKey(itemName);
    if (!stored) {
        return false;
    }
    if (valuesEqual(stored->value(), value)) {
        return true;
    }
    // Unlike setValue, this goes past the item's constraints. The constraint pass runs only
    // together with the notification, so with bloadcast false the other items keep their state
    // until the next pass.
    stored->setValueIgnoreConstraint(value);
    const bool success = valuesEqual(stored->value(), value);
    if (success && bloadcast) {
        PSDItemList list{stored};
        append(list, QV_updateConstraint(psdItemDict_));
        notifier_->queueItems(list);
    }
    return success;
}

PSDItemList CapsDB::setValues(const PSDValueDict& values) {
    PSDItemList accepted;
    PSDItemList rejected;
    for (const auto& name : values.keyEnumerator()) {
        const PSDItemPtr stored = psdItemDict_.objectForKey(name);
        if (!stored) {
            continue;
        }
        const ValuePtr given = values.objectForKey(name);
        bool changed = !valuesEqual(stored->value(), given);
        // For the document size, equal values may still carry different display texts, and a new
        // display text alone is reason enough to set the value.
        if (!changed && name == kDocumentSizeItem) {
            changed = !sameDisplayText(stored->value(), given);
        }
        if (!changed) {
            continue;
        }
        // All values are set before the single pass further down, so the constraints judge the
        // whole set and not a half-applied one.
        stored->setValue(given);
        PSDItemPtr copy = stored->copy();
        (valuesEqual(copy->value(), given) ? accepted : rejected).push_back(std::move(copy));
    }
    const PSDItemList passChanged = QV_updateConstraint(psdItemDict_);
    std::unordered_set<std::string> passNames;
    for (const auto& item : passChanged) {
        passNames.insert(item->name());
    }
    // The accepted copies date from before the pass, so where the pass changed an item again its
    // newer copy is used instead. If A and B were accepted and the pass changed B and C, the list
    // is A, B, C with B as the pass left it.
    PSDItemList list;
    for (auto& item : accepted) {
        if (passNames.count(item->name()) == 0) {
            list.push_back(std::move(item));
        }
    }
    append(list, passChanged);
    notifier_->queueItems(list);
    // The refused items go back to the caller as copies that show the value each kept; they are
    // announced only if the pass changed them.
    return rejected;
}

void CapsDB::restoreDefaults() {
    restoreDefaultsForItems(psdItemDict_.keyEnumerator());
}

void CapsDB::restoreDefaultsForItems(const std::vector<std::string>& itemNames) {
    PSDItemList list;
    for (const auto& name : itemNames) {
        const PSDItemPtr stored = psdItemDict_.objectForKey(name);
        if (!stored) {
            continue;
        }
        stored->restoreDefault();
        PSDItemPtr copy = stored->copy();
        // An item that did not end up at its default is left out of this list; it is announced
        // only if the constraint pass changes it.
        if (valuesEqual(copy->value(), copy->defaultValue())) {
            list.push_back(std::move(copy));
        }
    }
    append(list, QV_updateConstraint(psdItemDict_));
    notifier_->queueItems(list);
}

void CapsDB::validate() {
    // Sorting comes first because the constraint pass visits the items in dictionary order.
    psdItemDict_ = QV_sortItems(psdItemDict_);
    notifier_->queueItems(QV_updateConstraint(psdItemDict_));
}

const std::vector<std::string>& CapsDB::snapshotSkippedItemNames() {
    static const std::vector<std::string> kSkipped = {
        vocabulary::psd_menulist, vocabulary::psd_pwmkNamelist, vocabulary::psd_padcNamelist,
        vocabulary::psd_specialtonerNamelist};
    return kSkipped;
}

std::shared_ptr<CDBSnapshot> CapsDB::createSnapshot() const {
    const auto& skipped = snapshotSkippedItemNames();
    PSDItemList list;
    for (const auto& stored : psdItemDict_.allValues()) {
        // The skipped items are not in the snapshot, so restoring it leaves them as they are at
        // that time.
        if (std::find(skipped.begin(), skipped.end(), stored->name()) == skipped.end()) {
            list.push_back(stored->copy());
        }
    }
    return std::make_shared<CDBSnapshot>(std::move(list));
}

bool CapsDB::restoreSnapshot(const CDBSnapshot& snapshot) {
    PSDItemList notified;
    notified.reserve(snapshot.psdItemList().size());
    for (const auto& saved : snapshot.psdItemList()) {
        if (!saved) {
            continue;
        }
        // The database gets its own copy, so later changes do not reach the snapshot and it can be
        // restored again. The listeners get a second copy. No constraint pass follows, as the
        // items are put back in the state they were saved in.
        updateItem(saved->copy());
        notified.push_back(saved->copy());
    }
    notifier_->queueItems(notified);
    return true;
}

PSDItemList CapsDB::QV_updateConstraint(PSDItemDict& psdItemDict) {
    // A call that arrives while a pass is running, for example from within applyConstraints,
    // returns an empty list instead of starting a nested pass.
    if (isUpdatingConstraints_) {
        return {};
    }
    isUpdatingConstraints_ = true;
    PSDItemList changed;
    // One walk over the items, not repeated until nothing changes: an item visited early does not
    // see what a later one changes in the same pass. An item that others depend on therefore needs
    // a lower priority number than they have.
    for (const auto& stored : psdItemDict.allValues()) {
        if (stored->applyConstraints(psdItemDict)) {
            changed.push_back(stored->copy());
        }
    }
    isUpdatingConstraints_ = false;
    return changed;
}

PSDItemDict CapsDB::QV_sortItems(const PSDItemDict& psdItemDict) {
    PSDItemList items = psdItemDict.allValues();
    // Lower numbers come first, and the stable sort keeps items of equal priority in their
    // previous order: A with 2, B with 1 and C with 1 become B, C, A.
    std::stable_sort(items.begin(), items.end(), [](const PSDItemPtr& a, const PSDItemPtr& b) {
        return a->priority() < b->priority();
    });
    PSDItemDict sorted(items.size());
    for (const auto& item : items) {
        sorted.setObject(item, item->name());
    }
    return sorted;
}

} // namespace qz

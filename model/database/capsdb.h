// The settings database: the printer's settings items in priority order, built from the PSD
// definition files and the queue's PPD. Reads answer copies; every change of values runs one
// constraint pass over all items and reports the changed items to the observers.
#pragma once

#include "model/database/itemchangenotifier.h"
#include "model/items/ordereddictionary.h"
#include "model/items/psditem.h"
#include "model/items/value.h"
#include "model/ppd/ppdhandle.h"
#include "platform/foundation/object.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Bundle;
}

namespace qz {

// Item name to value, in the order the values are to be set.
using PSDValueDict = OrderedDictionary<ValuePtr>;

// Copies of a database's items, kept for undo.
class CDBSnapshot : public platform::Object {
public:
    // Keeps the list.
    explicit CDBSnapshot(PSDItemList psdItemList);

    std::string className() const override { return "QZ52M7K4_CLS_CDBSnapshot"; }

    const PSDItemList& psdItemList() const { return psdItemList_; }

private:
    PSDItemList psdItemList_;
};

// The settings database; belongs to one thread, nothing is locked.
class CapsDB : public platform::Object {
public:
    // An empty database with a new notifier.
    CapsDB();
    CapsDB(const CapsDB&) = delete;
    CapsDB& operator=(const CapsDB&) = delete;

    // A database loaded from the folder's definition files and the PPD (which may be null);
    // empty when nothing could be loaded. Never nullptr.
    static std::shared_ptr<CapsDB> capsDBWithDirectory(const std::string& directory,
                                                       ppd_file_t* ppd,
                                                       const std::string& modelName);
    // The same for the bundle's resource folder.
    static std::shared_ptr<CapsDB> capsDBWithBundle(const platform::Bundle* bundle, ppd_file_t* ppd,
                                                    const std::string& modelName);

    std::string className() const override { return "QZ52M7K4_CLS_CapsDB"; }

    // Loads the items, adds the PPD's choices and runs the first pass; false (and nothing
    // else happens) when the definitions give no item.
    [[nodiscard]] bool loadItemsFromDirectory(const std::string& directory, ppd_file_t* ppd,
                                              const std::string& modelName);
    [[nodiscard]] bool loadItemsFromBundle(const platform::Bundle* bundle, ppd_file_t* ppd,
                                           const std::string& modelName);

    // Replaces the pick-one items named by the PPD's "QZPickOneExtItems" entries by copies
    // with the stored choices appended.
    void addPickOneElementsFromPPDFile(ppd_file_t* ppd);
    // The extended copies, one per usable "QZPickOneExtItems" entry, in PPD order; entries
    // that name no pick-one item of the database, or are malformed, are skipped (and logged).
    PSDItemList pickOnesByAppendingElementsFromPPDFile(ppd_file_t* ppd) const;

    std::size_t count() const { return psdItemDict_.count(); }
    [[nodiscard]] bool hasItem(const std::string& itemName) const {
        return psdItemDict_.containsKey(itemName);
    }
    // A new copy of the stored item, or nullptr when the database lacks the name.
    PSDItemPtr item(const std::string& itemName) const;
    // Copies of all items in database order.
    PSDItemList itemList() const;
    // A new dictionary of item copies in database order.
    std::shared_ptr<PSDItemDict> itemDict() const;

    // Stores the item object itself unless its name is present (or the item is null).
    void addItem(const PSDItemPtr& item);
    // Replaces the stored item of the same name by the object itself, keeping its place;
    // nothing when the name is not present.
    void updateItem(const PSDItemPtr& item);
    void removeAllItems() { psdItemDict_.removeAllObjects(); }

    // setValue(value, itemName, true).
    bool setValue(const ValuePtr& value, const std::string& itemName);
    // Offers the value to the item, runs the constraint pass and, when broadcasting and the
    // item took the value, notifies its copy and the pass's changes. false when the item
    // refused the value or the database lacks the name.
    bool setValue(const ValuePtr& value, const std::string& itemName, bool bloadcast);
    // Stores a computed value without the item's checks; only when it was stored and
    // broadcasting, runs the pass and notifies the stored item itself and the pass's changes.
    // false for a name the database lacks.
    bool setValueAuto(const ValuePtr& value, const std::string& itemName, bool bloadcast);
    // Sets many values with one pass and one notification; answers copies of the items that
    // refused their value.
    PSDItemList setValues(const PSDValueDict& values);
    // restoreDefaultsForItems with every name in database order.
    void restoreDefaults();
    // Restores the items' defaults, runs the pass and notifies (also items already at default).
    void restoreDefaultsForItems(const std::vector<std::string>& itemNames);
    // Sorts by priority, runs the pass and notifies its changes (also when there are none).
    void validate();

    // Copies of all items but the name lists of the dialog's menus.
    std::shared_ptr<CDBSnapshot> createSnapshot() const;
    // Stores copies of the snapshot's items (so a snapshot can be restored again and again)
    // and notifies copies of them; no constraint pass. Always true.
    bool restoreSnapshot(const CDBSnapshot& snapshot);

    // Registers an observer with the notifier (held weakly).
    void addItemObserver(const std::shared_ptr<platform::Object>& observer,
                         ItemObserverOperation selector) {
        notifier_->addItemObserver(observer, std::move(selector));
    }
    template <typename T>
    void addItemObserver(const std::shared_ptr<T>& observer,
                         void (T::*selector)(const PSDItemList&)) {
        notifier_->addItemObserver(observer, selector);
    }

    const PSDItemDict& psdItemDict() const { return psdItemDict_; }
    const std::shared_ptr<ItemChangeNotifier>& notifier() const { return notifier_; }
    [[nodiscard]] bool isUpdatingConstraints() const { return isUpdatingConstraints_; }

    // Names left out of snapshots.
    static const std::vector<std::string>& snapshotSkippedItemNames();

private:
    // The test suite's window on the pass guard, which no public operation can reach.
    friend struct CapsDBInternals;

    // The constraint pass over the live dictionary: copies of the items whose rule changed
    // something; an empty list when a pass is already running.
    PSDItemList QV_updateConstraint(PSDItemDict& psdItemDict);
    // A new dictionary in ascending priority (stable: equal priorities keep their order).
    static PSDItemDict QV_sortItems(const PSDItemDict& psdItemDict);
    void setIsUpdatingConstraints(bool updating) { isUpdatingConstraints_ = updating; }

    PSDItemDict psdItemDict_;
    std::shared_ptr<ItemChangeNotifier> notifier_;
    bool isUpdatingConstraints_ = false;
};

} // namespace qz

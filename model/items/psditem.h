// The protocol every settings item answers (name, default, value, flags, constraints), and the
// live dictionary item name -> item that constraints and conditions are evaluated against.
#pragma once

#include "model/items/ordereddictionary.h"
#include "model/items/value.h"
#include "platform/foundation/object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Bundle;
}

namespace qz {

class Constraint;
class PSDItem;
using ConstraintPtr = std::shared_ptr<Constraint>;
using ConstraintList = std::vector<ConstraintPtr>;
using PSDItemPtr = std::shared_ptr<PSDItem>;
// The database's items by name, in database order.
using PSDItemDict = OrderedDictionary<PSDItemPtr>;

// What code outside the model uses of a settings item (plus the kind-specific operations).
class PSDItem : public platform::Object {
public:
    // The item's constraints (a copy of the list holding the same constraint objects).
    virtual ConstraintList constraints() const = 0;
    // Appends a constraint (no duplicate check).
    virtual void addConstraint(ConstraintPtr constraint) = 0;
    // Runs the item's constraint rule against the live dictionary; true when the value, hidden
    // or constrained flag changed.
    [[nodiscard]] virtual bool applyConstraints(const PSDItemDict& items) = 0;
    // The display text of a value of this item (bundle may be null: no translations).
    virtual std::string localizeValue(const ValuePtr& value,
                                      const platform::Bundle* bundle) const = 0;
    // Sets a copy of the default when the value differs from it.
    virtual void restoreDefault() = 0;
    // Stores a copy of the value when it differs, without the kind's checks.
    virtual void setValueIgnoreConstraint(const ValuePtr& value) = 0;
    virtual const std::string& name() const = 0;
    virtual ValuePtr defaultValue() const = 0;
    [[nodiscard]] virtual bool defaultHidden() const = 0;
    [[nodiscard]] virtual bool restorable() const = 0;
    // The current value (nullptr when a fixed value resolved to nothing).
    virtual ValuePtr value() const = 0;
    // Offers a value; the item keeps it only when its kind accepts it (callers compare after).
    virtual void setValue(const ValuePtr& value) = 0;
    virtual std::int32_t priority() const = 0;
    [[nodiscard]] virtual bool hidden() const = 0;
    [[nodiscard]] virtual bool isConstrained() const = 0;

    // A copy of the item: values copied, constraints (and choices) shared.
    virtual PSDItemPtr copy() const = 0;
    // Item equality of the item's kind.
    [[nodiscard]] virtual bool isEqual(const PSDItem* other) const = 0;
    [[nodiscard]] bool isEqual(const PSDItemPtr& other) const { return isEqual(other.get()); }
};

// Whether at least one item of the list has a name of the collection of names.
template <typename Names>
[[nodiscard]] bool containsPSDItemNames(const std::vector<PSDItemPtr>& items, const Names& names) {
    for (const PSDItemPtr& item : items) {
        if (!item) {
            continue;
        }
        for (const auto& name : names) {
            if (item->name() == name) {
                return true;
            }
        }
    }
    return false;
}

} // namespace qz

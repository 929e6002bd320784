// The base settings item: construction with macro defaults, copies, equality, the constraint
// rule and the display text of a value.
#include "model/items/commonitem.h"

#include "model/items/macroparser.h"
#include "platform/foundation/bundle.h"

namespace qz {
namespace {

// The default a definition gives, with a "@measure:" macro resolved.
ValuePtr resolvedDefault(const ValuePtr& defaultValue) {
    // The order of the tests matters: the string is dereferenced only once the value and its
    // string are known to exist. Whatever is not a macro passes through as the same object.
    if (!defaultValue || !defaultValue->stringValue() ||
        !PSDMacroParser::isMacroString(*defaultValue->stringValue())) {
        return defaultValue;
    }
    return Value::valueWithString(
        PSDMacroParser::parseMeasureMacroString(*defaultValue->stringValue()));
}

ValuePtr copyOrNull(const ValuePtr& value) {
    return value ? value->copy() : nullptr;
}

} // namespace

CommonItem::CommonItem(std::string name, ValuePtr defaultValue, bool restorable, bool defaultHidden,
                       std::int32_t priority, ValuePtr value, bool hidden, bool isConstrained,
                       ConstraintList constraintList)
    : name_(std::move(name)), defaultValue_(std::move(defaultValue)), defaultHidden_(defaultHidden),
      restorable_(restorable), value_(std::move(value)), priority_(priority), hidden_(hidden),
      isConstrained_(isConstrained), constraintList_(std::move(constraintList)) {}

// The flags start out unconstrained, with the current visibility taken from the default one. The
// value is passed as nullptr at first because the resolved default exists only once the delegated
// constructor has run.
CommonItem::CommonItem(std::string name, ValuePtr defaultValue, bool restorable, bool defaultHidden,
                       std::int32_t priority)
    : CommonItem(std::move(name), resolvedDefault(defaultValue), restorable, defaultHidden,
                 priority, nullptr, defaultHidden, false, ConstraintList()) {
    // Value and default are one shared object from here on. That holds up because the setters
    // below swap the pointer and leave the object itself untouched.
    value_ = defaultValue_;
}

// Both values are duplicated, so the copy's values are separate objects from the original's. The
// constraint list copies only pointers: original and copy share the constraint objects, and
// altering one would affect both.
CommonItem::CommonItem(const CommonItem& other)
    : PSDItem(other), name_(other.name_), defaultValue_(copyOrNull(other.defaultValue_)),
      defaultHidden_(other.defaultHidden_), restorable_(other.restorable_),
      value_(copyOrNull(other.value_)), priority_(other.priority_), hidden_(other.hidden_),
      isConstrained_(other.isConstrained_), constraintList_(other.constraintList_) {}

CommonItemPtr CommonItem::commonItemWithName(std::string name, ValuePtr defaultValue,
                                             bool restorable, bool defaultHidden,
                                             std::int32_t priority) {
    return std::make_shared<CommonItem>(std::move(name), std::move(defaultValue), restorable,
                                        defaultHidden, priority);
}

std::string CommonItem::description() const {
    return className() + " {name:\"" + name_ + "\", value:\"" + describeOrNull(value_.get()) +
           "\", constraints:" + describeList(constraintList_) + "}";
}

// Order of adding is order of precedence, since applyItemConstraints stops at the first active
// entry. Null is dropped here because that loop dereferences entries unchecked.
void CommonItem::addConstraint(ConstraintPtr constraint) {
    if (constraint) {
        constraintList_.push_back(std::move(constraint));
    }
}

// Keeps the caller's object itself, unlike setValueIgnoreConstraint, which stores a copy and
// leaves an equal value in place. Both ignore null, so neither can clear the value.
void CommonItem::setValue(const ValuePtr& value) {
    if (value) {
        value_ = value;
    }
}

void CommonItem::setValueIgnoreConstraint(const ValuePtr& value) {
    if (value && !valuesEqual(value, value_)) {
        value_ = value->copy();
    }
}

// Copies the default so that the two stay separate objects; a value already equal to it is left
// alone.
void CommonItem::restoreDefault() {
    if (!valuesEqual(value_, defaultValue_)) {
        value_ = copyOrNull(defaultValue_);
    }
}

// Resolves a constraint's fixed value: plain values come back unchanged, a measure macro becomes
// its text, and an item reference yields the value object that item holds right now. The answer
// therefore depends on whether the referenced item was already updated in the same pass. An absent
// item or an unrecognised macro gives nullptr.
ValuePtr CommonItem::QV_applyMacroFromValue(const ValuePtr& value, const PSDItemDict& psdItemDict) {
    if (!value || !value->stringValue() || !PSDMacroParser::isMacroString(*value->stringValue())) {
        return value;
    }
    const std::string& text = *value->stringValue();
    if (std::optional<std::string> measured = PSDMacroParser::parseMeasureMacroString(text)) {
        return Value::valueWithString(*measured);
    }
    if (std::optional<std::string> name = PSDMacroParser::parseRefitemMacroString(text)) {
        PSDItemPtr item = psdItemDict.objectForKey(*name);
        return item ? item->value() : nullptr;
    }
    return nullptr;
}

// Only the first active constraint counts; later ones are not even asked. The result tells whether
// value, constrained flag or hidden flag changed. For example, a visible, unconstrained item whose
// second constraint becomes active, hides it and fixes no value answers true; the same call
// repeated answers false.
bool CommonItem::applyItemConstraints(const PSDItemDict& items) {
    ConstraintPtr active;
    for (const ConstraintPtr& constraint : constraintList_) {
        if (constraint->isActiveForItems(items)) {
            active = constraint;
            break;
        }
    }
    // Without an active constraint both flags fall back to false, while the value stays as it was
    // last set.
    bool newConstrained = active != nullptr;
    bool newHidden = active ? active->hidden() : false;
    bool valueChanged = false;
    if (active && active->fixedValue()) {
        ValuePtr resolved = QV_applyMacroFromValue(active->fixedValue(), items);
        if (!valuesEqual(resolved, value_)) {
            value_ = resolved;
            valueChanged = true;
        }
    }
    // The flags may be unchanged although the fixed value was just replaced, so the value's own
    // result must be returned here.
    if (newConstrained == isConstrained_ && newHidden == hidden_) {
        return valueChanged;
    }
    isConstrained_ = newConstrained;
    hidden_ = newHidden;
    return true;
}

bool CommonItem::applyConstraints(const PSDItemDict& items) {
    return applyItemConstraints(items);
}

// Tries the value's own localized text first, then the bundle under item name and stored string,
// then under the stored string alone. An item "Tray" with the value "Auto" looks up "Tray_Auto"
// before "Auto", so one word can be translated differently per item.
std::string CommonItem::localizedTextOfValue(const ValuePtr& value,
                                             const platform::Bundle* bundle) const {
    if (!value) {
        return std::string();
    }
    if (value->localizedValue()) {
        return *value->localizedValue();
    }
    std::string stored = value->stringValue().value_or(std::string());
    if (bundle == nullptr) {
        return stored;
    }
    std::string key = name_ + "_" + stored;
    std::string text = bundle->localizedString(key, "");
    // An answer equal to the key counts as no translation found.
    if (text != key) {
        return text;
    }
    return bundle->localizedString(stored, "");
}

std::string CommonItem::localizeValue(const ValuePtr& value, const platform::Bundle* bundle) const {
    return localizedTextOfValue(value, bundle);
}

PSDItemPtr CommonItem::copy() const {
    return std::shared_ptr<CommonItem>(new CommonItem(*this));
}

// The cast gives null for a null pointer and for an item of another kind, so both compare unequal.
bool CommonItem::isEqual(const PSDItem* other) const {
    if (other == this) {
        return true;
    }
    auto item = dynamic_cast<const CommonItem*>(other);
    return item && compare(*item);
}

bool CommonItem::compare(const CommonItem& other) const {
    return name_ == other.name_ && valuesEqual(defaultValue_, other.defaultValue_) &&
           defaultHidden_ == other.defaultHidden_ && restorable_ == other.restorable_ &&
           valuesEqual(value_, other.value_) && priority_ == other.priority_ &&
           hidden_ == other.hidden_ && constraintListsEqual(constraintList_, other.constraintList_);
}

} // namespace qz

// The attribute switch of the panels.
#include "dialog/controls/udraswitch.h"

#include "base/driverlog.h"
#include "platform/appkit/button.h"
#include "platform/appkit/matrix.h"
#include "platform/appkit/popupbutton.h"
#include "platform/appkit/registration.h"
#include "platform/appkit/tableview.h"
#include "platform/foundation/keyvalue.h"

namespace qz {

void UDRASwitch::awakeFromNib() {
    QV_initUDRA();
}

// Turns empty attribute strings into unset ones, so that choosing them later assigns no value
// instead of an empty text. The loop ends at the first key the object does not answer to; 50 is
// only an upper bound above the twenty attributes.
void UDRASwitch::QV_initUDRA() {
    for (int n = 1; n < 50; ++n) {
        const std::string key = "attrValue" + std::to_string(n);
        if (!platform::respondsToSelector(*this, key)) {
            break;
        }
        if (const auto value = attrValue(n); value && value->empty()) {
            setAttrValue(n, std::nullopt);
        }
    }
}

std::optional<int> UDRASwitch::attributeNumberForSender(const platform::Object& sender) {
    // A pop-up button is also an NSButton in AppKit, so it must be tested first or it would be
    // read as on or off. Its index counts from 0 and the attributes from 1; no selection, index
    // -1, gives 0, which switchAttrValue rejects.
    if (const auto* popUp = dynamic_cast<const platform::NSPopUpButton*>(&sender)) {
        return static_cast<int>(popUp->indexOfSelectedItem()) + 1;
    }
    if (const auto* button = dynamic_cast<const platform::NSButton*>(&sender)) {
        // Any state other than on, the mixed one included, selects attribute 1.
        return button->state() == platform::NSControlStateValueOn ? 2 : 1;
    }
    if (const auto* matrix = dynamic_cast<const platform::NSMatrix*>(&sender)) {
        // Cells are numbered row by row: with 3 columns, row 1 and column 2 give 1 * 3 + 2 + 1 =
        // 6.
        return static_cast<int>(matrix->selectedRow() * matrix->numberOfColumns() +
                                matrix->selectedColumn() + 1);
    }
    if (const auto* table = dynamic_cast<const platform::NSTableView*>(&sender)) {
        return static_cast<int>(table->selectedRow()) + 1;
    }
    return std::nullopt;
}

// A missing sender or one of an unsupported kind is ignored silently, while a number out of range
// is logged.
void UDRASwitch::switchAttrValue(const std::shared_ptr<platform::Object>& sender) {
    const auto number = sender ? attributeNumberForSender(*sender) : std::nullopt;
    if (!number) {
        return;
    }
    // A selection beyond the twenty attributes (or none) names no attribute: nothing changes.
    if (*number < 1 || *number > AttrValueCount) {
        writeLog(LogLevel::Light, "ERROR: UDRASwitch: the selection names attribute %d of %d",
                 *number, AttrValueCount);
        return;
    }
    // An attribute that was never set is passed on too, and so assigns no value to the key.
    QV_setAttrValue(attrValue(*number));
}

// Writes through key-value access, so attrKey_ can name whichever property the target view offers.
// A refused assignment is only logged; the caller gets no sign of it.
void UDRASwitch::QV_setAttrValue(const std::optional<std::string>& value) {
    const auto target = view();
    if (!target) {
        return;
    }
    std::string error;
    // An unset attribute becomes an empty ObjectValue, which is distinct from one holding an empty
    // string.
    const platform::ObjectValue assigned =
        value ? platform::ObjectValue(*value) : platform::ObjectValue();
    if (!platform::setValueForKey(*target, attrKey_, assigned, error)) {
        writeLog(LogLevel::Light, "ERROR: UDRASwitch: %s", error.c_str());
    }
}

// Attribute 1 is the one that a first item, a first row or a button that is off selects.
void UDRASwitch::QV_initValue() {
    QV_setAttrValue(attrValue(1));
}

// Attributes count from 1 and the array from 0. A number out of range reads like an unset
// attribute, so callers that must tell the two apart check the range first, as switchAttrValue
// does.
std::optional<std::string> UDRASwitch::attrValue(int n) const {
    return n >= 1 && n <= AttrValueCount ? values_[static_cast<std::size_t>(n - 1)] : std::nullopt;
}

// A number out of range is dropped without a message.
void UDRASwitch::setAttrValue(int n, std::optional<std::string> value) {
    if (n >= 1 && n <= AttrValueCount) {
        values_[static_cast<std::size_t>(n - 1)] = std::move(value);
    }
}

namespace {

platform::ClassDescription udraSwitchClass() {
    auto description = platform::describeClass<UDRASwitch>(
        "QZ52M7K4_CLS_UDRASwitch", platform::RootClassName,
        {platform::property<UDRASwitch>("view", &UDRASwitch::view, &UDRASwitch::setView),
         platform::property<UDRASwitch>("attrKey", &UDRASwitch::attrKey, &UDRASwitch::setAttrKey)},
        {platform::action<UDRASwitch>("switchAttrValue:", &UDRASwitch::switchAttrValue)});
    // The numbered attributes are generated from one getter and one setter that take the number,
    // and appended to the two named properties. Their count comes from AttrValueCount, the same
    // limit that attrValue and setAttrValue check.
    for (auto& p : platform::numberedProperties<UDRASwitch>(
             "attrValue", UDRASwitch::AttrValueCount,
             [](const UDRASwitch&o, int n) { return o.attrValue(n); },
             [](UDRASwitch&o, int n, std::optional<std::string> v) {
                 o.setAttrValue(n, std::move(v));
             })) {
        description.properties.push_back(std::move(p));
    }
    return description;
}

// Constructing this static object builds the description and registers the class, with no call
// needed from elsewhere.
const platform::ClassRegistrar kUDRASwitch(udraSwitchClass());

} // namespace

} // namespace qz

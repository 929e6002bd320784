// Tool-tip descriptions of bound controls, the key logger object and the colour names.
#include "dialog/controls/debugaids.h"

#include "base/driverlog.h"
#include "dialog/controls/displaytexts.h"
#include "model/database/capsdb.h"
#include "model/items/pickoneitem.h"
#include "model/items/rangeitem.h"
#include "model/items/stringitem.h"

#include <array>
#include <cstdio>
#include <utility>

namespace qz {

namespace {

// Builds plain-text descriptions of settings items for tool tips, hands out two shared objects and
// turns colour names into platform colours. A tool tip starts in stringForToolTip, which has
// QV_psdMessageForItemName find the item in the shared database and describe it; that in turn
// appends the details of the item's kind from QV_psdMessageForConcreteItem. A value that is null
// or has no string is written as "(null)".
std::string textOf(const ValuePtr& value) {
    return value && value->stringValue() ? *value->stringValue() : "(null)";
}

// One block "<indent><label>\n<indent><indent><value> \n".
std::string block(const std::string& indent, const std::string& label, const std::string& value) {
    return indent + label + "\n" + indent + indent + value + " \n";
}

} // namespace

std::shared_ptr<DebugToolTip> DebugToolTip::sharedInstance() {
    static const auto instance = std::make_shared<DebugToolTip>();
    return instance;
}

void DebugToolTip::addDebugToolTipToView(const platform::Object*) {
    // The view is not used; the call only makes sure the shared instance exists, and the cast
    // discards the returned pointer.
    static_cast<void>(sharedInstance());
}

std::string DebugToolTip::stringForToolTip(const std::string& frameText,
                                           const std::string& itemName) const {
    const std::string indent = "    ";
    // For an unknown item, the part after "PSD: " is just the indented "None." line.
    return "Frame: \n" + indent + frameText + " \n\n" + "PSD: \n" +
           QV_psdMessageForItemName(itemName, indent);
}

std::string DebugToolTip::QV_psdMessageForItemName(const std::string& itemName,
                                                   const std::string& indent) {
    const auto db = QVDisplayTexts::capsDB();
    // Before the context has a database the lookup is skipped, and the result is the same "None."
    // text as for an unknown name.
    const PSDItemPtr item = db ? db->item(itemName) : nullptr;
    if (!item) {
        return indent + "None.\n";
    }
    // A secret is never shown in clear, not even to the nib's developer.
    const bool secret = isSecretItemName(item->name());
    return block(indent, "name:          ", item->name()) +
           block(indent, "type:          ", item->className()) +
           block(indent, "value:         ", secret ? "********" : textOf(item->value())) +
           block(indent, "default value: ", secret ? "********" : textOf(item->defaultValue())) +
           QV_psdMessageForConcreteItem(*item, indent);
}

std::string DebugToolTip::QV_psdMessageForConcreteItem(const PSDItem& item,
                                                       const std::string& indent) {
    std::string text;
    // The item's runtime type picks the branch. An item of none of these three kinds leaves the
    // text empty, so the caller's description ends after the default value.
    if (const auto* pickOne = dynamic_cast<const PickOneItem*>(&item)) {
        text += indent + "elements:          \n";
        for (const ElementPtr& element : pickOne->elementList()) {
            text += indent + indent + textOf(element->value()) + " \n";
        }
    } else if (const auto* string = dynamic_cast<const StringItem*>(&item)) {
        text += block(indent, "min:         ", std::to_string(string->min()));
        text += block(indent, "max:         ", std::to_string(string->max()));
        text += block(indent, "char type:   ", string->acceptable());
    } else if (const auto* range = dynamic_cast<const RangeItem*>(&item)) {
        text += block(indent, "min:         ", std::to_string(range->min()));
        text += block(indent, "max:         ", std::to_string(range->max()));
        text += block(indent, "step:        ", std::to_string(range->step()));
        text += block(indent, "exponent:    ", std::to_string(range->exponent()));
    }
    return text;
}

std::shared_ptr<PSDKeyLogger> PSDKeyLogger::sharedInstance() {
    // A function-local static is made once under the compiler's lock.
    static const auto instance = std::make_shared<PSDKeyLogger>();
    return instance;
}

platform::NSColor colorFromColorName(const std::string& name) {
    // The table holds functions rather than colours, so a colour is obtained only for the name
    // that matches.
    static const std::array<std::pair<const char*, platform::NSColor (*)()>, 6> kColors = {{
        {"lightblue", &platform::NSColor::cyanColor},
        {"purple", &platform::NSColor::purpleColor},
        {"yellow", &platform::NSColor::yellowColor},
        {"red", &platform::NSColor::redColor},
        {"green", &platform::NSColor::greenColor},
        {"blue", &platform::NSColor::blueColor},
    }};
    for (const auto& [colorName, color] : kColors) {
        // The std::string operand makes this a comparison of whole texts, not of pointers: "blue"
        // gives blueColor, while "Blue" and "" match nothing and fall through to black.
        if (name == colorName) {
            return color();
        }
    }
    return platform::NSColor::blackColor();
}

} // namespace qz

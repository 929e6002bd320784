// Localising the texts of nib objects by key-value access.
#include "dialog/controls/widgetlocalizer.h"

#include "dialog/controls/displaytexts.h"
#include "platform/appkit/registration.h"
#include "platform/foundation/keyvalue.h"

namespace qz {

// Replaces the texts of the connected objects by their localised form once the nib has loaded.
// Each outlet is locked in turn and passed to localizeByClass, which looks for a text property by
// its setter and reads and writes it by key, so no widget class has to be known here. The outlets
// are weak, and an empty or expired one is skipped. The current text is the lookup key, so a
// second run would look up texts that are already localised.
void WidgetLocalizer::awakeFromNib() {
    QV_initView();
}

void WidgetLocalizer::QV_initView() {
    for (int n = 1; n <= OutletCount; ++n) {
        localizeByClass(localizeObject(n));
    }
}

void WidgetLocalizer::localizeByClass(const std::shared_ptr<platform::Object>& object) const {
    if (!object) {
        return;
    }
    for (const char* key : {"title", "label", "stringValue"}) {
        std::string setter = std::string("set") + key;
        // Index 3 is the first letter after "set", so "title" gives "setTitle:". The cast to
        // unsigned char is needed because toupper is undefined for negative values other than EOF.
        setter[3] = static_cast<char>(std::toupper(static_cast<unsigned char>(setter[3])));
        if (!platform::respondsToSelector(*object, setter + ":")) {
            continue;
        }
        platform::ObjectValue current;
        std::string error;
        std::string text;
        // If the read fails or the value is not a string, text stays empty and the setter is still
        // called with the result for it.
        if (platform::valueForKey(*object, key, current, error) &&
            current.propertyList() != nullptr && current.propertyList()->string() != nullptr) {
            text = *current.propertyList()->string();
        }
        static_cast<void>(platform::setValueForKey(*object, key, localize(text), error));
        // The first property with a setter ends the search: an object with both a title and a
        // string value gets only its title changed.
        return;
    }
}

std::string WidgetLocalizer::localize(const std::string& text) const {
    return QVDisplayTexts::localizedString(text);
}

std::shared_ptr<platform::Object> WidgetLocalizer::localizeObject(int n) const {
    // Outlets are numbered from 1, so 1 to 15 map to indexes 0 to 14; other numbers give no
    // object.
    return n >= 1 && n <= OutletCount ? objects_[static_cast<std::size_t>(n - 1)].lock() : nullptr;
}

void WidgetLocalizer::setLocalizeObject(int n, std::shared_ptr<platform::Object> object) {
    if (n >= 1 && n <= OutletCount) {
        objects_[static_cast<std::size_t>(n - 1)] = object;
    }
}

namespace {

const platform::ClassRegistrar kWidgetLocalizer(platform::describeClass<WidgetLocalizer>(
    "QZ52M7K4_CLS_WidgetLocalizer", platform::RootClassName,
    platform::numberedProperties<WidgetLocalizer>(
        "localizeObject", WidgetLocalizer::OutletCount,
        [](const WidgetLocalizer& o, int n) { return o.localizeObject(n); },
        [](WidgetLocalizer& o, int n, std::shared_ptr<platform::Object> object) {
            o.setLocalizeObject(n, std::move(object));
        })));

} // namespace

} // namespace qz

// The compact form in which every toolkit class registers with the class registry from its own
// source: name, base, factory, and the inspector properties and actions nibs may set and send,
// plus the key-value conversions of the toolkit's own value types (rectangles, sizes, points).
#pragma once

#include "platform/foundation/classregistry.h"
#include "platform/foundation/geometry.h"
#include "platform/foundation/keyvalue.h"
#include "platform/graphics/text.h"

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace platform {

// Rectangles read from "x y w h" (the nib form) or "{{x, y}, {w, h}}", and answer the latter.
template <> struct KeyValueCoding<NSRect> {
    static ObjectValue toValue(const NSRect& v) { return ObjectValue(NSStringFromRect(v)); }
    static bool fromValue(const ObjectValue& value, NSRect& out, std::string& why);
};
// Sizes read from "w h" or "{w, h}".
template <> struct KeyValueCoding<NSSize> {
    static ObjectValue toValue(const NSSize& v) { return ObjectValue(NSStringFromSize(v)); }
    static bool fromValue(const ObjectValue& value, NSSize& out, std::string& why);
};
// Points read from "x y" or "{x, y}".
template <> struct KeyValueCoding<NSPoint> {
    static ObjectValue toValue(const NSPoint& v) { return ObjectValue(NSStringFromPoint(v)); }
    static bool fromValue(const ObjectValue& value, NSPoint& out, std::string& why);
};

// Parses the numbers of a geometry text ("0 0 480 320", "{{0, 0}, {480, 320}}"): exactly
// `count` numbers separated by blanks, commas and braces; false otherwise.
[[nodiscard]] bool parseGeometryNumbers(const std::string& text, std::size_t count,
                                        std::vector<double>& numbers);

// The nib names of text alignments ("left", "right", "center", "justified", "natural").
std::vector<std::pair<std::string, TextAlignment>> textAlignmentNames();

// A registration of class T: its run-time name, its base's, a factory making a T (when T can be
// made with its default constructor), the class's own properties and actions and its
// once-per-class hook.
template <typename T>
ClassDescription describeClass(std::string name, std::string baseName,
                               std::vector<PropertyDescriptor> properties = {},
                               std::vector<ActionDescriptor> actions = {},
                               std::function<void()> initialize = {}) {
    ClassDescription d;
    d.name = std::move(name);
    d.baseName = std::move(baseName);
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
        d.factory = factoryOf<T>();
    }
    d.properties = std::move(properties);
    d.actions = std::move(actions);
    d.initialize = std::move(initialize);
    return d;
}

// An enumeration property of class T whose nib form is a name of `names` (index = value) or
// the number itself.
template <typename T, typename E, typename Get, typename Set>
PropertyDescriptor enumProperty(std::string name, Get get, Set set,
                                std::vector<std::pair<std::string, E>> names) {
    PropertyDescriptor p;
    p.name = std::move(name);
    p.get = [get](const Object& object) {
        const auto* typed = dynamic_cast<const T*>(&object);
        return typed == nullptr ? ObjectValue()
                                : ObjectValue(static_cast<long long>(std::invoke(get, *typed)));
    };
    p.set = [set, names](Object& object, const ObjectValue& value, std::string& error) {
        auto* typed = dynamic_cast<T*>(&object);
        if (typed == nullptr) {
            error = "the property belongs to another class";
            return false;
        }
        if (const PropertyList* plist = value.propertyList();
            plist != nullptr && plist->integer()) {
            std::invoke(set, *typed, static_cast<E>(*plist->integer()));
            return true;
        }
        std::string text;
        if (!KeyValueCoding<std::string>::fromValue(value, text, error)) {
            return false;
        }
        for (const auto& [label, e] : names) {
            if (label == text) {
                std::invoke(set, *typed, e);
                return true;
            }
        }
        if (!text.empty() &&
            (std::isdigit(static_cast<unsigned char>(text[0])) != 0 || text[0] == '-')) {
            std::invoke(set, *typed, static_cast<E>(textIntegerValue(text)));
            return true;
        }
        error = "\"" + text + "\" is not a value of the property";
        return false;
    };
    return p;
}

// A property of class T holding an object that answers interface D (a delegate outlet): read as
// the object, set from an object that answers D (nil clears it; any other object is refused).
template <typename T, typename D, typename Get, typename Set>
PropertyDescriptor interfaceProperty(std::string name, Get get, Set set) {
    PropertyDescriptor p;
    p.name = std::move(name);
    p.get = [get](const Object& object) {
        const auto* typed = dynamic_cast<const T*>(&object);
        if (typed == nullptr) {
            return ObjectValue();
        }
        return ObjectValue(std::dynamic_pointer_cast<Object>(std::invoke(get, *typed)));
    };
    p.set = [set](Object& object, const ObjectValue& value, std::string& error) {
        auto* typed = dynamic_cast<T*>(&object);
        if (typed == nullptr) {
            error = "the property belongs to another class";
            return false;
        }
        if (value.isNil()) {
            std::invoke(set, *typed, std::shared_ptr<D>());
            return true;
        }
        auto answering = std::dynamic_pointer_cast<D>(value.object());
        if (answering == nullptr) {
            error = "an object answering the delegate's calls is needed, not " +
                    value.kindDescription();
            return false;
        }
        std::invoke(set, *typed, answering);
        return true;
    };
    return p;
}

} // namespace platform

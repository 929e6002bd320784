// Key-value access over the class registry's tables: reading and setting properties by name,
// key paths through objects and dictionaries, selector tests and actions by name, and the table
// helpers with which a class declares typed properties next to its own code.
#pragma once

#include "platform/foundation/classregistry.h"

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

// Conversions of texts as the platform converts them. Leading white space is skipped; a text
// starting with Y, y, T or t, or (after an optional sign and zeros) a digit 1 to 9, is true.
bool textBoolValue(std::string_view text);
// The leading decimal number of a text (white space, sign, digits, fraction, exponent); 0 when
// it starts with no number. Locale-independent.
double textDoubleValue(std::string_view text);
// The leading whole number of a text, clamped to the 64-bit range; 0 when it starts with none.
std::int64_t textIntegerValue(std::string_view text);

// Reads a property; false with a message naming class and key when the class has no readable
// property of that name.
[[nodiscard]] bool valueForKey(const Object& object, std::string_view key, ObjectValue& value,
                               std::string& error);
// Sets a property; false with a message naming class and key when the key is unknown or
// read-only, or when the value has a type the property does not take.
[[nodiscard]] bool setValueForKey(Object& object, std::string_view key, const ObjectValue& value,
                                  std::string& error);
// Reads a dotted key path: objects are read by key, dictionaries by entry (a missing entry is
// nil), nil stays nil; false with a message when an object lacks a key or a step meets a value
// that has no keys.
[[nodiscard]] bool valueForKeyPath(const ObjectValue& start, std::string_view keyPath,
                                   ObjectValue& value, std::string& error);

// Whether the object answers the selector: an action ("changed:"), a property's getter
// ("label", or the declared getter name) or a property's setter ("setLabel:").
bool respondsToSelector(const Object& object, std::string_view selector);
// Performs an action by selector with the sender (which may be null); false with a message when
// the class has no such action.
[[nodiscard]] bool performSelector(Object& object, std::string_view selector,
                                   const std::shared_ptr<Object>& sender, std::string& error);

// How a C++ value of a property converts to and from key-value access.
template <typename V>
struct KeyValueCoding;

template <>
struct KeyValueCoding<std::string> {
    static ObjectValue toValue(const std::string& v) { return ObjectValue(v); }
    static bool fromValue(const ObjectValue& value, std::string& out, std::string& why);
};
template <>
struct KeyValueCoding<std::optional<std::string>> {
    static ObjectValue toValue(const std::optional<std::string>& v) {
        return v ? ObjectValue(*v) : ObjectValue();
    }
    static bool fromValue(const ObjectValue& value, std::optional<std::string>& out,
                          std::string& why);
};
template <>
struct KeyValueCoding<bool> {
    static ObjectValue toValue(bool v) { return ObjectValue(v); }
    static bool fromValue(const ObjectValue& value, bool& out, std::string& why);
};
template <>
struct KeyValueCoding<double> {
    static ObjectValue toValue(double v) { return ObjectValue(v); }
    static bool fromValue(const ObjectValue& value, double& out, std::string& why);
};
template <>
struct KeyValueCoding<std::int64_t> {
    static ObjectValue toValue(std::int64_t v) { return ObjectValue(PropertyList(v)); }
    static bool fromValue(const ObjectValue& value, std::int64_t& out, std::string& why);
};
template <>
struct KeyValueCoding<int> {
    static ObjectValue toValue(int v) { return ObjectValue(v); }
    static bool fromValue(const ObjectValue& value, int& out, std::string& why);
};
template <>
struct KeyValueCoding<PropertyList> {
    static ObjectValue toValue(const PropertyList& v) { return ObjectValue(v); }
    static bool fromValue(const ObjectValue& value, PropertyList& out, std::string& why);
};
template <>
struct KeyValueCoding<ObjectValue> {
    static ObjectValue toValue(const ObjectValue& v) { return v; }
    static bool fromValue(const ObjectValue& value, ObjectValue& out, std::string&) {
        out = value;
        return true;
    }
};
// Objects: a strong or weak reference of a given class; nil clears it, an object of another
// class is refused.
template <typename T>
requires std::derived_from<T, Object>
struct KeyValueCoding<std::shared_ptr<T>> {
    static ObjectValue toValue(const std::shared_ptr<T>& v) { return ObjectValue(v); }
    static bool fromValue(const ObjectValue& value, std::shared_ptr<T>& out, std::string& why) {
        if (value.isNil()) {
            out = nullptr;
            return true;
        }
        auto typed = std::dynamic_pointer_cast<T>(value.object());
        if (typed == nullptr) {
            why = "an object of the property's class is needed, not " + value.kindDescription();
            return false;
        }
        out = std::move(typed);
        return true;
    }
};
template <typename T>
requires std::derived_from<T, Object>
struct KeyValueCoding<std::weak_ptr<T>> {
    static ObjectValue toValue(const std::weak_ptr<T>& v) { return ObjectValue(v.lock()); }
    static bool fromValue(const ObjectValue& value, std::weak_ptr<T>& out, std::string& why) {
        std::shared_ptr<T> strong;
        if (!KeyValueCoding<std::shared_ptr<T>>::fromValue(value, strong, why)) {
            return false;
        }
        out = strong;
        return true;
    }
};

namespace detail {
template <typename Fn, typename T>
using GetterResult = std::remove_cvref_t<std::invoke_result_t<Fn, const T&>>;

template <typename T, typename V, typename Set>
PropertyDescriptor::Setter makeSetter(Set set) {
    return [set](Object& object, const ObjectValue& value, std::string& error) {
        auto* typed = dynamic_cast<T*>(&object);
        if (typed == nullptr) {
            error = "the property belongs to another class";
            return false;
        }
        V converted{};
        if (!KeyValueCoding<V>::fromValue(value, converted, error)) {
            return false;
        }
        std::invoke(set, *typed, std::move(converted));
        return true;
    };
}
template <typename T, typename Get>
PropertyDescriptor::Getter makeGetter(Get get) {
    using V = GetterResult<Get, T>;
    return [get](const Object& object) {
        const auto* typed = dynamic_cast<const T*>(&object);
        return typed == nullptr ? ObjectValue()
                                : KeyValueCoding<V>::toValue(std::invoke(get, *typed));
    };
}
} // namespace detail

// A readable and settable property of class T: the getter is a const member function or a
// callable (const T&) -> V, the setter a member function or a callable (T&, V).
template <typename T, typename Get, typename Set>
PropertyDescriptor property(std::string name, Get get, Set set, std::string getterName = "") {
    using V = detail::GetterResult<Get, T>;
    return PropertyDescriptor{std::move(name), detail::makeGetter<T>(get),
                              detail::makeSetter<T, V>(set), std::move(getterName)};
}
// A read-only property of class T.
template <typename T, typename Get>
PropertyDescriptor readOnlyProperty(std::string name, Get get) {
    return PropertyDescriptor{std::move(name), detail::makeGetter<T>(get), {}, ""};
}
// A set-only property of class T taking values of type V (a nib attribute nobody reads back).
template <typename T, typename V, typename Set>
PropertyDescriptor writeOnlyProperty(std::string name, Set set) {
    return PropertyDescriptor{std::move(name), {}, detail::makeSetter<T, V>(set), ""};
}
// A numbered family prefix1 ... prefixN of class T: get(const T&, n) -> V and set(T&, n, V),
// n counted from 1.
template <typename T, typename Get, typename Set>
std::vector<PropertyDescriptor> numberedProperties(const std::string& prefix, int count, Get get,
                                                   Set set) {
    using V = std::remove_cvref_t<std::invoke_result_t<Get, const T&, int>>;
    std::vector<PropertyDescriptor> family;
    for (int n = 1; n <= count; ++n) {
        family.push_back(property<T>(
            prefix + std::to_string(n), [get, n](const T& object) { return get(object, n); },
            [set, n](T& object, V value) { set(object, n, std::move(value)); }));
    }
    return family;
}
// An action of class T: a member function taking the sender, or a callable (T&, sender).
template <typename T, typename Fn>
ActionDescriptor action(std::string selector, Fn perform) {
    return ActionDescriptor{std::move(selector),
                            [perform](Object& object, const std::shared_ptr<Object>& sender) {
                                if (auto* typed = dynamic_cast<T*>(&object)) {
                                    std::invoke(perform, *typed, sender);
                                }
                            }};
}

} // namespace platform

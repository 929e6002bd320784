// Deep copies of lists and dictionaries with their contents, and the description texts of
// nested containers; the settings database answers its item dictionary with such a copy.
#pragma once

#include "platform/foundation/locale.h"
#include "platform/foundation/object.h"

#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace qz {

template <typename T>
concept DeepCopyable = requires(const T& t) {
    t.mutableCopyDeep();
};
template <typename T>
concept MutableCopyable = requires(const T& t) {
    t.mutableCopy();
};
template <typename T>
concept Copyable = requires(const T& t) {
    t.copy();
};

template <typename T> T deepCopyElement(const T& element);

// A new list of the same order whose elements are deep copies.
template <typename T> std::vector<T> mutableCopyDeep(const std::vector<T>& list) {
    std::vector<T> result;
    result.reserve(list.size());
    for (const T& element : list) {
        result.push_back(deepCopyElement(element));
    }
    return result;
}

// A new dictionary of the same keys whose objects are deep copies.
template <typename K, typename T> std::map<K, T> mutableCopyDeep(const std::map<K, T>& dict) {
    std::map<K, T> result;
    for (const auto& entry : dict) {
        result.emplace(entry.first, deepCopyElement(entry.second));
    }
    return result;
}

namespace detail {
template <typename T> struct IsVector : std::false_type {};
template <typename T> struct IsVector<std::vector<T>> : std::true_type {};
template <typename T> struct IsMap : std::false_type {};
template <typename K, typename T> struct IsMap<std::map<K, T>> : std::true_type {};

// The copy of a shared object by the deep-copy rule: deep copy, else mutable copy, else copy;
// an answer of nothing falls back to the plain copy, then to the object itself.
template <typename T> std::shared_ptr<T> copyShared(const std::shared_ptr<T>& object) {
    if (!object) {
        return nullptr;
    }
    std::shared_ptr<T> result;
    if constexpr (DeepCopyable<T>) {
        result = std::dynamic_pointer_cast<T>(object->mutableCopyDeep());
    } else if constexpr (MutableCopyable<T>) {
        result = std::dynamic_pointer_cast<T>(object->mutableCopy());
    }
    if constexpr (Copyable<T>) {
        if (!result) {
            result = std::dynamic_pointer_cast<T>(object->copy());
        }
    }
    return result ? result : object;
}
} // namespace detail

// The deep-copy rule of one element: containers copy their contents at every level; shared
// objects are copied through their own copy operations; plain values are copied.
template <typename T> T deepCopyElement(const T& element) {
    if constexpr (detail::IsVector<T>::value || detail::IsMap<T>::value) {
        return mutableCopyDeep(element);
    } else if constexpr (requires { detail::copyShared(element); }) {
        return detail::copyShared(element);
    } else {
        return element;
    }
}

// The description of one object inside a container: texts as they are, objects with their
// locale-aware description when they have one, else their description; "(null)" when absent.
inline std::string DescriptionForObject(const std::string& text, const platform::Locale*,
                                        unsigned) {
    return text;
}
template <typename T>
std::string DescriptionForObject(const std::shared_ptr<T>& object, const platform::Locale* locale,
                                 unsigned indent) {
    if (!object) {
        return "(null)";
    }
    if constexpr (requires { object->descriptionWithLocale(locale, indent); }) {
        return object->descriptionWithLocale(locale, indent);
    } else {
        return object->description();
    }
}

} // namespace qz

// The property-list value of the whole driver: strings, numbers, dates, data, arrays and
// dictionaries, read and written as XML property lists (libplist) and read from JSON resources.
// The private PPD keyword store, the presets, the special pages and the resources all use it.
#pragma once

#include <chrono>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

class PropertyList;

// A dictionary of a property list. Keys keep the order in which they were first set (which is
// the order of the XML or JSON text they were read from), so that reading a property list and
// writing it again gives the same text as libplist's own writer. Setting a key that exists
// replaces its value in place. Two dictionaries are equal when they hold the same keys with equal
// values, whatever the order.
class PropertyListDictionary {
public:
    using Entry = std::pair<std::string, PropertyList>;
    using const_iterator = std::vector<Entry>::const_iterator;

    PropertyListDictionary();
    PropertyListDictionary(std::initializer_list<Entry> entries);
    PropertyListDictionary(const PropertyListDictionary&);
    PropertyListDictionary(PropertyListDictionary&&) noexcept;
    PropertyListDictionary& operator=(const PropertyListDictionary&);
    PropertyListDictionary& operator=(PropertyListDictionary&&) noexcept;
    ~PropertyListDictionary();

    // Number of keys.
    std::size_t size() const;
    // Whether the dictionary holds no key.
    [[nodiscard]] bool empty() const;
    // The value of a key, or nullptr when the key is absent.
    const PropertyList* find(std::string_view key) const;
    PropertyList* find(std::string_view key);
    // Whether the key is present.
    [[nodiscard]] bool contains(std::string_view key) const;
    // Sets the value of a key: replaces it in place, or appends the key at the end.
    void set(std::string key, PropertyList value);
    // Removes a key; false when it was absent.
    bool erase(std::string_view key);
    // The keys in their order.
    std::vector<std::string> keys() const;

    const_iterator begin() const;
    const_iterator end() const;

    // Same keys with equal values, order ignored.
    friend bool operator==(const PropertyListDictionary& a, const PropertyListDictionary& b);

private:
    std::vector<Entry> entries_;
};

// One property-list value. A default value is the empty string.
class PropertyList {
public:
    enum class Type { String, Integer, Real, Boolean, Date, Data, Array, Dictionary };

    using Data = std::vector<std::uint8_t>;
    // A point in time (UTC). The XML form keeps whole seconds: writing drops the fraction
    // (rounded down), and only dates libplist can hold (1933 to 2069) can be written.
    using Date = std::chrono::sys_time<std::chrono::microseconds>;
    using Array = std::vector<PropertyList>;
    using Dictionary = PropertyListDictionary;

    // Deepest nesting of arrays and dictionaries that is read or written; deeper input is
    // refused (it would exhaust the stack of the XML parser).
    static constexpr int MaxDepth = 256;

    PropertyList() : value_(std::string()) {}
    PropertyList(std::string text) : value_(std::move(text)) {}
    PropertyList(std::string_view text) : value_(std::string(text)) {}
    PropertyList(const char* text) : value_(std::string(text)) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) PropertyList(T number)
        : value_(static_cast<std::int64_t>(number)) {}
    PropertyList(double number) : value_(number) {}
    PropertyList(bool flag) : value_(flag) {}
    PropertyList(Date date) : value_(date) {}
    PropertyList(Data bytes) : value_(std::move(bytes)) {}
    PropertyList(Array items) : value_(std::move(items)) {}
    PropertyList(Dictionary entries) : value_(std::move(entries)) {}

    // The kind of value held.
    Type type() const { return static_cast<Type>(value_.index()); }

    // Each accessor answers the value, or nullptr / nullopt when the value is of another type.
    const std::string* string() const { return std::get_if<std::string>(&value_); }
    std::optional<std::int64_t> integer() const;
    std::optional<double> real() const;
    std::optional<bool> boolean() const;
    const Date* date() const { return std::get_if<Date>(&value_); }
    const Data* data() const { return std::get_if<Data>(&value_); }
    const Array* array() const { return std::get_if<Array>(&value_); }
    Array* array() { return std::get_if<Array>(&value_); }
    const Dictionary* dictionary() const { return std::get_if<Dictionary>(&value_); }
    Dictionary* dictionary() { return std::get_if<Dictionary>(&value_); }

    // Same type and equal contents (integers and reals are different types; dictionaries ignore
    // key order; reals compare with ==).
    friend bool operator==(const PropertyList& a, const PropertyList& b);

private:
    std::variant<std::string, std::int64_t, double, bool, Date, Data, Array, Dictionary> value_;
};

// Defined here, where PropertyList is complete (a dictionary's entries hold values).
inline std::size_t PropertyListDictionary::size() const {
    return entries_.size();
}
inline bool PropertyListDictionary::empty() const {
    return entries_.empty();
}
inline bool PropertyListDictionary::contains(std::string_view key) const {
    return find(key) != nullptr;
}
inline PropertyListDictionary::const_iterator PropertyListDictionary::begin() const {
    return entries_.begin();
}
inline PropertyListDictionary::const_iterator PropertyListDictionary::end() const {
    return entries_.end();
}

// Writes a property list as an XML property list (version 1.0, UTF-8, libplist's layout).
// Answers nullopt when it cannot be written faithfully: a string or key holding a NUL byte, or
// nesting deeper than PropertyList::MaxDepth.
std::optional<std::string> propertyListToXML(const PropertyList& value);

// Reads an XML property list. No DTD or external entity is loaded (libplist's own parser never
// fetches anything; a document declaring entities is refused). Answers nullopt on bad input:
// not well-formed, nesting deeper than PropertyList::MaxDepth, an empty document, or a value
// type the system does not use (UID).
std::optional<PropertyList> propertyListFromXML(std::string_view xml);

// Reads a property list of any format (binary or XML, told apart by the binary magic).
// Answers nullopt on bad input as propertyListFromXML does.
std::optional<PropertyList> propertyListFromData(std::string_view bytes);

// Reads a JSON text into a property list: objects become dictionaries (in text order), arrays
// arrays, strings strings, whole numbers integers, other numbers reals, true/false booleans.
// Answers nullopt on bad JSON, on null anywhere, on integers beyond 64-bit signed range and on
// nesting deeper than PropertyList::MaxDepth.
std::optional<PropertyList> propertyListFromJSON(std::string_view json);

} // namespace platform

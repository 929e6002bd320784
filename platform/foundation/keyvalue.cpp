// Key-value access: the platform's text conversions, property reads and writes through the
// registry's tables with their error texts, key paths, selector tests and actions by name.
#include "platform/foundation/keyvalue.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace platform {

namespace {

std::string_view skipSpace(std::string_view text) {
    std::size_t i = 0;
    // The cast matters: std::isspace is undefined for negative values, which a plain char can hold
    // for bytes above 127.
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) {
        ++i;
    }
    return text.substr(i);
}

// Looks up the registered class by the object's own class name. When there is none, the empty
// Class returned tests false and error is already filled, so callers just return.
Class classOf(const Object& object, std::string& error) {
    Class cls = classFromString(object.className());
    if (!cls) {
        error = "class " + object.className() + " is not registered";
    }
    return cls;
}

// Gives any numeric reading of a property-list value: reals as they are, integers widened (rounded
// beyond 2^53), booleans as 1 or 0, strings by their leading number. A string never fails here, as
// "abc" simply reads as 0; dates, data, containers and objects are refused.
bool numberFromValue(const ObjectValue& value, double& out, std::string& why) {
    const PropertyList* plist = value.propertyList();
    if (plist == nullptr) {
        why = "a number is needed, not " + value.kindDescription();
        return false;
    }
    if (auto real = plist->real()) {
        out = *real;
    } else if (auto whole = plist->integer()) {
        out = static_cast<double>(*whole);
    } else if (auto flag = plist->boolean()) {
        out = *flag ? 1.0 : 0.0;
    } else if (const std::string* text = plist->string()) {
        out = textDoubleValue(*text);
    } else {
        why = "a number is needed, not " + value.kindDescription();
        return false;
    }
    return true;
}

} // namespace

bool textBoolValue(std::string_view text) {
    text = skipSpace(text);
    if (text.empty()) {
        return false;
    }
    const char first = text.front();
    if (first == 'Y' || first == 'y' || first == 'T' || first == 't') {
        return true;
    }
    // After an optional sign and any zeros, the next character decides. "-05" reaches the 5 and is
    // true; "0.5" stops at the point and is false, as do "0" and "no".
    std::size_t i = (first == '+' || first == '-') ? 1 : 0;
    while (i < text.size() && text[i] == '0') {
        ++i;
    }
    return i < text.size() && text[i] >= '1' && text[i] <= '9';
}

double textDoubleValue(std::string_view text) {
    text = skipSpace(text);
    bool negative = false;
    // The sign is taken off by hand because std::from_chars accepts no leading plus. A second sign
    // then fails the digit test below, so "+-5" gives 0.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Only digits or a point may start the number: no "inf" or "nan".
    if (text.empty() || (std::isdigit(static_cast<unsigned char>(text.front())) == 0 &&
                         text.front() != '.')) {
        return 0.0;
    }
    double number = 0.0;
    // Parsing stops at the first character that does not fit, so "1.5em" gives 1.5. A lone "."
    // passes the test above but is no number, and ends in the 0 returned below.
    auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (status == std::errc::result_out_of_range) {
        number = std::numeric_limits<double>::max();
    } else if (status != std::errc()) {
        return 0.0;
    }
    return negative ? -number : number;
}

std::int64_t textIntegerValue(std::string_view text) {
    text = skipSpace(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::int64_t number = 0;
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c)) == 0) {
            break;
        }
        const int digit = c - '0';
        // Tests before multiplying, since signed overflow is undefined. With 922337203685477580
        // read so far, a 7 still fits and gives exactly the maximum, while an 8 is clamped. For a
        // negative text that clamp yields the minimum, which is also the right value of
        // -9223372036854775808.
        if (number > (std::numeric_limits<std::int64_t>::max() - digit) / 10) {
            return negative ? std::numeric_limits<std::int64_t>::min()
                            : std::numeric_limits<std::int64_t>::max();
        }
        number = number * 10 + digit;
    }
    return negative ? -number : number;
}

bool KeyValueCoding<std::string>::fromValue(const ObjectValue& value, std::string& out,
                                            std::string& why) {
    // Nil becomes an empty string, as a plain std::string cannot express absence. Numbers and
    // other kinds are refused, not formatted.
    if (value.isNil()) {
        out.clear();
        return true;
    }
    const PropertyList* plist = value.propertyList();
    if (plist == nullptr || plist->string() == nullptr) {
        why = "a string is needed, not " + value.kindDescription();
        return false;
    }
    out = *plist->string();
    return true;
}

bool KeyValueCoding<std::optional<std::string>>::fromValue(const ObjectValue& value,
                                                           std::optional<std::string>& out,
                                                           std::string& why) {
    // Has to come before the string conversion, which would turn nil into an empty string and lose
    // the difference between absent and empty.
    if (value.isNil()) {
        out.reset();
        return true;
    }
    std::string text;
    if (!KeyValueCoding<std::string>::fromValue(value, text, why)) {
        return false;
    }
    out = std::move(text);
    return true;
}

bool KeyValueCoding<bool>::fromValue(const ObjectValue& value, bool& out, std::string& why) {
    const PropertyList* plist = value.propertyList();
    if (plist != nullptr) {
        // Strings are handled first because numberFromValue would read "YES" as 0 and make it
        // false.
        if (const std::string* text = plist->string()) {
            out = textBoolValue(*text);
            return true;
        }
    }
    double number = 0.0;
    if (!numberFromValue(value, number, why)) {
        // Replaces the message about a number, so that the caller reads which type the property
        // wants.
        why = "a boolean is needed, not " + value.kindDescription();
        return false;
    }
    out = number != 0.0;
    return true;
}

bool KeyValueCoding<double>::fromValue(const ObjectValue& value, double& out, std::string& why) {
    return numberFromValue(value, out, why);
}

bool KeyValueCoding<std::int64_t>::fromValue(const ObjectValue& value, std::int64_t& out,
                                             std::string& why) {
    // Integers and strings are taken without passing through double, which would round values
    // beyond 2^53. Reals and booleans go the longer way below.
    const PropertyList* plist = value.propertyList();
    if (plist != nullptr) {
        if (auto whole = plist->integer()) {
            out = *whole;
            return true;
        }
        if (const std::string* text = plist->string()) {
            out = textIntegerValue(*text);
            return true;
        }
    }
    double number = 0.0;
    if (!numberFromValue(value, number, why)) {
        return false;
    }
    // NaN would slip through both limit comparisons below and reach a cast that is undefined for
    // it.
    if (!std::isfinite(number)) {
        why = "the number is not finite";
        return false;
    }
    // As a double this literal rounds up to 2^63, one more than the largest integer, so >= is
    // needed to keep 2^63 itself from the cast. Values between the limits lose their fraction
    // toward zero: 2.9 gives 2 and -2.9 gives -2.
    constexpr double limit = 9223372036854775807.0;
    out = number >= limit    ? std::numeric_limits<std::int64_t>::max()
          : number <= -limit ? std::numeric_limits<std::int64_t>::min()
                             : static_cast<std::int64_t>(number);
    return true;
}

bool KeyValueCoding<int>::fromValue(const ObjectValue& value, int& out, std::string& why) {
    std::int64_t wide = 0;
    if (!KeyValueCoding<std::int64_t>::fromValue(value, wide, why)) {
        return false;
    }
    // Unlike the 64-bit conversion, which clamps, a value too large for int is refused: the text
    // "9999999999" reads fine as 64 bits and fails here.
    if (wide > std::numeric_limits<int>::max() || wide < std::numeric_limits<int>::min()) {
        why = "the number is out of range";
        return false;
    }
    out = static_cast<int>(wide);
    return true;
}

bool KeyValueCoding<PropertyList>::fromValue(const ObjectValue& value, PropertyList& out,
                                             std::string& why) {
    const PropertyList* plist = value.propertyList();
    if (plist == nullptr) {
        why = "a property-list value is needed, not " + value.kindDescription();
        return false;
    }
    out = *plist;
    return true;
}

bool valueForKey(const Object& object, std::string_view key, ObjectValue& value,
                 std::string& error) {
    Class cls = classOf(object, error);
    if (!cls) {
        return false;
    }
    const PropertyDescriptor* found = cls.property(key);
    // A property made by writeOnlyProperty is found but has an empty getter, so it is reported
    // like an unknown key. The setter test in setValueForKey treats read-only properties the same
    // way.
    if (found == nullptr || !found->get) {
        error = object.className() + ": no readable key \"" + std::string(key) + "\"";
        return false;
    }
    value = found->get(object);
    return true;
}

bool setValueForKey(Object& object, std::string_view key, const ObjectValue& value,
                    std::string& error) {
    Class cls = classOf(object, error);
    if (!cls) {
        return false;
    }
    const PropertyDescriptor* found = cls.property(key);
    if (found == nullptr || !found->set) {
        error = object.className() + ": no settable key \"" + std::string(key) + "\"";
        return false;
    }
    // The setter only explains what is wrong with the value; class and key are put in front here,
    // which keeps the converters free of that context.
    std::string why;
    if (!found->set(object, value, why)) {
        error = object.className() + ": key \"" + std::string(key) + "\": " + why;
        return false;
    }
    return true;
}

namespace {

// Takes one step of a key path. Nil answers nil, objects go through valueForKey, dictionaries look
// up an entry, and arrays apply the key to each element. Other values have no keys and fail.
bool stepKey(const ObjectValue& current, std::string_view key, ObjectValue& next,
             std::string& error) {
    if (current.isNil()) {
        next = ObjectValue();
        return true;
    }
    if (auto object = current.object()) {
        return valueForKey(*object, key, next, error);
    }
    // Nil and objects have been dealt with above, and the dereference depends on that order.
    const PropertyList& plist = *current.propertyList();
    if (const auto* dictionary = plist.dictionary()) {
        const PropertyList* entry = dictionary->find(key);
        next = entry != nullptr ? ObjectValue(*entry) : ObjectValue();
        return true;
    }
    if (const auto* array = plist.array()) {
        // The key of every element, as the platform's arrays answer it; nil elements are left
        // out, since a property-list array holds no nil.
        PropertyList::Array results;
        // The result can be shorter than the array: key "a" on [{a: 1}, {}] gives [1]. An element
        // that has no keys, such as a string, fails the whole step.
        for (const PropertyList& element : *array) {
            ObjectValue one;
            if (!stepKey(ObjectValue(element), key, one, error)) {
                return false;
            }
            if (const PropertyList* got = one.propertyList()) {
                results.push_back(*got);
            }
        }
        next = ObjectValue(PropertyList(std::move(results)));
        return true;
    }
    error = "a " + current.kindDescription() + " has no key \"" + std::string(key) + "\"";
    return false;
}

} // namespace

// Walks the path from left to right, feeding each result into the next step. The caller's value is
// assigned only after the last step, so a failure leaves it unchanged. Every dot separates keys,
// which puts a dictionary key containing a dot out of reach.
bool valueForKeyPath(const ObjectValue& start, std::string_view keyPath, ObjectValue& value,
                     std::string& error) {
    if (keyPath.empty()) {
        error = "empty key path";
        return false;
    }
    ObjectValue current = start;
    std::size_t begin = 0;
    while (true) {
        const std::size_t dot = keyPath.find('.', begin);
        const std::string_view key =
            keyPath.substr(begin, dot == std::string_view::npos ? std::string_view::npos
                                                                : dot - begin);
        // Catches leading, doubled and trailing dots. For "a." the second round starts at the end
        // of the text, where substr still gives an empty key. The check runs as the walk arrives
        // there, so earlier keys have been read by then.
        if (key.empty()) {
            error = "key path \"" + std::string(keyPath) + "\" has an empty key";
            return false;
        }
        ObjectValue next;
        if (!stepKey(current, key, next, error)) {
            return false;
        }
        current = std::move(next);
        if (dot == std::string_view::npos) {
            break;
        }
        begin = dot + 1;
    }
    value = std::move(current);
    return true;
}

// Tries actions first, then setters, then getters. A true answer may come from a property, while
// performSelector runs only actions, so it does not promise that performSelector will succeed.
bool respondsToSelector(const Object& object, std::string_view selector) {
    Class cls = classFromString(object.className());
    // An empty selector must stop here: it would equal the empty getterName of ordinary properties
    // in the search at the end.
    if (!cls || selector.empty()) {
        return false;
    }
    if (cls.action(selector) != nullptr) {
        return true;
    }
    // More than four characters leaves at least one between "set" and the colon. The capital tells
    // a setter from a name that merely starts that way, such as "settle:".
    if (selector.size() > 4 && selector.starts_with("set") && selector.back() == ':' &&
        std::isupper(static_cast<unsigned char>(selector[3])) != 0) {
        // Dropping "set" and the colon takes four characters off: "setLabel:" has 9, so 5 are kept
        // from position 3, "Label", which becomes the key "label".
        std::string name(selector.substr(3, selector.size() - 4));
        name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
        const PropertyDescriptor* found = cls.property(name);
        if (found != nullptr && found->set) {
            return true;
        }
    }
    // A getter takes no argument, so a selector with a colon that matched no action or setter
    // cannot match one.
    if (selector.find(':') != std::string_view::npos) {
        return false;
    }
    const PropertyDescriptor* found = cls.property(selector);
    // A property with its own getter name answers only to that name, so its key alone is not
    // accepted here.
    if (found != nullptr && found->get && found->getterName.empty()) {
        return true;
    }
    // A getter declared under another name ("isSortable" for "sortable").
    int depth = 0;
    // This looks through the property tables themselves because cls.property finds by key, not by
    // getter name. The bound of 64 classes ends the walk even if the superclass chain were to
    // loop.
    for (Class walk = cls; walk && depth < 64; walk = walk.superclass(), ++depth) {
        for (const auto& entry : walk.description().properties) {
            if (entry.get && entry.getterName == selector) {
                return true;
            }
        }
    }
    return false;
}

bool performSelector(Object& object, std::string_view selector,
                     const std::shared_ptr<Object>& sender, std::string& error) {
    Class cls = classOf(object, error);
    if (!cls) {
        return false;
    }
    const ActionDescriptor* found = cls.action(selector);
    if (found == nullptr) {
        error = object.className() + ": no action \"" + std::string(selector) + "\"";
        return false;
    }
    // True means the action was found and called; perform's outcome is not reported. The sender is
    // passed on as it is, so an action must cope with null.
    found->perform(object, sender);
    return true;
}

} // namespace platform

// Key-value conversions of the toolkit's geometry values (the nib form "x y w h" and the text
// form "{{x, y}, {w, h}}").
#include "platform/appkit/registration.h"

#include <cstdlib>

namespace platform {

// Splits a text into a flat list of doubles, from which the rectangle, size and point conversions
// pick their fields by position. All three share one path: the value becomes a string, the string
// becomes numbers, and the count must match before a geometry is built. A failed conversion
// returns before it assigns out, so the caller's old geometry survives, and why tells the reason.
bool parseGeometryNumbers(const std::string& text, std::size_t count,
                          std::vector<double>& numbers) {
    numbers.clear();
    const char* p = text.c_str();
    while (*p != '\0') {
        // Separators are skipped wherever they stand, so "{{1, 2}, {3, 4}}" and "1 2 3 4" both
        // give 1, 2, 3, 4.
        if (*p == ' ' || *p == ',' || *p == '{' || *p == '}' || *p == '\t') {
            ++p;
            continue;
        }
        char* end = nullptr;
        const double value = std::strtod(p, &end);
        // strtod leaves end at p when no number starts there, as at the x of "10 x"; without this
        // return the loop would never advance.
        if (end == p) {
            return false;
        }
        numbers.push_back(value);
        p = end;
    }
    return numbers.size() == count;
}

namespace {
bool geometryNumbers(const ObjectValue& value, std::size_t count, std::vector<double>& numbers,
                     std::string& why, const char* what) {
    std::string text;
    if (!KeyValueCoding<std::string>::fromValue(value, text, why)) {
        return false;
    }
    if (!parseGeometryNumbers(text, count, numbers)) {
        why = "\"" + text + "\" is not " + what;
        return false;
    }
    return true;
}
} // namespace

bool KeyValueCoding<NSRect>::fromValue(const ObjectValue& value, NSRect& out, std::string& why) {
    std::vector<double> n;
    if (!geometryNumbers(value, 4, n, why, "a rectangle (x y width height)")) {
        return false;
    }
    out = NSMakeRect(n[0], n[1], n[2], n[3]);
    return true;
}

bool KeyValueCoding<NSSize>::fromValue(const ObjectValue& value, NSSize& out, std::string& why) {
    std::vector<double> n;
    if (!geometryNumbers(value, 2, n, why, "a size (width height)")) {
        return false;
    }
    out = NSMakeSize(n[0], n[1]);
    return true;
}

bool KeyValueCoding<NSPoint>::fromValue(const ObjectValue& value, NSPoint& out, std::string& why) {
    std::vector<double> n;
    if (!geometryNumbers(value, 2, n, why, "a point (x y)")) {
        return false;
    }
    out = NSMakePoint(n[0], n[1]);
    return true;
}

} // namespace platform

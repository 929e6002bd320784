// UTF-8 <-> wide text conversion for the ticket data, on the foundation's UTF-8 codec, so that it
// never depends on the process locale.
#include "platform/tqg/textconversion.h"

#include "platform/foundation/characterset.h"

#include <algorithm>

namespace quorvane_driver {
static_assert(sizeof(wchar_t) == 4, "wide text holds one code point per wchar_t");

std::wstring toWideString(const std::string& text) {
    // Item names, ticket keys and most values are ASCII: one code point per byte.
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return std::wstring(text.begin(), text.end());
    }
    const std::u32string codePoints = platform::decodeUtf8(text);
    return std::wstring(codePoints.begin(), codePoints.end());
}

std::string toUtf8String(const std::wstring& text) {
    if (std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= 0 && c < 0x80; })) {
        return std::string(text.begin(), text.end());
    }
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        platform::appendUtf8(out,
                             static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(c)));
    }
    return out;
}

std::wstring toWstringFromInt(long long value) {
    const std::string digits = std::to_string(value);
    return std::wstring(digits.begin(), digits.end());
}

} // namespace quorvane_driver

// Text helpers of the job-ticket generator: UTF-8 and wide text (one code point per wchar_t)
// converted both ways, and integers as wide decimal text.
#pragma once

#include <string>

namespace quorvane_driver {

// The UTF-8 text as wide text; each malformed byte sequence becomes U+FFFD. Never fails.
std::wstring toWideString(const std::string& text);

// The wide text as UTF-8; surrogates and values above U+10FFFF become U+FFFD. Never fails.
std::string toUtf8String(const std::wstring& text);

// The integer in decimal as wide text ("-12"). Never fails.
std::wstring toWstringFromInt(long long value);

} // namespace quorvane_driver

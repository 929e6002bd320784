// The scope prefixes, the scaled special-page keys and the custom paper keys of the ticket data.
#include "platform/tqg/ticketlayout.h"

#include "platform/foundation/loghook.h"
#include "platform/tqg/tableitemutl.h"
#include "platform/tqg/textconversion.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace quorvane_driver {
namespace {

// Ticket keys stored behind a scope prefix, by the text they begin with.
struct PrefixRow {
    // Compared with starts_with, so it has to match the very beginning of the key, in the same
    // letter case.
    const wchar_t* begins;
    const wchar_t* prefix;
};
// Rows are tried from top to bottom and the first match wins. No row's text begins another's, so
// their order does not matter now; a new row that overlaps an existing one would make it matter.
constexpr PrefixRow kPrefixTable[] = {
    {L"mediacatalog", L"_job_"},
    {L"bookbinding", L"_bookletcover_"},
    {L"separation", L"_separation_"},
    {L"slip", L"_slipsheet1_"},
};

// Ticket keys whose special-page values are divided by 10 to the power of the decimals.
struct ScaledKey {
    const wchar_t* key;
    // Power of ten between the two forms: with 1, 805 travels as 80.5; with 3, 1250 travels as
    // 1.25.
    int decimals;
};
constexpr ScaledKey kScaledKeys[] = {
    {L"front_cover_input_paper_weight", 1},
    {L"back_cover_input_paper_weight", 1},
    {L"_slipsheet1_slip_input_paper_weight", 1},
    {L"insert_input_paper_weight", 1},
    {L"tab_str_offset_inch", 2},
    {L"tab_str_offset_mm", 1},
    {L"tab_str_offset_point", 1},
    {L"exception_input_paper_weight", 1},
    {L"exception_shift_x_front_inch", 3},
    {L"exception_shift_x_front_mm", 2},
    {L"exception_shift_x_front_point", 2},
    {L"exception_shift_y_front_inch", 3},
    {L"exception_shift_y_front_mm", 2},
    {L"exception_shift_y_front_point", 2},
    {L"exception_shift_x_back_inch", 3},
    {L"exception_shift_x_back_mm", 2},
    {L"exception_shift_x_back_point", 2},
    {L"exception_shift_y_back_inch", 3},
    {L"exception_shift_y_back_mm", 2},
    {L"exception_shift_y_back_point", 2},
};

// Width and length key suffixes of the custom paper units.
struct CustomPaperSuffix {
    const wchar_t* unit;
    const wchar_t* width;
    const wchar_t* length;
};
constexpr CustomPaperSuffix kCustomPaperSuffixes[] = {
    {L"inch", L"_width_inch", L"_length_inch"},
    {L"mm", L"_width_mm", L"_length_mm"},
    {L"point", L"_width_point", L"_length_point"},
};

// The match is exact and the slip sheet weight is listed with its scope prefix, so a caller has to
// pass the key as scopedTicketKey returns it: plain "slip_input_paper_weight" finds no row and its
// value would stay unscaled.
const ScaledKey* scaledKey(const std::wstring& key) {
    for (const ScaledKey& row : kScaledKeys) {
        if (key == row.key) {
            return &row;
        }
    }
    return nullptr;
}

std::optional<double> decimalNumber(const std::wstring& value) {
    const std::string text = toUtf8String(value);
    double number = 0;
    // from_chars ignores the locale and accepts neither leading blanks nor a plus sign. It does
    // accept "inf" and "nan", hence the isfinite test, and comparing end with the end of the text
    // refuses trailing characters as in "80g".
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

// The general format drops trailing zeros, and a precision of 17 digits is enough to read the same
// double back. 805 / 10 gives "80.5", but 801 / 10 gives "80.099999999999994".
std::wstring shortestText(double number, int precision) {
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, number,
                                       std::chars_format::general, precision);
    return toWideString(std::string(buffer, written.ptr));
}

} // namespace

// A key that already carries one of the prefixes starts with an underscore, matches no row and
// comes back unchanged, so applying this twice does no harm.
std::wstring scopedTicketKey(const std::wstring& key) {
    for (const PrefixRow& row : kPrefixTable) {
        if (key.starts_with(row.begins)) {
            return row.prefix + key;
        }
    }
    return key;
}

std::wstring unscopedTicketKey(const std::wstring& key) {
    for (const PrefixRow& row : kPrefixTable) {
        const std::wstring prefix = row.prefix;
        // The rest of the key must also begin with the row's text: "_job_mediacatalog_name" loses
        // its prefix, while "_job_name" is kept whole because scopedTicketKey would not have
        // produced it.
        if (key.starts_with(prefix) && key.substr(prefix.size()).starts_with(row.begins)) {
            return key.substr(prefix.size());
        }
    }
    return key;
}

std::wstring scaleSpecialPageValue(const std::wstring& key, const std::wstring& value) {
    const ScaledKey* row = scaledKey(key);
    if (row == nullptr) {
        return value;
    }
    const std::string text = toUtf8String(value);
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        throw std::invalid_argument("not a number: " + text);
    }
    return shortestText(number / std::pow(10.0, row->decimals), 17);
}

std::optional<std::wstring> unscaleSpecialPageValue(const std::wstring& key,
                                                    const std::wstring& value) {
    const ScaledKey* row = scaledKey(key);
    if (row == nullptr) {
        return value;
    }
    const auto number = decimalNumber(value);
    if (!number) {
        return std::nullopt;
    }
    const double scaled = *number * std::pow(10.0, row->decimals);
    const double whole = std::round(scaled);
    // The tolerance absorbs the rounding of the division and its text form, so
    // "80.099999999999994" comes back as "801". The upper bound stays below 2^53, where a double
    // still holds every integer exactly and the cast to long long cannot overflow.
    if (std::fabs(scaled - whole) < 1e-6 && std::fabs(whole) < 9.0e15) {
        return toWstringFromInt(static_cast<long long>(whole));
    }
    return shortestText(scaled, 17);
}

job_ticket_generator::JTIMap customPaperTicketEntries(const std::wstring& table,
                                                      long long maxEntries) {
    job_ticket_generator::JTIMap entries;
    const auto rows = TableItemUtl::DecodeTable(table);
    // Rows are numbered from 1. The bound on n is tested first, so a zero or negative maxEntries
    // yields no entries.
    for (long long n = 1; n <= maxEntries && static_cast<std::size_t>(n) <= rows.size(); ++n) {
        const std::vector<std::wstring>& row = rows[static_cast<std::size_t>(n - 1)];
        if (row.size() < 4) {
            platform::logMessage(platform::LogLevel::Full,
                                 "custom paper row %lld has fewer than four cells", n);
            // The number of a skipped row is not reused: when row 2 is too short, the keys go from
            // custompapersize1 to custompapersize3.
            continue;
        }
        const std::wstring& unit = row[1];
        std::wstring widthSuffix;
        std::wstring lengthSuffix;
        for (const CustomPaperSuffix& suffix : kCustomPaperSuffixes) {
            if (unit == suffix.unit) {
                widthSuffix = suffix.width;
                lengthSuffix = suffix.length;
            }
        }
        const std::wstring base = L"custompapersize" + toWstringFromInt(n);
        // A first row with unit "mm" gives custompapersize1_unit, custompapersize1_width_mm and
        // custompapersize1_length_mm. Cell 0 of the row is not used.
        entries.emplace(base + L"_unit", unit);
        entries.emplace(base + widthSuffix, row[2]);
        entries.emplace(base + lengthSuffix, row[3]);
    }
    return entries;
}

} // namespace quorvane_driver

// The page-range input of the special-page windows: parsing typed pages and ranges, the cleaned
// and merged text the fields store, the chapter start list and the messages for bad input.
#include "dialog/specialpages/userinputpages.h"

#include "dialog/specialpages/sptext.h"
#include "platform/foundation/textnumbers.h"
#include "platform/foundation/textparts.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <limits>

namespace qz {

using platform::NSMakeRange;
using platform::NSRange;

namespace {

// Parses typed page text into ranges and writes ranges back as normalized text. The text is split
// at commas and each part at dashes, and every part ends as either a range or an error. A range is
// a first page counted from 1 and a length, where length 0 means open to the last page; parsing,
// merging and writing all rely on this. Any error leaves the range list empty, so the message
// functions look at the errors first and at an empty list last. QV_addPage1ToRange works on the
// text parts alone and reports no errors.
constexpr NSRange kNoPages{platform::NSNotFound, 0};
// The first page number that is refused. Tests against it use "at least", so kMaxInputPage itself
// is still accepted.
constexpr std::int64_t kFirstTooLarge = kMaxInputPage + 1;

// The number of a page text: an optional sign and decimal digits, saturating at the 64-bit
// limits; 0 for the empty text; nullopt for any other text (it is no page number, and must not
// read as 0, which would make "5-x" an open range).
std::optional<std::int64_t> pageNumber(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    bool negative = false;
    std::size_t pos = 0;
    // QV_rangeForString splits at dashes before it asks for numbers, so the pieces it hands on
    // carry no minus. A plus does get here, and "+5" reads as 5.
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        pos = 1;
    }
    if (pos == text.size()) {
        return std::nullopt;
    }
    std::int64_t number = 0;
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max();
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const int digit = c - '0';
        // The test comes before the multiplication, which therefore cannot overflow. With
        // 922337203685477580 read so far, a further 7 gives exactly the limit, while an 8 makes
        // the bound one smaller and the number sticks at the limit. It stays there for all later
        // digits.
        number = number > (limit - digit) / 10 ? limit : number * 10 + digit;
    }
    return negative ? -number : number;
}

std::vector<std::string> nonEmptyParts(std::string_view text) {
    std::vector<std::string> parts;
    // Empty parts are dropped, so "1,,3" counts as two parts and a doubled comma is no error.
    for (std::string& part : platform::splitAt(text, ",")) {
        if (!part.empty()) {
            parts.push_back(std::move(part));
        }
    }
    return parts;
}

std::string replacedAll(std::string text, std::string_view placeholder, std::string_view by) {
    // The search goes on behind the inserted text, so a replacement that contains the placeholder
    // is not replaced again and the loop ends.
    for (std::size_t pos = text.find(placeholder); pos != std::string::npos;
         pos = text.find(placeholder, pos + by.size())) {
        text.replace(pos, placeholder.size(), by);
    }
    return text;
}

// The out-of-range line: the localized message with "$min" and "$max" replaced.
std::string outOfRangeLine(const PageRangeMessageKeys& keys, const platform::Bundle* bundle) {
    char max[32];
    std::snprintf(max, sizeof max, "%lld", static_cast<long long>(kMaxInputPage));
    return replacedAll(replacedAll(localizedText(keys.wrnOutOfRange, bundle), "$min", "1"), "$max",
                       max);
}

std::string pageText(std::uint64_t number) {
    char text[32];
    std::snprintf(text, sizeof text, "%" PRIu64, number);
    return text;
}

} // namespace

// Empty text, or text of commas and spaces alone, leaves both the ranges and the errors empty. No
// errors therefore does not yet mean that there are pages.
UserInputPages::UserInputPages(std::string_view text) {
    QV_parseUserInputString(text, pageRanges_, parseErrors_);
}

void UserInputPages::QV_parseUserInputString(std::string_view text, std::vector<NSRange>& ranges,
                                             std::set<PageInputError>& errors) {
    ranges.clear();
    errors.clear();
    // For " 1 - 4 , 7," this leaves "1-4,7". Spaces go everywhere, also between digits, so "1 2"
    // reads as page 12.
    const std::string cleaned = withoutCharacters(trimmedCharacters(text, ","), " ");
    std::vector<NSRange> found;
    for (const std::string& part : nonEmptyParts(cleaned)) {
        // Each part gets a set of its own, because an error from an earlier part would otherwise
        // make a good part look bad.
        std::set<PageInputError> partErrors;
        const NSRange range = QV_rangeForString(part, partErrors);
        if (partErrors.empty()) {
            found.push_back(range);
        } else {
            errors.insert(partErrors.begin(), partErrors.end());
        }
    }
    // It is all or nothing: "3,x" yields no ranges, although 3 alone would be valid.
    if (errors.empty()) {
        ranges = std::move(found);
    }
}

NSRange UserInputPages::QV_rangeForString(std::string_view part, std::set<PageInputError>& errors) {
    // "5" gives one piece, "5-" and "-5" give two with one of them empty, and "1-2-3" gives three,
    // which is no range.
    const std::vector<std::string> pieces = platform::splitAt(part, "-");
    if (pieces.size() == 1) {
        return QV_rangeForNumberString(pieces[0], errors);
    }
    if (pieces.size() == 2) {
        return QV_rangeForBeginString(pieces[0], pieces[1], errors);
    }
    errors.insert(PageInputError::InvalidInput);
    return kNoPages;
}

NSRange UserInputPages::QV_rangeForNumberString(std::string_view number,
                                                std::set<PageInputError>& errors) {
    const std::optional<std::int64_t> n = pageNumber(withoutCharacters(number, " "));
    // Text that is no number, an empty text and 0 all count as BelowOne, so a typed "x" leads to
    // the out-of-range message.
    if (!n || *n <= 0) {
        errors.insert(PageInputError::BelowOne);
        return kNoPages;
    }
    if (*n >= kFirstTooLarge) {
        errors.insert(PageInputError::TooLarge);
        return kNoPages;
    }
    return NSMakeRange(static_cast<std::uint64_t>(*n), 1);
}

NSRange UserInputPages::QV_rangeForBeginString(std::string_view begin, std::string_view end,
                                               std::set<PageInputError>& errors) {
    const std::string beginText = withoutCharacters(begin, " ");
    const std::string endText = withoutCharacters(end, " ");
    const std::optional<std::int64_t> b = pageNumber(beginText);
    const std::optional<std::int64_t> e = pageNumber(endText);
    auto fail = [&errors](PageInputError error) {
        errors.insert(error);
        return kNoPages;
    };
    // The order of the checks from here on decides which error is reported, since one input can
    // break several rules.
    if (!b || !e) {
        return fail(PageInputError::BelowOne);
    }
    if (beginText.empty() && endText.empty()) {
        return fail(PageInputError::InvalidInput);
    }
    // Without a begin the range starts at page 1, so its length equals the end page: "-5" is
    // location 1 with length 5.
    if (beginText.empty() && *e < kFirstTooLarge) {
        return NSMakeRange(1, static_cast<std::uint64_t>(std::max<std::int64_t>(*e, 0)));
    }
    // An empty end reads as 0, which makes "5-" open. This has to come before the reversed test,
    // where 0 would count as smaller than 5.
    if (*b > 0 && *e == 0) {
        if (*b >= kFirstTooLarge) {
            return fail(PageInputError::TooLarge);
        }
        return NSMakeRange(static_cast<std::uint64_t>(*b), 0);
    }
    if (*e < *b) {
        return fail(PageInputError::Reversed);
    }
    if (*b < 1) {
        return fail(PageInputError::BelowOne);
    }
    // The end is not before the begin at this point, so checking the end covers the begin too.
    if (*e >= kFirstTooLarge) {
        return fail(PageInputError::TooLarge);
    }
    // Both ends are included: "3-7" has length 7 - 3 + 1 = 5.
    return NSMakeRange(static_cast<std::uint64_t>(*b), static_cast<std::uint64_t>(*e - *b + 1));
}

std::vector<NSRange> UserInputPages::QV_sortList(std::vector<NSRange> ranges) {
    // Only the first pages are compared. Ranges that start on the same page keep their typed
    // order.
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](NSRange a, NSRange b) { return a.location < b.location; });
    return ranges;
}

std::string QV_cleanPageRange(std::string_view text, bool merge, bool registerFromLeft) {
    // Text with any error gives no ranges here, and so the result is "" and not a partly cleaned
    // text.
    std::vector<NSRange> ranges = UserInputPages(text).pageRanges();
    // Registration from the left keeps the typed order and repeated ranges. Otherwise "7,1-4,5,7"
    // loses its second 7 and is sorted to "1-4,5,7", which merging then turns into "1-5,7". Only
    // identical ranges count as repeated; overlapping ones are left to the merge.
    if (!registerFromLeft) {
        std::vector<NSRange> distinct;
        for (const NSRange& range : ranges) {
            if (std::none_of(distinct.begin(), distinct.end(),
                             [&](NSRange seen) { return platform::NSEqualRanges(seen, range); })) {
                distinct.push_back(range);
            }
        }
        ranges = UserInputPages::QV_sortList(std::move(distinct));
    }
    if (merge) {
        ranges = QV_mergePageRanges(ranges);
    }
    return QV_rangeStringFromRanges(ranges);
}

std::vector<NSRange> QV_mergePageRanges(const std::vector<NSRange>& ranges) {
    std::vector<NSRange> merged;
    if (ranges.empty()) {
        return merged;
    }
    // The ranges must be sorted by first page, because each one is compared with the current range
    // only. The loop meets the front range again, which changes nothing.
    NSRange current = ranges.front();
    for (const NSRange& r : ranges) {
        if (current.length == 0) {
            // Open to the last page: every later range (sorted, so not before it) is inside.
            continue;
        }
        // The current range ends before the page location + length, so only a real gap starts a
        // new range. Neighbours join: for 1-4 and 5, the sum 1 + 4 = 5 is not below 5.
        if (current.location + current.length < r.location) {
            merged.push_back(current);
            current = r;
        } else if (r.length == 0) {
            // An open range takes over everything after the current start: "3-7,5-" becomes "3-".
            current.length = 0;
        } else if (current.location + current.length - 1 < r.location + r.length - 1) {
            // The current range grows to the later end: 1-4 and 3-9 give the length 3 + 7 - 1 = 9,
            // hence 1-9. A range that lies inside the current one changes nothing.
            current.length = r.location + r.length - current.location;
        }
    }
    // The loop stores a range only when the next one begins, so the last is still pending here.
    merged.push_back(current);
    return merged;
}

std::string QV_rangeStringFromRanges(const std::vector<NSRange>& ranges) {
    std::string text;
    for (const NSRange& range : ranges) {
        if (range.length == 1) {
            text += pageText(range.location);
        } else if (range.length == 0) {
            text += pageText(range.location) + "-";
        } else {
            text += pageText(range.location) + "-" + pageText(range.location + range.length - 1);
        }
        text += ",";
    }
    // Removes the comma after the last range; no ranges give "".
    return trimmedCharacters(text, ",");
}

std::string QV_addPage1ToRange(std::string_view text) {
    const std::string cleaned = withoutCharacters(trimmedCharacters(text, " ,"), " ");
    std::vector<std::string> parts;
    for (std::string& part : nonEmptyParts(cleaned)) {
        // Parts are compared as text, so "1" and "01" are kept as two different parts.
        if (std::find(parts.begin(), parts.end(), part) == parts.end()) {
            parts.push_back(std::move(part));
        }
    }
    std::stable_sort(parts.begin(), parts.end(), [](const std::string& a, const std::string& b) {
        return platform::integerValue(a) < platform::integerValue(b);
    });
    // Page 1 is put in front unless the sorted list already begins with exactly "1": "9,5,9"
    // becomes "1,5,9", "3,1" becomes "1,3", and an empty text becomes "1".
    std::string result = !parts.empty() && parts.front() == "1" ? "" : "1,";
    for (const std::string& part : parts) {
        result += part + ",";
    }
    return trimmedCharacters(result, " ,");
}

std::string pageRangeErrorMessage(std::string_view text, const PageRangeMessageKeys& keys,
                                  const platform::Bundle* bundle) {
    // Empty text is handled before parsing, since the parser reports no error for it.
    if (text.empty()) {
        return localizedText(keys.wrnEmpty, bundle) + "\n";
    }
    const UserInputPages input(text);
    const std::set<PageInputError>& errors = input.parseErrors();
    // The lines add up, so one input can bring several messages, each ended by a line break. They
    // follow the order of these tests and not the order of the typed parts.
    std::string message;
    if (errors.count(PageInputError::Reversed) > 0) {
        message += localizedText(keys.wrnReversed, bundle) + "\n";
    }
    if (errors.count(PageInputError::InvalidInput) > 0) {
        message += localizedText(keys.wrnInvalidInput, bundle) + "\n";
    }
    if (errors.count(PageInputError::TooLarge) > 0) {
        message += outOfRangeLine(keys, bundle) + "\n";
    }
    if (errors.count(PageInputError::BelowOne) > 0) {
        message += outOfRangeLine(keys, bundle) + "\n";
    }
    // Text such as "," names no page but raises no error either, so it needs a test of its own.
    if (errors.empty() && input.pageRanges().empty()) {
        message += localizedText(keys.wrnInvalidInput, bundle) + "\n";
    }
    return message;
}

std::optional<std::string> localizedErrorMessegeWithUserInput(const UserInputPages& input,
                                                              const PageRangeMessageKeys& keys,
                                                              const platform::Bundle* bundle) {
    const std::set<PageInputError>& errors = input.parseErrors();
    // Only the first matching message is returned, without a line break. No value means that the
    // input holds at least one range and no errors.
    if (errors.count(PageInputError::Reversed) > 0) {
        return localizedText(keys.wrnReversed, bundle);
    }
    if (errors.count(PageInputError::InvalidInput) > 0) {
        return localizedText(keys.wrnInvalidInput, bundle);
    }
    if (errors.count(PageInputError::TooLarge) > 0 || errors.count(PageInputError::BelowOne) > 0) {
        return outOfRangeLine(keys, bundle);
    }
    if (input.pageRanges().empty()) {
        return localizedText(keys.wrnInvalidInput, bundle);
    }
    return std::nullopt;
}

std::string specialPageRangeErrorMessage(std::string_view text, const PageRangeMessageKeys& keys,
                                         const platform::Bundle* bundle) {
    if (text.empty()) {
        return localizedText(keys.wrnEmpty, bundle);
    }
    if (const auto message =
            localizedErrorMessegeWithUserInput(UserInputPages(text), keys, bundle)) {
        return *message;
    }
    // The parser accepts ranges that are open at one side, but here both ends are required. The
    // text is cleaned in the same way as for parsing, and the first open part decides: "-5" lacks
    // its start page and "5-" its end page. A lone "-" has already been refused above.
    for (const std::string& part :
         nonEmptyParts(withoutCharacters(trimmedCharacters(text, ","), " "))) {
        if (part.front() == '-') {
            return localizedText(keys.wrnStartPageNotInput, bundle);
        }
        if (part.back() == '-') {
            return localizedText(keys.wrnEndPageNotInput, bundle);
        }
    }
    return "";
}

} // namespace qz

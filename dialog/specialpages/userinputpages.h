// Page numbers and page ranges as the user types them in the special-page windows ("1-3,5,7-"):
// the parser with its error codes, the cleaned text the fields store, the chapter start list,
// and the message texts for bad input (the controllers show them).
#pragma once

#include "platform/foundation/range.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Bundle;
}

namespace qz {

// Why a part of the input is not a page or range.
enum class PageInputError : int {
    Reversed = 0,     // end page before start page
    InvalidInput = 1, // an empty range or more than one "-"
    TooLarge = 2,     // a page number of 2147483648 or more
    BelowOne = 3,     // a page number below 1, or a text that is no number
};

// The highest page number the input accepts.
inline constexpr std::int64_t kMaxInputPage = 2147483647;

// The parsed input: the ranges in typed order, or no ranges and the distinct error codes.
class UserInputPages {
public:
    // Parses the text; never fails.
    explicit UserInputPages(std::string_view text);

    const std::vector<platform::NSRange>& pageRanges() const { return pageRanges_; }
    const std::set<PageInputError>& parseErrors() const { return parseErrors_; }
    void setPageRanges(std::vector<platform::NSRange> ranges) { pageRanges_ = std::move(ranges); }
    void setParseErrors(std::set<PageInputError> errors) { parseErrors_ = std::move(errors); }

    // Trims "," from both ends, removes spaces, splits at ",", parses every non-empty part.
    static void QV_parseUserInputString(std::string_view text,
                                        std::vector<platform::NSRange>& ranges,
                                        std::set<PageInputError>& errors);
    // One part: a page, "A-B", "A-" or "-B"; (NSNotFound, 0) with the errors added on failure.
    static platform::NSRange QV_rangeForString(std::string_view part,
                                               std::set<PageInputError>& errors);
    static platform::NSRange QV_rangeForNumberString(std::string_view number,
                                                     std::set<PageInputError>& errors);
    static platform::NSRange QV_rangeForBeginString(std::string_view begin, std::string_view end,
                                                    std::set<PageInputError>& errors);
    // Sorted ascending by first page (equal first pages keep their order).
    static std::vector<platform::NSRange> QV_sortList(std::vector<platform::NSRange> ranges);

private:
    std::vector<platform::NSRange> pageRanges_;
    std::set<PageInputError> parseErrors_;
};

// The text a page-range field stores for valid input: the parsed ranges, made distinct and
// sorted unless registerFromLeft, joined when merge; "" for input without ranges.
std::string QV_cleanPageRange(std::string_view text, bool merge, bool registerFromLeft);
// Joins overlapping and touching ranges of a sorted list; an open range takes in everything
// after its first page. An empty list gives an empty list.
std::vector<platform::NSRange> QV_mergePageRanges(const std::vector<platform::NSRange>& ranges);
// "1-3,5,7-": each range as "N", "A-B" or "A-" (open), joined by ",".
std::string QV_rangeStringFromRanges(const std::vector<platform::NSRange>& ranges);
// The chapter start list of the text: distinct parts sorted by their number, page 1 first
// ("9, 5,5" gives "1,5,9").
std::string QV_addPage1ToRange(std::string_view text);

// Localization keys of a page-range field's messages (nib attributes).
struct PageRangeMessageKeys {
    std::string wrnEmpty;
    std::string wrnReversed;
    std::string wrnInvalidInput;
    std::string wrnOutOfRange;
    std::string wrnStartPageNotInput; // special-page fields only
    std::string wrnEndPageNotInput;   // special-page fields only
};

// The message of a page-range field for the text, one line per problem, each followed by a
// line feed; "" when the text is acceptable. Texts come from the bundle (keys unchanged without
// one).
std::string pageRangeErrorMessage(std::string_view text, const PageRangeMessageKeys& keys,
                                  const platform::Bundle* bundle);
// The one message of a special-page field, which also refuses "A-" and "-B"; "" when the text
// is acceptable.
std::string specialPageRangeErrorMessage(std::string_view text, const PageRangeMessageKeys& keys,
                                         const platform::Bundle* bundle);
// The first problem of parsed input as a special-page field reports it; nullopt without one.
std::optional<std::string> localizedErrorMessegeWithUserInput(const UserInputPages& input,
                                                              const PageRangeMessageKeys& keys,
                                                              const platform::Bundle* bundle);

} // namespace qz

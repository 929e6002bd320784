// A page range as a value object of the special-page windows: start page and end page (end 0 =
// open to the last page), with its range form, its text and the character sets of page input.
#pragma once

#include "platform/foundation/characterset.h"
#include "platform/foundation/object.h"
#include "platform/foundation/plist.h"
#include "platform/foundation/range.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qz {

// Keys of the range's dictionary.
inline constexpr const char* startPageKey = "startPage";
inline constexpr const char* endPageKey = "endPage";

class QVPageRange;
using QVPageRangePtr = std::shared_ptr<QVPageRange>;

class QVPageRange : public platform::Object {
public:
    // A range of the pages; nullptr when they are not valid. A start of 0 is stored as 1.
    static QVPageRangePtr pageRangeWithStartPage(std::int64_t startPage, std::int64_t endPage);
    // A range of a page range (length 0: open); nullptr when its first or last page is
    // negative as a signed number or the pages are not valid.
    static QVPageRangePtr pageRangeWithRange(platform::NSRange range);

    std::string className() const override { return "QZ52M7K4_CLS_QVPageRange"; }
    // The same as stringValue.
    std::string description() const override { return stringValue(); }

    // Start and end both 0..2147483647, end not before start unless 0, start not 0 when end 0.
    [[nodiscard]] static bool isValidStartPage(std::int64_t startPage, std::int64_t endPage);

    std::int64_t startPage() const { return startPage_; }
    std::int64_t endPage() const { return endPage_; }
    std::uint64_t location() const { return static_cast<std::uint64_t>(startPage_); }
    // End - start + 1, or 0 when open.
    std::uint64_t length() const;
    platform::NSRange rangeValue() const { return {location(), length()}; }
    // "5" when start equals end, "5-" when open, else "3-7".
    std::string stringValue() const;
    // {"startPage": start, "endPage": end} as numbers.
    platform::PropertyList::Dictionary dictionary() const;
    // A copy of the range.
    QVPageRangePtr copy() const { return std::make_shared<QVPageRange>(*this); }

    // Decimal digits, "-" and ",".
    static platform::CharacterSet pageRangesCharacterSet();
    // ",".
    static platform::CharacterSet pageRangesSeparatorCharacterSet();
    // "-".
    static platform::CharacterSet pageNumbersSeparatorCharacterSet();
    // Decimal digits and "-".
    static platform::CharacterSet chapterStartPagesCharacterSet();

    QVPageRange(std::int64_t startPage, std::int64_t endPage)
        : startPage_(startPage), endPage_(endPage) {}

private:
    std::int64_t startPage_;
    std::int64_t endPage_;
};

} // namespace qz

// The page-range value object of the special-page windows and the character sets of page input.
#include "dialog/specialpages/qvpagerange.h"

#include "dialog/specialpages/userinputpages.h"

namespace qz {

using platform::CharacterSet;

QVPageRangePtr QVPageRange::pageRangeWithStartPage(std::int64_t startPage, std::int64_t endPage) {
    // The pages are checked as given, before a start of 0 becomes 1: 0 to 5 is stored as 1-5, but
    // 0 to 0 is refused. The constructor itself checks nothing.
    if (!isValidStartPage(startPage, endPage)) {
        return nullptr;
    }
    return std::make_shared<QVPageRange>(startPage == 0 ? 1 : startPage, endPage);
}

QVPageRangePtr QVPageRange::pageRangeWithRange(platform::NSRange range) {
    const auto start = static_cast<std::int64_t>(range.location);
    // The last page is inclusive: location 5 with length 3 ends at 7. Length 0 is passed on as end
    // 0, the mark of an open range.
    const auto end =
        range.length == 0 ? 0 : static_cast<std::int64_t>(range.location + range.length - 1);
    // Numbers too large for the signed type turn negative in the cast and are refused here.
    if (start < 0 || end < 0) {
        return nullptr;
    }
    return pageRangeWithStartPage(start, end);
}

bool QVPageRange::isValidStartPage(std::int64_t startPage, std::int64_t endPage) {
    const bool inRange =
        startPage >= 0 && startPage <= kMaxInputPage && endPage >= 0 && endPage <= kMaxInputPage;
    // An open end is exempt from the order test, since 0 would otherwise lie before every start.
    // It then needs a real start page.
    return inRange && (endPage == 0 || endPage >= startPage) && (endPage != 0 || startPage != 0);
}

std::uint64_t QVPageRange::length() const {
    // The open case is split off first; for 5 to 0 the formula would give -4 and wrap.
    return endPage_ == 0 ? 0 : static_cast<std::uint64_t>(endPage_ - startPage_ + 1);
}

std::string QVPageRange::stringValue() const {
    if (startPage_ == endPage_) {
        return std::to_string(startPage_);
    }
    if (endPage_ == 0) {
        return std::to_string(startPage_) + "-";
    }
    return std::to_string(startPage_) + "-" + std::to_string(endPage_);
}

platform::PropertyList::Dictionary QVPageRange::dictionary() const {
    platform::PropertyList::Dictionary dictionary;
    dictionary.set(startPageKey, startPage_);
    dictionary.set(endPageKey, endPage_);
    return dictionary;
}

CharacterSet QVPageRange::pageRangesCharacterSet() {
    // Extends the set for chapter starts, so a character added there is accepted here too.
    CharacterSet set = chapterStartPagesCharacterSet();
    set.addCharacter(',');
    return set;
}

CharacterSet QVPageRange::pageRangesSeparatorCharacterSet() {
    return CharacterSet::withCharacters(",");
}

CharacterSet QVPageRange::pageNumbersSeparatorCharacterSet() {
    return CharacterSet::withCharacters("-");
}

CharacterSet QVPageRange::chapterStartPagesCharacterSet() {
    CharacterSet set = CharacterSet::withRange('0', '9');
    set.addCharacter('-');
    return set;
}

} // namespace qz

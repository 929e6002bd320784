// Sets of indexes kept as sorted, disjoint, non-adjacent ranges.
#include "platform/foundation/indexset.h"

#include <algorithm>

namespace platform {

namespace {
// One past the last index of a range, saturated at the top of the 64-bit space.
std::uint64_t endOf(NSRange range) {
    const std::uint64_t top = ~std::uint64_t{0};
    // Comparing against the room left above location avoids the wrap that location + length could
    // produce. Location 10 with length 5 gives 15, the exclusive end; a length larger than the
    // remaining room gives the top value instead.
    return range.length > top - range.location ? top : range.location + range.length;
}
} // namespace

IndexSet::IndexSet(std::uint64_t index) {
    addIndex(index);
}

IndexSet::IndexSet(NSRange range) {
    addIndexesInRange(range);
}

// The list may be unsorted or repeat an index, since each one goes through the merging add: {5, 1,
// 5, 0} ends up as the ranges 0-1 and 5.
IndexSet::IndexSet(std::initializer_list<std::uint64_t> indexes) {
    for (std::uint64_t index : indexes) {
        addIndex(index);
    }
}

void IndexSet::addIndex(std::uint64_t index) {
    addIndexesInRange(NSMakeRange(index, 1));
}

// Rebuilds the list in one pass. Ranges wholly before or after the new one are copied, and the
// others widen begin and end until the result can be placed. Adding 3-4 to {0-2, 5} starts with
// begin 3 and end 5, absorbs 0-2 (begin 0), then 5 (end 6), and stores the single range 0-5.
void IndexSet::addIndexesInRange(NSRange range) {
    if (range.length == 0) {
        return;
    }
    std::uint64_t begin = range.location;
    std::uint64_t end = endOf(range);
    std::vector<NSRange> merged;
    merged.reserve(ranges_.size() + 1);
    bool placed = false;
    for (const NSRange& existing : ranges_) {
        const std::uint64_t existingEnd = endOf(existing);
        // The comparisons here and below are strict so that a range ending exactly at begin, or
        // starting exactly at end, is absorbed. With <= and >= neighbours would stay separate, and
        // containsIndexesInRange and isEqualToIndexSet rely on them being joined.
        if (existingEnd < begin) {
            merged.push_back(existing);
        } else if (existing.location > end) {
            // The first range beyond the new one fixes its place in the order. By then begin and
            // end are final, because later ranges start higher still.
            if (!placed) {
                merged.push_back(NSMakeRange(begin, end - begin));
                placed = true;
            }
            merged.push_back(existing);
        } else {
            // Overlapping or touching: absorbed into the new range.
            begin = std::min(begin, existing.location);
            end = std::max(end, existingEnd);
        }
    }
    // No existing range lay beyond the new one, so it goes last; this also covers an empty set.
    if (!placed) {
        merged.push_back(NSMakeRange(begin, end - begin));
    }
    ranges_ = std::move(merged);
}

void IndexSet::addIndexes(const IndexSet& other) {
    for (const NSRange& range : other.ranges_) {
        addIndexesInRange(range);
    }
}

void IndexSet::removeIndex(std::uint64_t index) {
    removeIndexesInRange(NSMakeRange(index, 1));
}

// Keeps what sticks out of the removed span on either side. Removing 3-5 from 0-9 (begin 3, end 6)
// leaves 0-2 and 6-9, while a range wholly inside the span leaves nothing. Order and gaps survive,
// as pieces only shrink.
void IndexSet::removeIndexesInRange(NSRange range) {
    if (range.length == 0) {
        return;
    }
    const std::uint64_t begin = range.location;
    const std::uint64_t end = endOf(range);
    std::vector<NSRange> kept;
    for (const NSRange& existing : ranges_) {
        const std::uint64_t existingEnd = endOf(existing);
        if (existingEnd <= begin || existing.location >= end) {
            kept.push_back(existing);
            continue;
        }
        if (existing.location < begin) {
            kept.push_back(NSMakeRange(existing.location, begin - existing.location));
        }
        if (existingEnd > end) {
            kept.push_back(NSMakeRange(end, existingEnd - end));
        }
    }
    ranges_ = std::move(kept);
}

bool IndexSet::containsIndex(std::uint64_t index) const {
    return containsIndexesInRange(NSMakeRange(index, 1));
}

bool IndexSet::containsIndexesInRange(NSRange range) const {
    if (range.length == 0) {
        return false;
    }
    // One stored range has to cover the whole span. That suffices because touching ranges are
    // always merged, so a run of consecutive indexes is never split over two entries.
    return std::any_of(ranges_.begin(), ranges_.end(), [&](const NSRange& existing) {
        return existing.location <= range.location && endOf(range) <= endOf(existing);
    });
}

std::uint64_t IndexSet::count() const {
    std::uint64_t total = 0;
    for (const NSRange& range : ranges_) {
        total += range.length;
    }
    return total;
}

std::uint64_t IndexSet::firstIndex() const {
    return ranges_.empty() ? NSNotFound : ranges_.front().location;
}

std::uint64_t IndexSet::lastIndex() const {
    return ranges_.empty() ? NSNotFound : endOf(ranges_.back()) - 1;
}

// The first range reaching above the index decides. In {0-2, 5}, 1 gives 2 from inside the first
// range, 2 gives 5 from the start of the next, and 5 gives NSNotFound.
std::uint64_t IndexSet::indexGreaterThanIndex(std::uint64_t index) const {
    for (const NSRange& range : ranges_) {
        if (range.location > index) {
            return range.location;
        }
        if (endOf(range) - 1 > index) {
            return index + 1;
        }
    }
    return NSNotFound;
}

// Mirror of indexGreaterThanIndex, walking from the highest range down. In {0-2, 5}, 5 gives 2 and
// 2 gives 1. The subtraction cannot wrap, since it needs a location below the index.
std::uint64_t IndexSet::indexLessThanIndex(std::uint64_t index) const {
    for (auto it = ranges_.rbegin(); it != ranges_.rend(); ++it) {
        const std::uint64_t last = endOf(*it) - 1;
        if (last < index) {
            return last;
        }
        if (it->location < index) {
            return index - 1;
        }
    }
    return NSNotFound;
}

std::vector<std::uint64_t> IndexSet::indexes() const {
    std::vector<std::uint64_t> all;
    for (const NSRange& range : ranges_) {
        for (std::uint64_t i = range.location; i < endOf(range); ++i) {
            all.push_back(i);
        }
    }
    return all;
}

bool IndexSet::isEqualToIndexSet(const IndexSet& other) const {
    // Comparing ranges is enough because merging gives equal sets the same list of ranges,
    // whatever order the indexes were added in.
    return std::equal(ranges_.begin(), ranges_.end(), other.ranges_.begin(), other.ranges_.end(),
                      NSEqualRanges);
}

std::string IndexSet::description() const {
    std::string text = "(";
    for (const NSRange& range : ranges_) {
        // More than the opening parenthesis means a range has been written already, so a separator
        // is due.
        if (text.size() > 1) {
            text += ' ';
        }
        text += std::to_string(range.location);
        if (range.length > 1) {
            text += '-' + std::to_string(endOf(range) - 1);
        }
    }
    return text + ")";
}

} // namespace platform

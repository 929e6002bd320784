// Sets of indexes (rows, columns, list positions) as the table views and array controllers keep
// their selections: sorted, without duplicates, held as ranges so that large spans stay small.
#pragma once

#include "platform/foundation/range.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace platform {

class IndexSet {
public:
    IndexSet() = default;
    // A set of one index.
    explicit IndexSet(std::uint64_t index);
    // A set of the indexes of a range (location .. location + length - 1).
    explicit IndexSet(NSRange range);
    IndexSet(std::initializer_list<std::uint64_t> indexes);

    // Adds one index, or every index of a range.
    void addIndex(std::uint64_t index);
    void addIndexesInRange(NSRange range);
    void addIndexes(const IndexSet& other);
    // Removes one index, or every index of a range.
    void removeIndex(std::uint64_t index);
    void removeIndexesInRange(NSRange range);
    void removeAllIndexes() { ranges_.clear(); }

    // Whether the index (or every index of the range) is in the set.
    bool containsIndex(std::uint64_t index) const;
    bool containsIndexesInRange(NSRange range) const;
    // Number of indexes.
    std::uint64_t count() const;
    bool empty() const { return ranges_.empty(); }
    // Smallest and largest index; NSNotFound for an empty set.
    std::uint64_t firstIndex() const;
    std::uint64_t lastIndex() const;
    // The nearest index above or below the given one; NSNotFound when there is none.
    std::uint64_t indexGreaterThanIndex(std::uint64_t index) const;
    std::uint64_t indexLessThanIndex(std::uint64_t index) const;
    // Every index in ascending order (meant for small sets).
    std::vector<std::uint64_t> indexes() const;
    // The ranges of consecutive indexes, ascending.
    const std::vector<NSRange>& ranges() const { return ranges_; }

    // Same indexes.
    bool isEqualToIndexSet(const IndexSet& other) const;
    // Text for messages, such as "(0-2 5)"; "()" when empty.
    std::string description() const;

private:
    std::vector<NSRange> ranges_;
};

} // namespace platform

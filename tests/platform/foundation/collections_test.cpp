// Index sets (the selections of tables) and sort descriptors (stable, several keys, both
// directions, mixed and missing values).
#include "platform/foundation/indexset.h"
#include "platform/foundation/sortdescriptor.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using platform::IndexSet;
using platform::NSMakeRange;
using platform::NSNotFound;
using platform::PropertyList;

// The index-set tests check that a set is kept as sorted, separate ranges, which join when they
// touch and split when something is taken from their middle. The sort tests give every row its own
// id and compare the order of the ids, so rows with equal keys stay distinguishable and stability
// can be seen. The last test sorts objects that supply their own comparison.
TEST(IndexSet, AddsMergesAndRemovesRanges) {
    IndexSet set{5, 1, 2, 3};
    EXPECT_EQ(set.description(), "(1-3 5)");
    set.addIndex(4); // joins the two ranges
    EXPECT_EQ(set.ranges().size(), 1u);
    set.addIndexesInRange(NSMakeRange(10, 5));
    // A range is a start and a length, so this takes 2 and 3 out of 1-5 and leaves 1 and 4-5.
    set.removeIndexesInRange(NSMakeRange(2, 2));
    EXPECT_EQ(set.description(), "(1 4-5 10-14)");
    EXPECT_EQ(set.count(), 8u);
    EXPECT_EQ(set.firstIndex(), 1u);
    EXPECT_EQ(set.lastIndex(), 14u);
    EXPECT_TRUE(set.containsIndexesInRange(NSMakeRange(10, 5)));
    // Every index of the range must be present; 10 is, 9 is not.
    EXPECT_FALSE(set.containsIndexesInRange(NSMakeRange(9, 2)));
    // The search is strict: the given index itself is never the answer.
    EXPECT_EQ(set.indexGreaterThanIndex(1), 4u);
    EXPECT_EQ(set.indexGreaterThanIndex(4), 5u);
    EXPECT_EQ(set.indexGreaterThanIndex(14), NSNotFound);
    EXPECT_EQ(set.indexLessThanIndex(10), 5u);
    EXPECT_EQ(set.indexLessThanIndex(1), NSNotFound);
    EXPECT_EQ(set.indexes(), (std::vector<std::uint64_t>{1, 4, 5, 10, 11, 12, 13, 14}));
    EXPECT_TRUE(set.isEqualToIndexSet(IndexSet{1, 4, 5, 10, 11, 12, 13, 14}));
}

TEST(IndexSet, EmptySetAndHugeRanges) {
    IndexSet empty;
    EXPECT_EQ(empty.firstIndex(), NSNotFound);
    EXPECT_EQ(empty.lastIndex(), NSNotFound);
    EXPECT_FALSE(empty.containsIndex(0));
    // Over a million million indexes are practical only because the set stores ranges, not single
    // numbers.
    IndexSet huge(NSMakeRange(0, 1ULL << 40));
    huge.removeIndex(7);
    EXPECT_EQ(huge.count(), (1ULL << 40) - 1);
    // Taking out 7 leaves 0-6 and the part from 8 upwards.
    EXPECT_EQ(huge.ranges().size(), 2u);
    huge.addIndexesInRange(NSMakeRange(0, 0)); // an empty range adds nothing
    EXPECT_EQ(huge.ranges().size(), 2u);
}

PropertyList row(const char* name, PropertyList size, int id) {
    return PropertyList(PropertyList::Dictionary{{"name", name}, {"size", size}, {"id", id}});
}

std::vector<std::int64_t> ids(const std::vector<PropertyList>& rows) {
    std::vector<std::int64_t> out;
    for (const auto& r : rows) {
        // Every row must have an integer id, since neither pointer is checked.
        out.push_back(*r.dictionary()->find("id")->integer());
    }
    return out;
}

TEST(SortDescriptor, SortsStablyByKeysInBothDirections) {
    const std::vector<PropertyList> rows = {row("b", 2, 1), row("a", 2, 2), row("b", 1, 3),
                                            row("a", 1.5, 4), row("b", 2, 5)};
    using D = platform::SortDescriptor;
    EXPECT_EQ(ids(platform::sortedArrayUsingDescriptors(rows, {D{"name", true}})),
              (std::vector<std::int64_t>{2, 4, 1, 3, 5}));
    // Descending order does not reverse equal rows: the three named b stay 1, 3, 5.
    EXPECT_EQ(ids(platform::sortedArrayUsingDescriptors(rows, {D{"name", false}})),
              (std::vector<std::int64_t>{1, 3, 5, 2, 4}));
    // The second key decides only within equal names: among the b rows, sizes 2, 2 and 1 give 1,
    // 5, 3, with 1 before 5 by position.
    EXPECT_EQ(ids(platform::sortedArrayUsingDescriptors(rows, {D{"name", true}, D{"size", false}})),
              (std::vector<std::int64_t>{2, 4, 1, 5, 3}));
    // Integers and reals compare by value; no descriptor keeps the order.
    EXPECT_EQ(ids(platform::sortedArrayUsingDescriptors(rows, {D{"size", true}})),
              (std::vector<std::int64_t>{3, 4, 1, 2, 5}));
    EXPECT_EQ(ids(platform::sortedArrayUsingDescriptors(rows, {})),
              (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
    EXPECT_FALSE((D{"name", true}.reversedSortDescriptor().ascending));
}

TEST(SortDescriptor, MissingValuesComeFirstAndNaNKeepsTheOrderStrict) {
    // The expected order is the missing size, the two NaNs in their original order, then -1 and 3.
    // With plain < a NaN would seem equal to both -1 and 3, which are not equal to each other, and
    // sorting needs a consistent order.
    std::vector<PropertyList> rows = {row("x", 3, 1), row("x", std::nan(""), 2),
                                      PropertyList(PropertyList::Dictionary{{"id", 3}}),
                                      row("x", -1, 4), row("x", std::nan(""), 5)};
    EXPECT_EQ(ids(platform::sortedArrayUsingDescriptors(rows, {{"size", true}})),
              (std::vector<std::int64_t>{3, 2, 5, 4, 1}));
}

// Objects answer their own compare (the table cells order by their stored strings).
class Cell : public platform::Object, public platform::Comparable {
public:
    explicit Cell(std::string stored) : stored_(std::move(stored)) {}
    std::string className() const override { return "QZTestCell"; }
    platform::ComparisonResult compare(const platform::Object& other) const override {
        // Casting to a reference throws std::bad_cast for any other class, so cells can be
        // compared only with cells.
        const auto& that = dynamic_cast<const Cell&>(other);
        return stored_ < that.stored_   ? platform::ComparisonResult::OrderedAscending
               : that.stored_ < stored_ ? platform::ComparisonResult::OrderedDescending
                                        : platform::ComparisonResult::OrderedSame;
    }
    std::string stored_;
};

TEST(SortDescriptor, ComparableObjectsOrderThemselves) {
    std::vector<std::shared_ptr<Cell>> cells = {std::make_shared<Cell>("b"),
                                                std::make_shared<Cell>("a"),
                                                std::make_shared<Cell>("c")};
    platform::sortUsingDescriptors(cells, {{"cell", false}},
                                   [](const std::shared_ptr<Cell>& c, const std::string&) {
                                       // The accessor ignores the key, so "cell" in the descriptor
                                       // is just a label and each object is its own sort value.
                                       return platform::ObjectValue(c);
                                   });
    EXPECT_EQ(cells[0]->stored_ + cells[1]->stored_ + cells[2]->stored_, "cba");
}

} // namespace

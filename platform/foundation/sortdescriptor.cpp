// Ordering of key values for the sort descriptors.
#include "platform/foundation/sortdescriptor.h"

#include "platform/foundation/keyvalue.h"

#include <cmath>

namespace platform {

namespace {

// Rank of a value's kind, for values of different kinds.
int kindRank(const ObjectValue& value) {
    if (value.isNil()) {
        return 0;
    }
    const PropertyList* plist = value.propertyList();
    // Objects that are not property lists rank after every property-list kind.
    if (plist == nullptr) {
        return 9;
    }
    switch (plist->type()) {
    case PropertyList::Type::Boolean:
    case PropertyList::Type::Integer:
    case PropertyList::Type::Real:
        // The numeric kinds share one rank, so a boolean true and an integer 1 are compared by
        // value and come out equal.
        return 1;
    case PropertyList::Type::String:
        return 2;
    case PropertyList::Type::Date:
        return 3;
    case PropertyList::Type::Data:
        return 4;
    case PropertyList::Type::Array:
        return 5;
    case PropertyList::Type::Dictionary:
        return 6;
    }
    return 7;
}

// Needs only operator< of the type: two values count as the same when neither is less than the
// other.
template <typename V>
ComparisonResult order(const V& a, const V& b) {
    if (a < b) {
        return ComparisonResult::OrderedAscending;
    }
    if (b < a) {
        return ComparisonResult::OrderedDescending;
    }
    return ComparisonResult::OrderedSame;
}

// Tries the real reading, then the integer, then the boolean, so that mixed numeric kinds meet as
// doubles; true becomes 1.0.
double numberOf(const PropertyList& value) {
    if (auto real = value.real()) {
        return *real;
    }
    if (auto whole = value.integer()) {
        return static_cast<double>(*whole);
    }
    return value.boolean().value_or(false) ? 1.0 : 0.0;
}

// Numbers in value order, NaN below every other number so that the order stays strict.
ComparisonResult numberOrder(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) {
        // Compares the "is a number" flags instead of the values: NaN against 3 is false against
        // true, hence ascending, and two NaNs are the same.
        return order(!std::isnan(a), !std::isnan(b));
    }
    return order(a, b);
}

} // namespace

// Ranks both values first; only values of equal rank reach a comparison of their contents, so each
// branch below may assume both sides are of its kind.
ComparisonResult compareValues(const ObjectValue& a, const ObjectValue& b) {
    const int rankA = kindRank(a);
    const int rankB = kindRank(b);
    if (rankA != rankB) {
        return order(rankA, rankB);
    }
    if (rankA == 0) {
        return ComparisonResult::OrderedSame;
    }
    if (rankA == 9) {
        auto objectA = a.object();
        auto objectB = b.object();
        // Only the left object is asked. Without Comparable the pair counts as equal, and a stable
        // sort leaves it in place.
        if (const auto* comparable = dynamic_cast<const Comparable*>(objectA.get())) {
            return comparable->compare(*objectB);
        }
        return ComparisonResult::OrderedSame;
    }
    // Neither pointer is null here: nil values and other objects, ranks 0 and 9, have already
    // returned.
    const PropertyList& x = *a.propertyList();
    const PropertyList& y = *b.propertyList();
    switch (rankA) {
    case 1:
        return numberOrder(numberOf(x), numberOf(y));
    case 2:
        return order(*x.string(), *y.string());
    case 3:
        return order(*x.date(), *y.date());
    // Data, arrays and dictionaries have no order among their own kind, so the next descriptor
    // decides.
    default:
        return ComparisonResult::OrderedSame;
    }
}

// Takes the elements by value, so the sort rearranges a copy that is then returned.
std::vector<PropertyList> sortedArrayUsingDescriptors(std::vector<PropertyList> elements,
                                                      const std::vector<SortDescriptor>& descriptors) {
    sortUsingDescriptors(elements, descriptors, [](const PropertyList& element,
                                                   const std::string& key) {
        ObjectValue value;
        std::string error;
        // A failed lookup becomes nil and its error text is dropped; such elements come first when
        // ascending and last when descending.
        if (!valueForKeyPath(ObjectValue(element), key, value, error)) {
            return ObjectValue();
        }
        return value;
    });
    return elements;
}

} // namespace platform

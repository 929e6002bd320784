// Sort descriptors as the table views carry them: a key and a direction; arrays sort by a list
// of descriptors, the first deciding, the next breaking ties, and equal elements keep their
// order (stable).
#pragma once

#include "platform/foundation/classregistry.h"
#include "platform/foundation/object.h"

#include <algorithm>
#include <string>
#include <vector>

namespace platform {

// An object that orders itself against another one of its kind (the platform's compare:).
class Comparable {
public:
    virtual ~Comparable() = default;
    // Order of this object against `other`.
    virtual ComparisonResult compare(const Object& other) const = 0;
};

struct SortDescriptor {
    // The key (or key path) whose values are compared.
    std::string key;
    bool ascending = true;

    // The same key in the other direction.
    SortDescriptor reversedSortDescriptor() const { return SortDescriptor{key, !ascending}; }
};

// Order of two key values: nil first; strings by their UTF-8 bytes (code-point order); numbers
// and booleans by value; dates by time; objects that are Comparable by their compare; values
// of different kinds by kind. Never fails.
ComparisonResult compareValues(const ObjectValue& a, const ObjectValue& b);

// Sorts in place, stably, by the descriptors; keyValue(element, key) answers an element's value
// for a key (an ObjectValue). With no descriptors the order stays.
template <typename T, typename KeyValueFn>
void sortUsingDescriptors(std::vector<T>& elements, const std::vector<SortDescriptor>& descriptors,
                          KeyValueFn keyValue) {
    if (descriptors.empty()) {
        return;
    }
    std::stable_sort(elements.begin(), elements.end(), [&](const T& a, const T& b) {
        for (const SortDescriptor& descriptor : descriptors) {
            ComparisonResult order =
                compareValues(keyValue(a, descriptor.key), keyValue(b, descriptor.key));
            if (order == ComparisonResult::OrderedSame) {
                continue;
            }
            return descriptor.ascending ? order == ComparisonResult::OrderedAscending
                                        : order == ComparisonResult::OrderedDescending;
        }
        return false;
    });
}

// A sorted copy of property-list values (dictionaries read by key path); never fails (a key an
// element lacks reads as nil).
std::vector<PropertyList> sortedArrayUsingDescriptors(std::vector<PropertyList> elements,
                                                      const std::vector<SortDescriptor>& descriptors);

} // namespace platform

// JSON writing of property-list values through nlohmann-json (ordered objects keep key order).
#include "platform/foundation/json.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace platform {

namespace {

// Converts one value into out, calling itself for the elements of containers. A single value that
// cannot be written makes every level return false, possibly leaving out half filled, so the
// caller must then discard it.
bool toJSON(const PropertyList& value, const JSONWritingOptions& options, int depth,
            nlohmann::ordered_json& out) {
    if (depth > PropertyList::MaxDepth) {
        return false;
    }
    switch (value.type()) {
    case PropertyList::Type::String:
        out = *value.string();
        return true;
    case PropertyList::Type::Integer:
        out = *value.integer();
        return true;
    case PropertyList::Type::Real:
        // JSON has no notation for NaN or infinity, and nlohmann-json would write null for them,
        // so the conversion fails here instead.
        if (!std::isfinite(*value.real())) {
            return false;
        }
        out = *value.real();
        return true;
    case PropertyList::Type::Boolean:
        out = *value.boolean();
        return true;
    case PropertyList::Type::Date:
    case PropertyList::Type::Data:
        return false;
    case PropertyList::Type::Array:
        // Set before the loop so that an empty array comes out as [] and not as the null of a
        // fresh JSON value; the dictionary case does the same for {}.
        out = nlohmann::ordered_json::array();
        for (const PropertyList& element : *value.array()) {
            nlohmann::ordered_json item;
            if (!toJSON(element, options, depth + 1, item)) {
                return false;
            }
            out.push_back(std::move(item));
        }
        return true;
    case PropertyList::Type::Dictionary: {
        out = nlohmann::ordered_json::object();
        // Sorting pointers leaves the dictionary itself untouched and copies no values.
        std::vector<const PropertyListDictionary::Entry*> entries;
        for (const auto& entry : *value.dictionary()) {
            entries.push_back(&entry);
        }
        if (options.sortedKeys) {
            std::stable_sort(entries.begin(), entries.end(),
                             [](const auto* a, const auto* b) { return a->first < b->first; });
        }
        for (const auto* entry : entries) {
            nlohmann::ordered_json item;
            if (!toJSON(entry->second, options, depth + 1, item)) {
                return false;
            }
            // An ordered object appends new keys at its end, so the order of this loop is the
            // order in the text.
            out[entry->first] = std::move(item);
        }
        return true;
    }
    }
    return false;
}

} // namespace

std::optional<std::string> propertyListToJSON(const PropertyList& value,
                                              const JSONWritingOptions& options) {
    const bool container = value.type() == PropertyList::Type::Array ||
                           value.type() == PropertyList::Type::Dictionary;
    if (!container && !options.fragmentsAllowed) {
        return std::nullopt;
    }
    nlohmann::ordered_json json;
    // The top-level value counts as depth 1, and each container adds one for its contents.
    if (!toJSON(value, options, 1, json)) {
        return std::nullopt;
    }
    // Invalid UTF-8 in a string is replaced rather than thrown about.
    return json.dump(options.prettyPrinted ? 2 : -1, ' ', false,
                     nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace platform

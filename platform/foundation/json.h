// JSON writing of property-list values, for the diagnostics and the tools' machine-readable
// output (JSON reading is propertyListFromJSON in plist.h, which also takes a bare value).
#pragma once

#include "platform/foundation/plist.h"

#include <optional>
#include <string>

namespace platform {

struct JSONWritingOptions {
    // Two-space indentation and one entry per line.
    bool prettyPrinted = false;
    // Dictionary keys in byte order instead of their own order.
    bool sortedKeys = false;
    // Whether a top-level value other than an array or a dictionary is written.
    bool fragmentsAllowed = false;
};

// The JSON text of a value: dictionaries as objects, arrays, strings, integers, reals, booleans.
// Answers nullopt for what JSON cannot hold: a date or data anywhere, a real that is not finite,
// nesting deeper than PropertyList::MaxDepth, or a bare top-level value without
// fragmentsAllowed.
std::optional<std::string> propertyListToJSON(const PropertyList& value,
                                              const JSONWritingOptions& options = {});

} // namespace platform

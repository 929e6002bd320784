// Root object of the system's classes: every class answers its full run-time name and a
// description text, the way the dialog, the model and the logs print objects.
#pragma once

#include <string>

namespace platform {

// Order of two objects, as the platform's comparison operations answer it.
enum class ComparisonResult { OrderedAscending = -1, OrderedSame = 0, OrderedDescending = 1 };

// Base of every class that has a run-time name; never fails.
class Object {
public:
    virtual ~Object();
    // The full run-time class name (for the system's classes "QZ52M7K4_CLS_" + short name).
    virtual std::string className() const = 0;
    // Description text; by default "<" + className() + ">".
    virtual std::string description() const;
};

} // namespace platform

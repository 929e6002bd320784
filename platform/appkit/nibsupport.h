// What the nib loader needs of the objects it makes: the coder a view is initialised from, and
// the awake-from-nib call every nib object may answer.
#pragma once

#include "platform/foundation/classregistry.h"
#include "platform/foundation/object.h"

#include <string>

namespace platform {

// The archive a nib object is created from: the inspector values of its element, by key.
class NSCoder : public Object {
public:
    std::string className() const override { return "NSCoder"; }
    // Whether the element gives a value for the key.
    virtual bool containsValueForKey(const std::string& key) const = 0;
    // The value of the key; nil when the element gives none.
    virtual ObjectValue decodeObjectForKey(const std::string& key) const = 0;
};

// An object that wants to hear that its nib has been loaded (outlets, actions, bindings and
// runtime attributes are all in place when it is called).
class NibAwaking {
public:
    virtual ~NibAwaking() = default;
    virtual void awakeFromNib() {}
};

// A view initialised from a nib: the loader calls this right after making the object, before
// any property is set.
class NibCoding {
public:
    virtual ~NibCoding() = default;
    virtual void initWithCoder(NSCoder& coder) { (void)coder; }
};

} // namespace platform

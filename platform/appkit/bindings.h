// Key-value observing and bindings: objects that announce changes of their keys, and bindings
// that keep a property of a control or a table column in step with a key path of another
// object (an array controller's arrangedObjects.key, or a model object's key), both ways.
#pragma once

#include "platform/foundation/classregistry.h"
#include "platform/foundation/plist.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Hears that a key of an observed object changed.
class KeyValueObserver {
public:
    virtual ~KeyValueObserver() = default;
    // Called after `key` of `observed` changed.
    virtual void observeValueForKey(const Object& observed, const std::string& key) = 0;
};

// An object whose keys can be observed. Observers are held weakly; one that has gone is
// dropped. Adding or removing observers while changes are delivered is safe.
class KeyValueObservable {
public:
    virtual ~KeyValueObservable() = default;
    // Observes `key` (the first key of a key path); adding the same observer twice for a key
    // changes nothing.
    void addObserverForKey(const std::shared_ptr<KeyValueObserver>& observer,
                           const std::string& key);
    // Stops an observer hearing about `key`; nothing when it did not observe it.
    void removeObserverForKey(const KeyValueObserver* observer, const std::string& key);
    // Tells the observers of `key` that its value changed; `self` is this object.
    void didChangeValueForKey(const Object& self, const std::string& key);

private:
    struct Entry {
        std::weak_ptr<KeyValueObserver> observer;
        const KeyValueObserver* address;
        std::string key;
    };
    std::vector<Entry> observers_;
};

// A binding as its object keeps it.
struct BindingInfo {
    std::string binding;
    std::weak_ptr<Object> observed;
    std::string keyPath;
    PropertyListDictionary options;
};

// Binds `binding` of `object` to `keyPath` of `observed`. A table column's "value" binding is
// kept for its table to read rows from (see boundRowCount); any other binding names a
// settable property of the object ("value" stands for objectValue, or stringValue where the
// class has no objectValue) and sets it from the key path now and whenever the observed
// object announces a change of the key path's first key. False with the reason when the
// object has no such property or the observed object cannot be read at that key path.
[[nodiscard]] bool bind(const std::shared_ptr<Object>& object, const std::string& binding,
                        const std::shared_ptr<Object>& observed, const std::string& keyPath,
                        const PropertyListDictionary& options, std::string& error);
// Removes a binding; nothing when there is none.
void unbind(const Object& object, const std::string& binding);
// The binding of that name of the object; nullptr when there is none.
const BindingInfo* infoForBinding(const Object& object, const std::string& binding);

// Controls call this when the user changed their value (before their action is sent): every
// value binding of the object writes the object's current value back to its key path.
void boundValueDidChange(Object& object);

// Sets a dotted key path: every key but the last read with valueForKeyPath, the last set on
// the object reached; false with a message when a step is missing, reaches no object (a
// dictionary value cannot be changed in place) or the value is refused.
[[nodiscard]] bool setValueForKeyPath(const std::shared_ptr<Object>& start,
                                      const std::string& keyPath, const ObjectValue& value,
                                      std::string& error);

// Reads a key path that may start at an array controller's arrangedObjects (the array of each
// arranged object's value at the rest of the path, as a property-list array in which values
// that are not property-list values read as empty strings) or its selection (the first
// selected object's value at the rest of the path; nil without selection); other paths as
// valueForKeyPath. False with a message as valueForKeyPath.
[[nodiscard]] bool valueForBindingKeyPath(const std::shared_ptr<Object>& observed,
                                          const std::string& keyPath, ObjectValue& value,
                                          std::string& error);

// For tables whose columns are bound to "arrangedObjects.key" of an array controller: the
// number of rows the column's binding gives (0 when the column has no such binding), and the
// value of one row (nil beyond the rows).
std::size_t boundRowCount(const Object& column);
ObjectValue boundRowValue(const Object& column, std::size_t row);

} // namespace platform

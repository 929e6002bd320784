// Bindings between a property of one object and a key path of another: the table of bindings,
// reading the key path into the property when the observed object announces a change, and
// writing the property back when a control says the user changed it.
#include "platform/appkit/bindings.h"

#include "platform/appkit/arraycontroller.h"
#include "platform/foundation/keyvalue.h"
#include "platform/foundation/loghook.h"

#include <algorithm>

namespace platform {

namespace {

// Copies values both ways between a property of one object and a key path of another. bind checks
// that the path can be read, stores a Binding in the process-wide table, registers it with the
// observed object under the path's first key and pulls once. Later announcements pull again, and
// boundValueDidChange pushes the property back. The table owns the bindings, while observer lists
// and the two bound objects are referred to weakly, so a binding keeps neither end alive. A table
// column's "value" binding sets no property; boundRowCount and boundRowValue read rows through it.
std::string firstKeyOf(const std::string& keyPath) {
    return keyPath.substr(0, keyPath.find('.'));
}

// "selection.address.city" gives "address.city"; a path of one key, such as "selection", gives an
// empty rest, which callers take to mean the element itself.
std::string restOf(const std::string& keyPath) {
    const auto dot = keyPath.find('.');
    return dot == std::string::npos ? std::string() : keyPath.substr(dot + 1);
}

// One entry of the table, joining a bound object to the path it follows. It is also the observer
// registered with the observed object, so an announcement leads straight to pull.
class Binding : public KeyValueObserver {
public:
    Binding(const std::shared_ptr<Object>& object, BindingInfo info, std::string property)
        : object_(object), address_(object.get()), info_(std::move(info)),
          property_(std::move(property)) {}

    // Used for lookups by identity and not dereferenced. It may outlive the object, so a match on
    // it counts as a live binding only together with alive().
    const Object* address() const { return address_; }
    const BindingInfo& info() const { return info_; }
    // Whether the binding sets a property (a table column's value binding does not).
    bool setsProperty() const { return !property_.empty(); }
    // Losing either end makes the binding dead. It stays in the table until dropGoneBindings or
    // unbind erases it.
    bool alive() const { return !object_.expired() && !info_.observed.expired(); }

    // The announced key is not examined: the full key path is read again whatever was announced.
    void observeValueForKey(const Object&, const std::string&) override { pull(); }

    // Observed key path -> property.
    void pull() {
        // The locked pointers keep both ends alive for the whole call, even if the setter below
        // releases other references to them.
        auto object = object_.lock();
        auto observed = info_.observed.lock();
        if (!setsProperty() || updating_ || object == nullptr || observed == nullptr) {
            return;
        }
        ObjectValue value;
        std::string why;
        // A path that cannot be read leaves the property with its previous value and is only
        // logged, as an announcement has no caller to report to.
        if (!valueForBindingKeyPath(observed, info_.keyPath, value, why)) {
            logMessage(LogLevel::Full, "binding %s of %s: %s", info_.binding.c_str(),
                       object->className().c_str(), why.c_str());
            return;
        }
        // Guards against an echo: if the setter reports a user change through boundValueDidChange,
        // push sees the flag and returns, so the value just read is not written back.
        updating_ = true;
        if (!setValueForKey(*object, property_, value, why)) {
            logMessage(LogLevel::Full, "binding %s of %s: %s", info_.binding.c_str(),
                       object->className().c_str(), why.c_str());
        }
        updating_ = false;
    }

    // Property -> observed key path.
    void push() {
        // The same preconditions as pull, with the flag working the other way: an announcement
        // caused by the write does not make this binding read its own value back.
        auto object = object_.lock();
        auto observed = info_.observed.lock();
        if (!setsProperty() || updating_ || object == nullptr || observed == nullptr) {
            return;
        }
        ObjectValue value;
        std::string why;
        updating_ = true;
        // The write is attempted only after the property was read, so a failed read cannot store
        // an empty value. In both cases why carries the reason into the log line.
        const bool written = valueForKey(*object, property_, value, why) &&
                             writeKeyPath(observed, info_.keyPath, value, why);
        updating_ = false;
        if (!written) {
            logMessage(LogLevel::Full, "binding %s of %s cannot write %s: %s",
                       info_.binding.c_str(), object->className().c_str(), info_.keyPath.c_str(),
                       why.c_str());
        }
    }

private:
    // Writes through an array controller's selection ("selection.key" sets the key of every
    // selected object), else through setValueForKeyPath.
    static bool writeKeyPath(const std::shared_ptr<Object>& observed, const std::string& keyPath,
                             const ObjectValue& value, std::string& why) {
        // Writing differs from reading here: "selection.name" reads from the first selected object
        // but is written to the whole selection, so one edited control changes several objects.
        auto controller = std::dynamic_pointer_cast<NSArrayController>(observed);
        if (controller != nullptr && firstKeyOf(keyPath) == "selection") {
            for (const ContentObject& selected : controller->selectedObjects()) {
                if (selected.object() == nullptr ||
                    !setValueForKeyPath(selected.object(), restOf(keyPath), value, why)) {
                    // A property-list element has no object to set a key on, so no setter ran and
                    // no reason was filled in. A reason given by a failing setter is kept.
                    if (why.empty()) {
                        why = "a selected element is not an object";
                    }
                    return false;
                }
            }
            // The selected objects changed inside, not the arrangement, so the controller cannot
            // notice it by itself. Both keys are announced: readers of the rows listen to the
            // first, other controls on the same selection to the second. The binding that is
            // pushing skips its own pull because updating_ is still set.
            controller->didChangeValueForKey(*controller, "arrangedObjects");
            controller->didChangeValueForKey(*controller, "selection");
            return true;
        }
        return setValueForKeyPath(observed, keyPath, value, why);
    }

    std::weak_ptr<Object> object_;
    const Object* address_;
    BindingInfo info_;
    std::string property_;
    bool updating_ = false;
};

// The bindings of the process (the toolkit runs on the main thread only).
std::vector<std::shared_ptr<Binding>>& bindings() {
    // Built on first use, so it does not depend on the order in which static objects of different
    // files are initialised.
    static std::vector<std::shared_ptr<Binding>> table;
    return table;
}

// Nothing removes a binding when one of its objects dies, so bind calls this to keep dead entries
// from piling up.
void dropGoneBindings() {
    auto& table = bindings();
    table.erase(std::remove_if(table.begin(), table.end(),
                               [](const auto& binding) { return !binding->alive(); }),
                table.end());
}

std::shared_ptr<Binding> findBinding(const Object& object, const std::string& name) {
    for (const auto& binding : bindings()) {
        // The address alone is not enough: after an object is freed a new one can get the same
        // address, and alive() keeps the old entry from passing as a binding of the new object.
        if (binding->address() == &object && binding->info().binding == name && binding->alive()) {
            return binding;
        }
    }
    return nullptr;
}

// The property a binding sets: the binding's name, "value" meaning objectValue (or
// stringValue where the class has no objectValue); "" when the class has none of them.
std::string boundPropertyOf(const Object& object, const std::string& binding) {
    const Class cls = classFromString(object.className());
    const auto settable = [&cls](const std::string& name) {
        // Both accessors are required because a binding works in both directions: pull needs the
        // setter and push the getter. An unregistered class has no settable property here.
        const PropertyDescriptor* p = cls ? cls.property(name) : nullptr;
        return p != nullptr && p->set && p->get;
    };
    if (binding == "value") {
        // The order matters for a class that has both properties: objectValue wins.
        for (const char* name : {"objectValue", "stringValue"}) {
            if (settable(name)) {
                return name;
            }
        }
        return "";
    }
    // Other binding names must match a property exactly; the empty answer makes bind fail with an
    // error.
    return settable(binding) ? binding : "";
}

} // namespace

void KeyValueObservable::addObserverForKey(const std::shared_ptr<KeyValueObserver>& observer,
                                           const std::string& key) {
    for (const Entry& entry : observers_) {
        // Registering the same observer and key twice would make it hear each change twice, so a
        // repeat is ignored. An expired entry does not count, as its address may belong to a new
        // observer.
        if (entry.address == observer.get() && entry.key == key && !entry.observer.expired()) {
            return;
        }
    }
    observers_.push_back(Entry{observer, observer.get(), key});
}

// Takes out the entry for this key and leaves the observer's registrations for other keys. A pair
// that was not registered changes nothing.
void KeyValueObservable::removeObserverForKey(const KeyValueObserver* observer,
                                              const std::string& key) {
    observers_.erase(std::remove_if(observers_.begin(), observers_.end(),
                                    [&](const Entry& entry) {
                                        return entry.address == observer && entry.key == key;
                                    }),
                     observers_.end());
}

void KeyValueObservable::didChangeValueForKey(const Object& self, const std::string& key) {
    // Entries of observers that are gone are cleared here. unbind relies on this, since it erases
    // the table entry without unregistering from the observed object.
    observers_.erase(std::remove_if(observers_.begin(), observers_.end(),
                                    [](const Entry& entry) { return entry.observer.expired(); }),
                     observers_.end());
    // Observers are called from a separate list because one of them may add or remove
    // registrations, which would invalidate an iteration over observers_. The strong references
    // also keep each observer alive until its call, so one unbound during the round still hears
    // this change.
    std::vector<std::shared_ptr<KeyValueObserver>> hearing;
    for (const Entry& entry : observers_) {
        if (entry.key == key) {
            if (auto observer = entry.observer.lock()) {
                hearing.push_back(std::move(observer));
            }
        }
    }
    for (const auto& observer : hearing) {
        observer->observeValueForKey(self, key);
    }
}

bool valueForBindingKeyPath(const std::shared_ptr<Object>& observed, const std::string& keyPath,
                            ObjectValue& value, std::string& error) {
    // A controller's "arrangedObjects" and "selection" are worked out here, not looked up as
    // properties; its other keys go through the general lookup at the end.
    auto controller = std::dynamic_pointer_cast<NSArrayController>(observed);
    if (controller != nullptr) {
        const std::string first = firstKeyOf(keyPath);
        const std::string rest = restOf(keyPath);
        if (first == "arrangedObjects") {
            PropertyList::Array values;
            for (const ContentObject& element : controller->arrangedObjects()) {
                // The named copy must outlive the next lines, since plist points into it.
                const ObjectValue item =
                    rest.empty() ? element.value() : element.valueForKeyPath(rest);
                const PropertyList* plist = item.propertyList();
                // An item with no property-list form still takes up a place, so that position i in
                // the array keeps matching arranged object i.
                values.push_back(plist != nullptr ? *plist : PropertyList(std::string()));
            }
            value = ObjectValue(PropertyList(std::move(values)));
            return true;
        }
        if (first == "selection") {
            const ContentArray selected = controller->selectedObjects();
            // With several objects selected the first in index order supplies the value. No
            // selection gives nil and counts as success, so a bound control is cleared instead of
            // keeping the last object's value.
            value = selected.empty() ? ObjectValue()
                    : rest.empty()   ? selected.front().value()
                                     : selected.front().valueForKeyPath(rest);
            return true;
        }
    }
    return valueForKeyPath(ObjectValue(observed), keyPath, value, error);
}

bool setValueForKeyPath(const std::shared_ptr<Object>& start, const std::string& keyPath,
                        const ObjectValue& value, std::string& error) {
    if (start == nullptr) {
        error = "no object to set " + keyPath + " on";
        return false;
    }
    // Split at the last dot: for "a.b.c" the path "a.b" is read to find the holder, and "c" is set
    // on it. A path without a dot is a key of the start object itself.
    const auto dot = keyPath.rfind('.');
    if (dot == std::string::npos) {
        return setValueForKey(*start, keyPath, value, error);
    }
    ObjectValue holder;
    if (!valueForKeyPath(ObjectValue(start), keyPath.substr(0, dot), holder, error)) {
        return false;
    }
    auto object = holder.object();
    // A path can be readable and still end at a plain value or nil, which has no settable keys;
    // the error names what was found there.
    if (object == nullptr) {
        error = "the key path " + keyPath.substr(0, dot) + " reaches " + holder.kindDescription() +
                ", not an object";
        return false;
    }
    return setValueForKey(*object, keyPath.substr(dot + 1), value, error);
}

bool bind(const std::shared_ptr<Object>& object, const std::string& binding,
          const std::shared_ptr<Object>& observed, const std::string& keyPath,
          const PropertyListDictionary& options, std::string& error) {
    if (object == nullptr || observed == nullptr) {
        error = "a binding needs both objects";
        return false;
    }
    if (keyPath.empty()) {
        error = "a binding needs a key path";
        return false;
    }
    std::string property;
    // property stays empty for this case, which makes setsProperty() false and turns pull and push
    // into no-ops. The check has to come first, as boundPropertyOf might find no property for the
    // column and refuse the binding.
    if (binding == "value" && isKindOfClass(*object, "NSTableColumn")) {
        // The table reads its rows through the column's binding.
    } else {
        property = boundPropertyOf(*object, binding);
        if (property.empty()) {
            error = "the class " + object->className() + " has no binding \"" + binding + "\"";
            return false;
        }
    }
    ObjectValue probe;
    // Reads once just to test the path; the value is discarded and read again by pull. Coming
    // before unbind, it ensures that a bad path leaves an existing binding of the same name in
    // place.
    if (!valueForBindingKeyPath(observed, keyPath, probe, error)) {
        return false;
    }
    dropGoneBindings();
    // An object has at most one binding per name, so the earlier one is taken out before the new
    // one is stored.
    unbind(*object, binding);
    auto made = std::make_shared<Binding>(object, BindingInfo{binding, observed, keyPath, options},
                                          property);
    // This is the lasting strong reference. The observer list keeps a weak one, so without the
    // table the binding would expire when bind returns.
    bindings().push_back(made);
    if (auto* observable = dynamic_cast<KeyValueObservable*>(observed.get())) {
        // Registered under the first key, since that is what the observed object announces:
        // "selection.name" listens to "selection". A change deeper in the path is noticed when
        // that first key is announced. An observed object that is not observable gives just the
        // initial value.
        observable->addObserverForKey(made, firstKeyOf(keyPath));
    }
    // Gives the property its starting value without waiting for an announcement. A setter that
    // fails here is logged, and bind still answers true.
    made->pull();
    return true;
}

// Erasing the entry normally destroys the binding, and its registration with the observed object
// then expires. The bound property keeps its last value, and an unknown name changes nothing.
void unbind(const Object& object, const std::string& binding) {
    auto& table = bindings();
    table.erase(std::remove_if(table.begin(), table.end(),
                               [&](const auto& entry) {
                                   return entry->address() == &object &&
                                          entry->info().binding == binding;
                               }),
                table.end());
}

// The pointer leads into the binding owned by the table, so it is valid until that binding is
// unbound, replaced or dropped. Use it at once and do not store it.
const BindingInfo* infoForBinding(const Object& object, const std::string& binding) {
    auto found = findBinding(object, binding);
    return found == nullptr ? nullptr : &found->info();
}

// Gathers the bindings first and pushes afterwards, because a push runs setters and observers that
// may bind or unbind and so change the table during the loop. An object without bindings costs one
// pass over the table.
void boundValueDidChange(Object& object) {
    std::vector<std::shared_ptr<Binding>> mine;
    for (const auto& binding : bindings()) {
        if (binding->address() == &object && binding->alive() && binding->setsProperty()) {
            mine.push_back(binding);
        }
    }
    for (const auto& binding : mine) {
        binding->push();
    }
}

std::size_t boundRowCount(const Object& column) {
    auto controller = boundArrayController(column);
    const BindingInfo* info = infoForBinding(column, "value");
    // A column bound to another key of the controller, or to an object that is not a controller,
    // has no rows to supply and counts as 0.
    if (controller == nullptr || info == nullptr ||
        firstKeyOf(info->keyPath) != "arrangedObjects") {
        return 0;
    }
    return controller->arrangedObjects().size();
}

ObjectValue boundRowValue(const Object& column, std::size_t row) {
    auto controller = boundArrayController(column);
    const BindingInfo* info = infoForBinding(column, "value");
    // A row past the end gives nil, so a table still asking with an old row count after objects
    // were removed gets an empty cell instead of an invalid access.
    if (controller == nullptr || info == nullptr ||
        firstKeyOf(info->keyPath) != "arrangedObjects" ||
        row >= controller->arrangedObjects().size()) {
        return ObjectValue();
    }
    // Reads the one element directly, where valueForBindingKeyPath would build an array of all
    // rows for each cell. With "arrangedObjects.name" and row 2 the result is the "name" of the
    // third arranged object; with "arrangedObjects" alone it is the element itself.
    const ContentObject& element = controller->arrangedObjects()[row];
    const std::string rest = restOf(info->keyPath);
    return rest.empty() ? element.value() : element.valueForKeyPath(rest);
}

} // namespace platform

// The class registry: the table of registered classes, the walk along base classes for
// properties, actions and subclass tests, and the once-per-class hook.
#include "platform/foundation/classregistry.h"

#include <map>
#include <mutex>
#include <set>

namespace platform {

// Keeps a process-wide, mutex-guarded map from class names to immutable descriptions and hands
// them out as Class handles that share ownership. A description stores its base by name, so each
// step up a chain is a fresh locked lookup; the property, action and subclass walks build on that.
// Registrars add entries when constructed and remove them when destroyed. Making an instance first
// runs the initialize hooks, base first, then the factory. ObjectValue carries values in and out
// of property access and holds objects weakly; a null pointer leaves it nil.
ObjectValue::ObjectValue(const std::shared_ptr<Object>& object) {
    if (object != nullptr) {
        value_ = std::weak_ptr<Object>(object);
    }
}

bool ObjectValue::isNil() const {
    if (std::holds_alternative<std::monostate>(value_)) {
        return true;
    }
    if (const auto* weak = std::get_if<std::weak_ptr<Object>>(&value_)) {
        return weak->expired();
    }
    return false;
}

std::shared_ptr<Object> ObjectValue::object() const {
    if (const auto* weak = std::get_if<std::weak_ptr<Object>>(&value_)) {
        // The returned pointer owns a share, so the object stays alive while the caller uses it.
        return weak->lock();
    }
    return nullptr;
}

std::string ObjectValue::kindDescription() const {
    if (isNil()) {
        return "nil";
    }
    if (auto held = object()) {
        return "object " + held->className();
    }
    switch (propertyList()->type()) {
    case PropertyList::Type::String:
        return "string";
    case PropertyList::Type::Integer:
    case PropertyList::Type::Real:
        return "number";
    case PropertyList::Type::Boolean:
        return "boolean";
    case PropertyList::Type::Date:
        return "date";
    case PropertyList::Type::Data:
        return "data";
    case PropertyList::Type::Array:
        return "array";
    case PropertyList::Type::Dictionary:
        return "dictionary";
    }
    return "value";
}

struct ClassRegistry::State {
    mutable std::mutex mutex;
    // The transparent comparison lets lookup search with a string_view without building a string.
    std::map<std::string, std::shared_ptr<const ClassDescription>, std::less<>> classes;
    // Names whose once-per-class hook has started (it runs once, even when it re-enters).
    std::set<std::string, std::less<>> initialized;
};

ClassRegistry& ClassRegistry::shared() {
    static ClassRegistry registry;
    return registry;
}

ClassRegistry::State& ClassRegistry::state() const {
    // Never destroyed: registrars of other files and modules may still leave during exit.
    static State* const state = new State;
    return *state;
}

bool ClassRegistry::registerClass(ClassDescription description) {
    if (description.name.empty()) {
        return false;
    }
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Copied first because the emplace arguments may be evaluated in either order, and the other
    // one moves the description away.
    std::string name = description.name;
    return s.classes
        .emplace(std::move(name), std::make_shared<const ClassDescription>(std::move(description)))
        .second;
}

// Handles already given out keep their description alive. The name stays in `initialized`, so a
// class registered again under it does not run its hook again.
bool ClassRegistry::unregisterClass(const std::string& name) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.classes.erase(name) > 0;
}

Class ClassRegistry::lookup(std::string_view name) const {
    State& s = state();
    std::lock_guard lock(s.mutex);
    auto found = s.classes.find(name);
    return found == s.classes.end() ? Class() : Class(found->second);
}

std::vector<std::string> ClassRegistry::classNames() const {
    State& s = state();
    std::lock_guard lock(s.mutex);
    std::vector<std::string> names;
    for (const auto& entry : s.classes) {
        names.push_back(entry.first);
    }
    return names;
}

namespace {
// Depth of once-per-class hooks running on this thread.
thread_local int initializerDepth = 0;
} // namespace

void ClassRegistry::ensureInitialized(const Class& cls) {
    if (!cls) {
        return;
    }
    // Recursing before marking this class makes the hooks run from the root downwards; Nil ends
    // the recursion.
    ensureInitialized(cls.superclass());
    std::function<void()> hook;
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        if (!s.initialized.insert(cls.name()).second) {
            return;
        }
        // Copied out so that the hook runs with the mutex released; a hook that looks up or
        // registers a class would otherwise block on the lock its own thread holds.
        hook = cls.description().initialize;
    }
    if (hook) {
        ++initializerDepth;
        // The destructor lowers the depth even when the hook throws. A counter is needed because
        // hooks nest: a hook that instantiates another class takes it from 1 to 2 and back to 1,
        // still inside the outer hook.
        struct Leave {
            ~Leave() { --initializerDepth; }
        } leave;
        hook();
    }
}

bool ClassRegistry::isRunningInitializer() {
    return initializerDepth > 0;
}

const std::string& Class::name() const {
    // Static, so that the reference returned for Nil stays valid.
    static const std::string none;
    return description_ ? description_->name : none;
}

Class Class::superclass() const {
    if (!description_ || description_->baseName.empty()) {
        return Class();
    }
    return ClassRegistry::shared().lookup(description_->baseName);
}

bool Class::isSubclassOfClass(const Class& other) const {
    if (!other) {
        return false;
    }
    // The depth bound keeps a registration mistake (a class naming itself as its base) finite.
    int depth = 0;
    // The walk starts at the class itself, so a class counts as its own subclass; at most 64
    // classes are compared.
    for (Class walk = *this; walk && depth < 64; walk = walk.superclass(), ++depth) {
        if (walk.name() == other.name()) {
            return true;
        }
    }
    return false;
}

std::shared_ptr<Object> Class::instantiate() const {
    // Tested before the hook, so asking for a class without a factory does not initialize it.
    if (!description_ || !description_->factory) {
        return nullptr;
    }
    ClassRegistry::shared().ensureInitialized(*this);
    return description_->factory();
}

// The pointer leads into the description of the class that declares the property. For an inherited
// one, the caller's handle does not keep that description alive; the base's registration or
// another handle must.
const PropertyDescriptor* Class::property(std::string_view name) const {
    int depth = 0;
    for (Class walk = *this; walk && depth < 64; walk = walk.superclass(), ++depth) {
        for (const auto& entry : walk.description_->properties) {
            if (entry.name == name) {
                return &entry;
            }
        }
    }
    return nullptr;
}

const ActionDescriptor* Class::action(std::string_view selector) const {
    int depth = 0;
    for (Class walk = *this; walk && depth < 64; walk = walk.superclass(), ++depth) {
        for (const auto& entry : walk.description_->actions) {
            // The colon is part of the match: "reloadData" does not find "reloadData:".
            if (entry.selector == selector) {
                return &entry;
            }
        }
    }
    return nullptr;
}

ClassRegistrar::ClassRegistrar(ClassDescription description) : name_(description.name) {
    registered_ = ClassRegistry::shared().registerClass(std::move(description));
}

ClassRegistrar::~ClassRegistrar() {
    // Registered by this object, so the name is there to remove.
    if (registered_) {
        (void)ClassRegistry::shared().unregisterClass(name_);
    }
}

Class classFromString(std::string_view name) {
    return ClassRegistry::shared().lookup(name);
}

bool isSubclassOf(std::string_view name, std::string_view baseName) {
    // An unknown name becomes Nil, so an unregistered class is not even a subclass of itself.
    return classFromString(name).isSubclassOfClass(classFromString(baseName));
}

bool isKindOfClass(const Object& object, std::string_view baseName) {
    return isSubclassOf(object.className(), baseName);
}

namespace {
// The empty base name ends the walks here, and the empty factory makes instantiate answer nullptr.
const ClassRegistrar rootClass(ClassDescription{RootClassName, "", {}, {}, {}, {}});
} // namespace

} // namespace platform

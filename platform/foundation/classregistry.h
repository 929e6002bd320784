// The class registry of the object runtime: run-time class names mapped to a factory, a base
// class, the readable and settable properties and the actions of the class, so that nib loading,
// key-value access and actions by name work for the toolkit's, the model's and the dialog's
// classes. One registry per process, also across modules loaded with dlopen.
#pragma once

#include "platform/foundation/object.h"
#include "platform/foundation/plist.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

// A value of key-value access: nil, a property-list value or an object. Objects are held weakly:
// an object that has gone reads as nil.
class ObjectValue {
public:
    // Nil.
    ObjectValue() = default;
    ObjectValue(PropertyList value) : value_(std::move(value)) {}
    ObjectValue(std::string text) : value_(PropertyList(std::move(text))) {}
    ObjectValue(const char* text) : value_(PropertyList(text)) {}
    ObjectValue(bool flag) : value_(PropertyList(flag)) {}
    ObjectValue(int number) : value_(PropertyList(number)) {}
    ObjectValue(long number) : value_(PropertyList(number)) {}
    ObjectValue(long long number) : value_(PropertyList(number)) {}
    ObjectValue(double number) : value_(PropertyList(number)) {}
    ObjectValue(const std::shared_ptr<Object>& object);
    template <typename T>
    requires std::derived_from<T, Object> ObjectValue(const std::shared_ptr<T>& object)
        : ObjectValue(std::static_pointer_cast<Object>(object)) {}

    // Whether the value is nil (also an object that has gone).
    bool isNil() const;
    // The property-list value, or nullptr when the value is nil or an object.
    const PropertyList* propertyList() const { return std::get_if<PropertyList>(&value_); }
    // The object, or nullptr when the value is nil, a property-list value or an object gone.
    std::shared_ptr<Object> object() const;
    // Whether the value refers to an object (alive or not).
    bool refersToObject() const { return std::holds_alternative<std::weak_ptr<Object>>(value_); }
    // Short text of the kind held ("nil", "string", "number", "object <class>", ...), for errors.
    std::string kindDescription() const;

private:
    std::variant<std::monostate, PropertyList, std::weak_ptr<Object>> value_;
};

// One property of a class: a getter, a setter or both. The setter answers false and says why in
// `error` when it refuses the value (wrong type, nil for a number).
struct PropertyDescriptor {
    using Getter = std::function<ObjectValue(const Object&)>;
    using Setter = std::function<bool(Object&, const ObjectValue&, std::string& error)>;

    std::string name;
    Getter get;
    Setter set;
    // The getter's selector when it is not the property name (a boolean's "isSortable").
    std::string getterName;
};

// One action of a class, performed by name with an optional sender.
struct ActionDescriptor {
    using Perform = std::function<void(Object&, const std::shared_ptr<Object>& sender)>;

    // The selector as written in nibs: "restoreDefaults:" (takes a sender) or "reloadData".
    std::string selector;
    Perform perform;
};

// What a class declares when it registers.
struct ClassDescription {
    // The run-time name (the name className() answers).
    std::string name;
    // The base class's run-time name; empty for a root class.
    std::string baseName;
    // Makes a new instance; empty for a class that cannot be made by name.
    std::function<std::shared_ptr<Object>()> factory;
    // The class's own properties and actions; a derived class's tables extend its base's, and
    // an entry of the same name replaces the base's.
    std::vector<PropertyDescriptor> properties;
    std::vector<ActionDescriptor> actions;
    // Runs once per process at the class's first use, after the base class's hook.
    std::function<void()> initialize;
};

// A registered class as the registry answers it; a default one is no class (Nil).
class Class {
public:
    Class() = default;

    explicit operator bool() const { return description_ != nullptr; }
    // The run-time name; "" for Nil.
    const std::string& name() const;
    // The base class, or Nil for a root class, for Nil and for a base that is not registered.
    Class superclass() const;
    // Whether this class is `other` or derives from it (by name); false when either is Nil.
    bool isSubclassOfClass(const Class& other) const;
    // Runs the once-per-class hook (base first) and makes a new instance; nullptr for Nil or a
    // class without factory.
    std::shared_ptr<Object> instantiate() const;
    // The property of that name, own or inherited; nullptr when the class has none.
    const PropertyDescriptor* property(std::string_view name) const;
    // The action of that selector, own or inherited; nullptr when the class has none.
    const ActionDescriptor* action(std::string_view selector) const;
    // The description as registered.
    const ClassDescription& description() const { return *description_; }

private:
    friend class ClassRegistry;
    explicit Class(std::shared_ptr<const ClassDescription> description)
        : description_(std::move(description)) {}

    std::shared_ptr<const ClassDescription> description_;
};

// The process's class registry. Thread-safe; lookups see classes registered by any module.
class ClassRegistry {
public:
    // The one registry of the process.
    static ClassRegistry& shared();

    // Registers a class; false (and the first registration stays) when the name is empty or
    // already taken.
    [[nodiscard]] bool registerClass(ClassDescription description);
    // Removes a class (a module being unloaded); false when it was not registered.
    [[nodiscard]] bool unregisterClass(const std::string& name);
    // The class of that name, or Nil.
    Class lookup(std::string_view name) const;
    // Names of every registered class, sorted.
    std::vector<std::string> classNames() const;
    // Runs the once-per-class hook of the class and its bases (base first) unless it ran before.
    void ensureInitialized(const Class& cls);
    // Whether a once-per-class hook is running on this thread (what it installs is kept for
    // the process, e.g. across a test's reset of the application).
    static bool isRunningInitializer();

private:
    ClassRegistry() = default;
    struct State;
    State& state() const;
};

// Registers a class for the lifetime of a static object in the class's own source file, and
// removes it again when that object goes (at exit, or when its module is unloaded).
class ClassRegistrar {
public:
    explicit ClassRegistrar(ClassDescription description);
    ~ClassRegistrar();
    ClassRegistrar(const ClassRegistrar&) = delete;
    ClassRegistrar& operator=(const ClassRegistrar&) = delete;

    // Whether the registration took place (false: the name was taken).
    bool registered() const { return registered_; }

private:
    std::string name_;
    bool registered_ = false;
};

// The run-time name of the root class every registered class derives from.
inline constexpr const char* RootClassName = "NSObject";

// The class registered under that name, or Nil.
Class classFromString(std::string_view name);
// Whether the class named `name` is `baseName` or derives from it; false when either is unknown.
bool isSubclassOf(std::string_view name, std::string_view baseName);
// Whether the object's class (by className()) is `baseName` or derives from it.
bool isKindOfClass(const Object& object, std::string_view baseName);

// A factory for registrations: makes a T with its default constructor.
template <typename T>
std::function<std::shared_ptr<Object>()> factoryOf() {
    return [] { return std::static_pointer_cast<Object>(std::make_shared<T>()); };
}

} // namespace platform

// Loading a nib in the order the controls depend on: make every object, set inspector
// properties and build the tree, connect, apply runtime attributes, wake every object, then
// set the owner's outlets and answer the objects.
#include "platform/appkit/nibloader.h"

#include "platform/appkit/application.h"
#include "platform/appkit/bindings.h"
#include "platform/appkit/cell.h"
#include "platform/appkit/control.h"
#include "platform/appkit/controllers.h"
#include "platform/appkit/nibchild.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/foundation/classregistry.h"
#include "platform/foundation/keyvalue.h"
#include "platform/foundation/loghook.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace platform {

namespace {

// Turns nib text into a live set of objects. The entry points narrow down to one path: a name is
// resolved to a file, the file is checked and read, its text is parsed, and Load runs its steps
// over the parsed document. The steps share made_, a flat list with each parent ahead of its
// descendants, and find objects in it by element address or by id. A step that fails fills in the
// error and stops the load, so the caller gets either a complete NibInstance or nullptr. The last
// part of the code answers questions about the result and gives coders access to the element being
// made.
std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// One object of the nib as the loader goes through the steps.
struct Made {
    // Points into the parsed document, and its address serves as the element's identity in madeOf,
    // so the document must stay in place while the load runs.
    const NibElement* element = nullptr;
    // A strong reference for the length of the load, for placeholders too; answer() decides which
    // objects the instance goes on owning.
    std::shared_ptr<Object> object;
    // For a placeholder this comes from the passed object's own class name and may be empty when
    // that class is not registered, which is why later steps test it before asking for a property
    // or an action.
    Class cls;
    bool placeholder = false;
};

// Serves a single load: run() is called once on a fresh object, because made_ and deferredOutlets_
// fill up as it goes. It copies none of its inputs, so the document, name, bundle, options and
// error string must all outlive it.
class Load {
public:
    Load(const NibDocument& document, const std::string& name,
         const std::shared_ptr<const Bundle>& bundle, const NibLoadOptions& options,
         std::string& error)
        : document_(document), name_(name), bundle_(bundle), options_(options), error_(error) {}

    std::shared_ptr<NibInstance> run() {
        // Each call also makes everything below the element, so after this loop made_ is complete
        // and no longer changes size. The steps that follow keep pointers to its entries and rely
        // on that.
        for (const NibElement& element : document_.topLevel) {
            if (!create(element)) {
                return nullptr;
            }
        }
        // The short-circuit keeps the steps in sequence and leaves error_ with the message of the
        // first one that failed.
        if (!setProperties() || !buildTree() || !connect() || !applyRuntimeAttributes()) {
            return nullptr;
        }
        // Waking comes before the placeholder outlets, so an owner whose outlet setter uses the
        // object it receives finds it already awake.
        awake();
        if (!setPlaceholderOutlets()) {
            return nullptr;
        }
        return answer();
    }

private:
    bool fail(const std::string& subject, const std::string& why) {
        error_ = "nib " + quoted(name_) + ": " + subject + ": " + why;
        return false;
    }
    bool fail(const NibElement& element, const std::string& why) {
        return fail(element.describe(), why);
    }

    // Step 1: every object in document order, each before its subviews and children.
    bool create(const NibElement& element) {
        // Built up locally and added to made_ only once the object exists, so no entry of the list
        // ever has a null object.
        Made made;
        made.element = &element;
        if (element.kind == "placeholder") {
            made.placeholder = true;
            // The id "owner" is matched first, so an external object passed under the name "owner"
            // is not used for this placeholder. Any other placeholder is looked up by its id.
            if (element.id == "owner") {
                made.object = options_.owner;
            } else if (auto found = options_.externalObjects.find(element.id);
                       found != options_.externalObjects.end()) {
                made.object = found->second;
            }
            // Covers both a name the caller did not pass and one passed with a null object.
            if (made.object == nullptr) {
                return fail(element, "no object was passed for the placeholder");
            }
            made.cls = classFromString(made.object->className());
            // The class written on a placeholder is a check, not a request: the object passed must
            // be of that class, with the name taken as written or with the prefix. A placeholder
            // without a class accepts any object.
            if (!element.className.empty() && !isKindOfClass(*made.object, element.className) &&
                !isKindOfClass(*made.object, NibClassPrefix + element.className)) {
                return fail(element, "the object passed is of class " +
                                         quoted(made.object->className()) + ", not " +
                                         quoted(element.className));
            }
        } else {
            made.cls = classFromString(element.className);
            // The name as written wins over the prefixed one, so a class registered under both is
            // found by its plain name.
            if (!made.cls) {
                made.cls = classFromString(NibClassPrefix + element.className);
            }
            if (!made.cls) {
                return fail(element, "unknown class " + quoted(element.className));
            }
            // A class can be registered and still give no object here, so this case has its own
            // message, separate from an unknown class.
            made.object = made.cls.instantiate();
            if (made.object == nullptr) {
                return fail(element,
                            "the class " + quoted(made.cls.name()) + " cannot be made from a nib");
            }
            // Runs before the children are made and before any property is set, so an initialiser
            // can read the element's values but finds no subviews yet. The decoder lives only
            // until the end of this block and refers to the loader's data, so an object must not
            // hold on to it.
            if (auto* coded = dynamic_cast<NibCoding*>(made.object.get())) {
                NibDecoder coder(element, name_, bundle_, options_);
                coded->initWithCoder(coder);
            }
        }
        // Adding the parent before the recursion gives the document order the other steps depend
        // on: a window whose content view has two buttons gives window, view, button, button. The
        // local value is moved from here, so the code below uses only element.
        made_.push_back(std::move(made));
        // Subviews are made first, then content views, then other children; buildTree hands them
        // over in the same sequence.
        for (const auto* group : {&element.subviews, &element.contentView, &element.children}) {
            for (const NibElement& child : *group) {
                if (!create(child)) {
                    return false;
                }
            }
        }
        return true;
    }

    // Sets one value through the class's table; `what` says what the key is in messages.
    bool setByKey(const Made& made, const std::string& key, const ObjectValue& value,
                  const std::string& what, const std::string& valueText) {
        // The class table is asked before the value is set, so a name the class lacks is reported
        // as unknown and not as a refused value. A property without a setter counts as unknown as
        // well.
        const PropertyDescriptor* property = made.cls ? made.cls.property(key) : nullptr;
        if (property == nullptr || !property->set) {
            return fail(*made.element, "unknown " + what + " " + quoted(key));
        }
        std::string why;
        // Here the key is known, so a failure concerns the value, and the reason from key-value
        // access is added to the message.
        if (!setValueForKey(*made.object, key, value, why)) {
            return fail(*made.element,
                        "the " + what + " " + quoted(key) + " refuses " + valueText + ": " + why);
        }
        return true;
    }

    // Step 2a: inspector properties, element by element in document order.
    bool setProperties() {
        // Placeholders are in this list too, so properties written on one are set on the object
        // the caller passed. Every value goes in as the string from the nib.
        for (const Made& made : made_) {
            for (const auto& [key, text] : made.element->properties) {
                if (!setByKey(made, key, ObjectValue(text), "key", quoted(text))) {
                    return false;
                }
            }
        }
        return true;
    }

    // Compares addresses, not ids, so it also finds elements without an id. Callers use the result
    // unchecked, which holds because they pass elements of the same document after create() has
    // gone through all of them.
    const Made* madeOf(const NibElement& element) const {
        for (const Made& made : made_) {
            if (made.element == &element) {
                return &made;
            }
        }
        return nullptr;
    }

    // Step 2b: subviews, content views and child elements handed to their parents in order.
    bool buildTree() {
        // Parents come before their descendants in made_, so a view joins its superview before it
        // receives its own subviews.
        for (const Made& parent : made_) {
            const NibElement& element = *parent.element;
            for (const NibElement& child : element.subviews) {
                // The cast sits inside the loop so that an object without subviews need not be a
                // view.
                auto superview = std::dynamic_pointer_cast<NSView>(parent.object);
                auto subview = std::dynamic_pointer_cast<NSView>(madeOf(child)->object);
                if (superview == nullptr || subview == nullptr) {
                    return fail(child, "a subview and its superview must both be views");
                }
                superview->addSubview(subview);
            }
            for (const NibElement& child : element.contentView) {
                // The parent must be a window and the child a view; if either cast fails, the
                // message names the child element.
                auto window = std::dynamic_pointer_cast<NSWindow>(parent.object);
                auto view = std::dynamic_pointer_cast<NSView>(madeOf(child)->object);
                if (window == nullptr || view == nullptr) {
                    return fail(child, "the content view of a window must be a view");
                }
                window->setContentView(view);
            }
            for (const NibElement& child : element.children) {
                // Anything that is neither a subview nor a content view goes through this
                // interface. The parent decides by the kind of the child whether to take it, and
                // gives its reason in why when it refuses.
                auto* container = dynamic_cast<NibChildContainer*>(parent.object.get());
                if (container == nullptr) {
                    return fail(element, "the class " + quoted(parent.cls.name()) + " takes no <" +
                                             child.kind + ">");
                }
                std::string why;
                if (!container->addNibChild(child.kind, madeOf(child)->object, why)) {
                    return fail(child, "not taken by " + element.describe() + ": " + why);
                }
            }
        }
        return true;
    }

    // Finds placeholders as well, so a connection can name "owner" as its target or source. If two
    // elements had the same id, the first in document order would be found.
    const Made* madeById(const std::string& id) const {
        for (const Made& made : made_) {
            if (made.element->id == id) {
                return &made;
            }
        }
        return nullptr;
    }

    // Resolves the source by id for connections inside elements and in the separate section alike.
    // An unknown source has no element to describe, so the message gives the line in the nib
    // instead.
    bool connectOne(const NibConnection& connection) {
        const Made* source = madeById(connection.source);
        if (source == nullptr) {
            return fail("line " + std::to_string(connection.line),
                        "unknown source " + quoted(connection.source));
        }
        switch (connection.kind) {
        case NibConnection::Kind::Outlet:
            return connectOutlet(*source, connection);
        case NibConnection::Kind::Action:
            return connectAction(*source, connection);
        case NibConnection::Kind::Binding:
            return connectBinding(*source, connection);
        }
        return false;
    }

    bool connectOutlet(const Made& source, const NibConnection& connection) {
        // Both the destination and the property are checked before an outlet is deferred, so a
        // misspelled name on the owner fails here, before any object has been woken.
        const Made* destination = madeById(connection.destination);
        if (destination == nullptr) {
            return fail(*source.element, "the outlet " + quoted(connection.property) +
                                             " names the unknown object " +
                                             quoted(connection.destination));
        }
        const PropertyDescriptor* property =
            source.cls ? source.cls.property(connection.property) : nullptr;
        if (property == nullptr || !property->set) {
            return fail(*source.element, "unknown outlet " + quoted(connection.property));
        }
        // Only outlets wait. An action or binding whose source is a placeholder is connected at
        // once, in its turn with the others.
        if (source.placeholder) {
            // The owner's outlets are set once everything is awake (step 6).
            deferredOutlets_.push_back({&source, &connection, destination});
            return true;
        }
        return setOutlet(source, connection, *destination);
    }

    // Shared by connectOutlet for ordinary objects and by setPlaceholderOutlets for deferred ones,
    // so both report a refused destination in the same words.
    bool setOutlet(const Made& source, const NibConnection& connection, const Made& destination) {
        std::string why;
        if (!setValueForKey(*source.object, connection.property, ObjectValue(destination.object),
                            why)) {
            return fail(*source.element, "the outlet " + quoted(connection.property) +
                                             " cannot take " + destination.element->describe() +
                                             ": " + why);
        }
        return true;
    }

    // Checks that the target's class lists the selector, so a misspelled action stops the load
    // instead of going unnoticed until the control is used.
    bool connectAction(const Made& source, const NibConnection& connection) {
        const Made* target = madeById(connection.target);
        if (target == nullptr) {
            return fail(*source.element, "the action " + quoted(connection.selector) +
                                             " names the unknown target " +
                                             quoted(connection.target));
        }
        // A placeholder whose class is not registered has no action table, so no action can be
        // connected to it.
        if (!target->cls || target->cls.action(connection.selector) == nullptr) {
            return fail(*source.element, "unknown action " + quoted(connection.selector) + " of " +
                                             target->element->describe());
        }
        // Controls and action cells have typed setters and are tried first; the key-value route
        // below is for senders that are neither.
        if (auto* control = dynamic_cast<NSControl*>(source.object.get())) {
            control->setTarget(target->object);
            control->setAction(connection.selector);
            return true;
        }
        if (auto* cell = dynamic_cast<NSActionCell*>(source.object.get())) {
            cell->setTarget(target->object);
            cell->setAction(connection.selector);
            return true;
        }
        // Other senders (menu items) take their target and action by key.
        const PropertyDescriptor* targetProperty = source.cls.property("target");
        const PropertyDescriptor* actionProperty = source.cls.property("action");
        // Both properties must be settable before either is touched, so a class with only one of
        // them is refused without being half connected.
        if (targetProperty == nullptr || !targetProperty->set || actionProperty == nullptr ||
            !actionProperty->set) {
            return fail(*source.element, "the class " + quoted(source.cls.name()) +
                                             " sends no action " + quoted(connection.selector));
        }
        std::string why;
        // The target is set before the action, and a refused target skips the action, so why
        // explains the first value that failed.
        if (!setValueForKey(*source.object, "target", ObjectValue(target->object), why) ||
            !setValueForKey(*source.object, "action", ObjectValue(connection.selector), why)) {
            return fail(*source.element,
                        "the action " + quoted(connection.selector) + " cannot be set: " + why);
        }
        return true;
    }

    // The property names the binding on the source, and the key path is followed from the
    // destination. The bind call does the rest and reports through why, for instance when it does
    // not accept the binding.
    bool connectBinding(const Made& source, const NibConnection& connection) {
        const Made* destination = madeById(connection.destination);
        if (destination == nullptr) {
            return fail(*source.element, "the binding " + quoted(connection.property) +
                                             " names the unknown object " +
                                             quoted(connection.destination));
        }
        std::string why;
        if (!bind(source.object, connection.property, destination->object, connection.keyPath,
                  connection.options, why)) {
            return fail(*source.element, "the binding " + quoted(connection.property) + " to " +
                                             quoted(connection.keyPath) + " fails: " + why);
        }
        return true;
    }

    // Step 3: outlets, actions and bindings; those written inside elements first, in document
    // order, then the <connections> section in its order.
    bool connect() {
        for (const Made& made : made_) {
            for (const NibConnection& connection : made.element->connections) {
                if (!connectOne(connection)) {
                    return false;
                }
            }
        }
        for (const NibConnection& connection : document_.connections) {
            if (!connectOne(connection)) {
                return false;
            }
        }
        return true;
    }

    // Step 4: user-defined runtime attributes by key-value access.
    bool applyRuntimeAttributes() {
        for (const Made& made : made_) {
            for (const NibRuntimeAttribute& attribute : made.element->runtimeAttributes) {
                // An attribute without a value becomes nil, which differs from one written with an
                // empty string.
                const ObjectValue value =
                    attribute.value ? ObjectValue(*attribute.value) : ObjectValue();
                // Used only in the error message: nil is spelled out, a string appears in quotes,
                // and other values appear by their kind.
                const std::string text = !attribute.value ? std::string("nil")
                                         : attribute.value->string() != nullptr
                                             ? quoted(*attribute.value->string())
                                             : value.kindDescription();
                // Uses the same check as the inspector properties. As it runs later, an attribute
                // with the same key as an inspector property is applied on top of it.
                if (!setByKey(made, attribute.key, value, "key", text)) {
                    return false;
                }
            }
        }
        return true;
    }

    // Step 5: awakeFromNib to every object of the nib in document order (placeholders are not
    // objects of this nib and are not woken).
    void awake() {
        for (const Made& made : made_) {
            if (made.placeholder) {
                continue;
            }
            // Objects without this interface are passed over. A parent is woken before its
            // children, so awakeFromNib can use the connections to other objects but cannot count
            // on those later in the document having been woken.
            if (auto* awaking = dynamic_cast<NibAwaking*>(made.object.get())) {
                awaking->awakeFromNib();
            }
        }
    }

    // Step 6a: the outlets of the owner and the other placeholders.
    bool setPlaceholderOutlets() {
        // Sets them in the order they were connected. A refusal still fails the whole load,
        // although the objects have been woken by then.
        for (const Deferred& deferred : deferredOutlets_) {
            if (!setOutlet(*deferred.source, *deferred.connection, *deferred.destination)) {
                return false;
            }
        }
        return true;
    }

    // Step 6b: the instance that owns the objects.
    std::shared_ptr<NibInstance> answer() {
        NibInstance::Contents contents;
        contents.nibName = name_;
        for (const Made& made : made_) {
            // Goes into a map of weak references, so the instance does not keep the owner alive
            // and an owner can hold its own instance without a cycle.
            if (made.placeholder) {
                contents.placeholders[made.element->id] = made.object;
                continue;
            }
            contents.owned.push_back(made.object);
            // An object without an id is still owned by the instance but cannot be looked up by
            // name.
            if (!made.element->id.empty()) {
                contents.byId[made.element->id] = made.object;
            }
        }
        // Uses the document's own list, since made_ is flat and does not show which elements are
        // at the top. These objects are in owned as well.
        for (const NibElement& element : document_.topLevel) {
            if (element.kind != "placeholder") {
                contents.topLevel.push_back(madeOf(element)->object);
            }
        }
        return std::make_shared<NibInstance>(std::move(contents));
    }

    // The pointers to Made entries stay valid because connections start only after made_ has
    // stopped growing.
    struct Deferred {
        const Made* source;
        const NibConnection* connection;
        const Made* destination;
    };

    const NibDocument& document_;
    const std::string& name_;
    const std::shared_ptr<const Bundle>& bundle_;
    const NibLoadOptions& options_;
    std::string& error_;
    std::vector<Made> made_;
    std::vector<Deferred> deferredOutlets_;
};

// Shared failure exit of the public loaders. Each of them returns the result of the next one
// directly, so one failure is logged once. The message is passed as an argument, so percent signs
// in a nib name or path are not read as formats.
std::shared_ptr<NibInstance> failed(std::string& error) {
    logMessage(LogLevel::Full, "%s", error.c_str());
    return nullptr;
}

// The main nib's objects (the application's delegate, its windows) live as long as the
// process, or until another main nib is loaded.
std::shared_ptr<NibInstance>& mainNib() {
    // Created on first use, so it is ready even if it is asked for while other static objects are
    // still being set up.
    static std::shared_ptr<NibInstance> instance;
    return instance;
}

// The application loads its main nib from the main bundle through the loader, with itself as
// owner.
[[maybe_unused]] const bool gMainNibLoaderInstalled = [] {
    // Installed as a side effect of initialising the constant above, so no other code here has to
    // call it.
    NSApplication::setMainNibLoader([](const std::string& name, NSApplication& application) {
        NibLoadOptions options;
        options.owner = application.sharedAs<Object>();
        std::string error;
        auto instance = NibLoader::loadNibNamed(name, mainBundle(), options, error);
        if (instance == nullptr) {
            return false;
        }
        // Replaced only after a successful load, so a failed one leaves the earlier main nib in
        // place. While the nib is loading, mainNibInstance() still gives the earlier instance or
        // nullptr, also to code running in awakeFromNib.
        mainNib() = std::move(instance);
        return true;
    });
    return true;
}();

} // namespace

// Returns a shared reference, so a caller that keeps it also keeps those objects alive after
// another main nib takes its place.
std::shared_ptr<NibInstance> NibLoader::mainNibInstance() {
    return mainNib();
}

// The bundle is held by a shared pointer, but the element, name and options are kept as references
// and must outlive the decoder.
NibDecoder::NibDecoder(const NibElement& element, const std::string& nibName,
                       std::shared_ptr<const Bundle> bundle, const NibLoadOptions& options)
    : element_(element), nibName_(nibName), bundle_(std::move(bundle)), options_(options) {}

// Tests for presence only: a key written with an empty value is contained. That lets an
// initialiser tell it from a key that was left out.
bool NibDecoder::containsValueForKey(const std::string& key) const {
    for (const auto& [name, value] : element_.properties) {
        if (name == key) {
            return true;
        }
    }
    return false;
}

ObjectValue NibDecoder::decodeObjectForKey(const std::string& key) const {
    for (const auto& [name, value] : element_.properties) {
        if (name == key) {
            return ObjectValue(value);
        }
    }
    return ObjectValue();
}

// A missing name is no error at this point; the initialiser that asked decides what to do with
// nullptr.
std::shared_ptr<Object> NibDecoder::externalObject(const std::string& name) const {
    auto found = options_.externalObjects.find(name);
    return found == options_.externalObjects.end() ? nullptr : found->second;
}

// Objects of the nib are searched before placeholders. A placeholder whose object has since been
// destroyed gives nullptr, the same answer as an unknown id.
std::shared_ptr<Object> NibInstance::object(const std::string& id) const {
    if (auto found = contents_.byId.find(id); found != contents_.byId.end()) {
        return found->second;
    }
    if (auto found = contents_.placeholders.find(id); found != contents_.placeholders.end()) {
        return found->second.lock();
    }
    return nullptr;
}

// Looks through top-level objects only, so a window made as a child of another element is not
// found.
std::shared_ptr<NSWindow> NibInstance::window() const {
    for (const auto& object : contents_.topLevel) {
        if (auto window = std::dynamic_pointer_cast<NSWindow>(object)) {
            return window;
        }
    }
    return nullptr;
}

std::shared_ptr<NibInstance> NibLoader::loadNibText(const std::string& text,
                                                    const std::string& name,
                                                    const std::shared_ptr<const Bundle>& bundle,
                                                    const NibLoadOptions& options,
                                                    std::string& error) {
    // Lives until the end of this function and so outlasts Load, which points into it. The
    // instance keeps only objects and copied strings, so it does not need the document afterwards.
    auto document = parseNibDocument(text, name, error);
    if (!document) {
        return failed(error);
    }
    auto instance = Load(*document, name, bundle, options, error).run();
    if (instance == nullptr) {
        return failed(error);
    }
    return instance;
}

std::shared_ptr<NibInstance> NibLoader::loadNibFile(const std::string& path,
                                                    const std::string& name,
                                                    const std::shared_ptr<const Bundle>& bundle,
                                                    const NibLoadOptions& options,
                                                    std::string& error) {
    struct stat info {};
    // Checked before opening, so a directory or a device is refused here; stat follows links, so a
    // link to a regular file is accepted.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "nib " + quoted(name) + ": " + path + " is not a readable file";
        return failed(error);
    }
    // The size is checked before anything is read into memory. A file of exactly MaxNibBytes still
    // loads.
    if (static_cast<std::size_t>(info.st_size) > MaxNibBytes) {
        error = "nib " + quoted(name) + " is too large (" + std::to_string(info.st_size) +
                " bytes, at most " + std::to_string(MaxNibBytes) + ")";
        return failed(error);
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A file that could not be opened, for example for lack of permission, leaves the stream
    // failed without reaching its end and is caught here. An empty file passes and is left to the
    // parser.
    if (!in.good() && !in.eof()) {
        error = "nib " + quoted(name) + ": " + path + " cannot be read";
        return failed(error);
    }
    return loadNibText(text.str(), name, bundle, options, error);
}

std::shared_ptr<NibInstance> NibLoader::loadNibNamed(const std::string& name,
                                                     const std::shared_ptr<const Bundle>& bundle,
                                                     const NibLoadOptions& options,
                                                     std::string& error) {
    // Accepts a bare resource name only: "Main" passes, while "sub/Main" and "a..b" are refused
    // before the bundle is asked.
    if (name.empty() || name.find('/') != std::string::npos ||
        name.find("..") != std::string::npos) {
        error = "nib " + quoted(name) + ": a nib name holds no \"/\" or \"..\"";
        return failed(error);
    }
    // No bundle gives an empty path, so it ends in the same failure as a missing nib; only the end
    // of the message differs.
    const std::string path = bundle != nullptr ? bundle->pathForResource(name, "nib") : "";
    if (path.empty()) {
        error = "nib " + quoted(name) + ": no such nib in " +
                (bundle != nullptr ? bundle->bundlePath() : std::string("no bundle"));
        return failed(error);
    }
    return loadNibFile(path, name, bundle, options, error);
}

} // namespace platform

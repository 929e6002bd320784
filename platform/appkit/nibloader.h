// The nib loader: makes the objects of a nib file found in a bundle, sets their inspector
// properties, builds the view tree, connects outlets, actions and bindings, applies the
// runtime attributes, wakes every object and answers them in an owning NibInstance.
#pragma once

#include "platform/appkit/nibdocument.h"
#include "platform/appkit/nibsupport.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/object.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class NSWindow;

// The prefix tried before a class name that is not registered as written.
inline constexpr const char* NibClassPrefix = "QZ52M7K4_CLS_";

// What the loader's caller hands to the nib: the owner (the placeholder "owner") and named
// external objects (any other placeholder, and what coder initialisers ask for, such as the
// settings database bound controls take).
struct NibLoadOptions {
    std::shared_ptr<Object> owner;
    std::map<std::string, std::shared_ptr<Object>> externalObjects;
};

// The coder a nib object is initialised from: its element's inspector values and the loading
// context (nib name, bundle, external objects).
class NibDecoder : public NSCoder {
public:
    NibDecoder(const NibElement& element, const std::string& nibName,
               std::shared_ptr<const Bundle> bundle, const NibLoadOptions& options);

    std::string className() const override { return "NSKeyedUnarchiver"; }
    // Whether the element writes an inspector value for the key.
    bool containsValueForKey(const std::string& key) const override;
    // The element's inspector value as written (a string); nil when the element has none.
    ObjectValue decodeObjectForKey(const std::string& key) const override;

    // The external object the loader's caller passed under that name; nullptr when none.
    std::shared_ptr<Object> externalObject(const std::string& name) const;
    // The name of the nib being loaded.
    const std::string& nibName() const { return nibName_; }
    // The bundle the nib was found in; nullptr for a nib loaded from text or a path.
    const std::shared_ptr<const Bundle>& bundle() const { return bundle_; }

private:
    const NibElement& element_;
    const std::string& nibName_;
    std::shared_ptr<const Bundle> bundle_;
    const NibLoadOptions& options_;
};

// The objects of one loaded nib, kept alive as long as the instance lives. Placeholders (the
// owner and external objects) are not owned.
class NibInstance {
public:
    // What the loader made (the loader makes instances; nothing else needs to).
    struct Contents {
        std::string nibName;
        std::vector<std::shared_ptr<Object>> owned;
        std::vector<std::shared_ptr<Object>> topLevel;
        std::map<std::string, std::shared_ptr<Object>> byId;
        std::map<std::string, std::weak_ptr<Object>> placeholders;
    };
    explicit NibInstance(Contents contents) : contents_(std::move(contents)) {}

    // The nib's name.
    const std::string& nibName() const { return contents_.nibName; }
    // The object of that id (placeholders included); nullptr when the nib has no such id.
    std::shared_ptr<Object> object(const std::string& id) const;
    // The object of that id as a T; nullptr when missing or of another class.
    template <typename T> std::shared_ptr<T> objectAs(const std::string& id) const {
        return std::dynamic_pointer_cast<T>(object(id));
    }
    // The view (or other object) of that id as a T, for tests; nullptr when missing.
    template <typename T> std::shared_ptr<T> view(const std::string& id) const {
        return objectAs<T>(id);
    }
    // The top-level objects in document order, placeholders left out.
    const std::vector<std::shared_ptr<Object>>& topLevelObjects() const {
        return contents_.topLevel;
    }
    // The first top-level window; nullptr when the nib has none.
    std::shared_ptr<NSWindow> window() const;

private:
    Contents contents_;
};

class NibLoader {
public:
    // Loads the nib `name` of the bundle (pathForResource(name, "nib"): the top folder, then
    // the language folders). Answers nullptr and sets `error` (also logged) when the name holds
    // "/" or "..", the bundle has no such nib, or the load fails: an unknown class, key, outlet,
    // action or binding, a refused value, malformed XML; the message names the nib, the
    // object's id and the name that failed.
    static std::shared_ptr<NibInstance> loadNibNamed(const std::string& name,
                                                     const std::shared_ptr<const Bundle>& bundle,
                                                     const NibLoadOptions& options,
                                                     std::string& error);
    // Loads a nib file by path under the name given (for messages); as loadNibNamed.
    static std::shared_ptr<NibInstance> loadNibFile(const std::string& path,
                                                    const std::string& name,
                                                    const std::shared_ptr<const Bundle>& bundle,
                                                    const NibLoadOptions& options,
                                                    std::string& error);
    // The instance of the application's main nib (loaded by NSApplicationMain from the main
    // bundle with the application as owner); nullptr before it was loaded.
    static std::shared_ptr<NibInstance> mainNibInstance();
    // Loads a nib from its text; as loadNibNamed.
    static std::shared_ptr<NibInstance> loadNibText(const std::string& text,
                                                    const std::string& name,
                                                    const std::shared_ptr<const Bundle>& bundle,
                                                    const NibLoadOptions& options,
                                                    std::string& error);
};

} // namespace platform

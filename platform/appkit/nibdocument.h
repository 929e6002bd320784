// The nib file as a document model: the XML of a nib read under the safe parsing rules into
// elements (objects, views, windows, placeholders and their children), their inspector
// properties, runtime attributes and connections, before any object is made from it.
#pragma once

#include "platform/foundation/plist.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Largest nib text read; a larger file is refused before it is parsed.
inline constexpr std::size_t MaxNibBytes = 4 * 1024 * 1024;

// One outlet, action or binding as written in the nib.
struct NibConnection {
    enum class Kind { Outlet, Action, Binding };

    Kind kind = Kind::Outlet;
    // The id of the object the connection starts from; for a connection written inside an
    // element, that element's id.
    std::string source;
    // Outlet and binding: the property of the source; binding: the binding's name.
    std::string property;
    // Outlet and binding: the id of the object connected to.
    std::string destination;
    // Action: the selector sent and the id of its target.
    std::string selector;
    std::string target;
    // Binding: the key path on the destination and the options.
    std::string keyPath;
    PropertyListDictionary options;
    // Line of the connection in the nib, for messages.
    int line = 0;
};

// One user-defined runtime attribute: a key and a string, boolean or number value, or nil.
struct NibRuntimeAttribute {
    std::string key;
    // Nothing for nil.
    std::optional<PropertyList> value;
    int line = 0;
};

// One element that stands for an object.
struct NibElement {
    // "object", "view", "window", "placeholder", "menu", "menuItem", "cell", "tableColumn" or
    // "tabViewItem".
    std::string kind;
    // The id; may be empty for child elements nothing refers to.
    std::string id;
    // The class name as written (or the kind's default class); for a placeholder, the class
    // the object passed for it must have ("" when any will do).
    std::string className;
    // Inspector properties: the element's XML attributes other than id and class, in order.
    std::vector<std::pair<std::string, std::string>> properties;
    std::vector<NibRuntimeAttribute> runtimeAttributes;
    // Connections written inside the element (their source is the element).
    std::vector<NibConnection> connections;
    // A view's <subviews>, in order.
    std::vector<NibElement> subviews;
    // A window's <contentView> (at most one view).
    std::vector<NibElement> contentView;
    // Child elements (menus, menu items, cells, table columns, tab view items, the view of a tab
    // view item), in order.
    std::vector<NibElement> children;
    int line = 0;

    // "id "x"" or "<kind> at line N" for an element without id, for messages.
    std::string describe() const;
};

// A whole nib: its top-level elements and the <connections> section.
struct NibDocument {
    int version = 1;
    std::vector<NibElement> topLevel;
    std::vector<NibConnection> connections;
};

// A runtime attribute's boolean text: YES, true or 1; NO, false or 0; nothing otherwise.
std::optional<bool> nibBooleanText(std::string_view text);
// A runtime attribute's number text: a whole number (64-bit) or a finite decimal number, the
// whole text; nothing otherwise.
std::optional<PropertyList> nibNumberText(std::string_view text);
// Initialises libxml2 once per process for the nib reader; never cleans it up.
void ensureNibXmlParser();

// Reads a nib text. The network, entity substitution and DTD loading stay off, a document type
// declaration is refused, and so is a text above MaxNibBytes. Answers nothing and sets `error`
// (naming `nibName` and, where known, the line and element) on malformed XML or a shape that
// is not a nib: an unknown element, a missing id or class, a duplicate id, a runtime attribute
// of an unknown type or with a value that does not read as its type.
std::optional<NibDocument> parseNibDocument(std::string_view text, const std::string& nibName,
                                            std::string& error);

} // namespace platform

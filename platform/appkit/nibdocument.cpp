// Reading a nib's XML into its document model: libxml2 with the network, entities and DTDs
// off, then a strict walk that knows every element and attribute a nib may hold.
#include "platform/appkit/nibdocument.h"

#include "platform/foundation/loghook.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace platform {

namespace {

// Owns the parsed tree through unique_ptr, which skips the deleter for a null pointer, so every
// early return of parseNibDocument releases the tree. The tree's nodes die with it, which is why
// the readers below copy names and values into std::string.
struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;
// Frees the parser context, not the document it produced: xmlCtxtReadMemory hands that document to
// the caller, who holds it in a DocPtr.
struct ContextFree {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};
using ContextPtr = std::unique_ptr<xmlParserCtxt, ContextFree>;

// The first parse error, kept for the load's message; every error also goes to the log.
struct ParseErrors {
    // Must be set before parsing starts, because recordParseError dereferences it without a check.
    const std::string* nibName = nullptr;
    bool seen = false;
    int line = 0;
    std::string message;
};

// libxml2 ends its messages with a newline, which would break the log line and the bracketed part
// of the load error. Trailing line ends are dropped and a null message becomes "".
std::string trimmed(const char* text) {
    std::string message = text != nullptr ? text : "";
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
        message.pop_back();
    }
    return message;
}

// The handler libxml2 calls during xmlCtxtReadMemory. A new context has itself as its user data,
// so the first argument is the context, and its _private field leads to the ParseErrors of the
// running parse.
void recordParseError(void* userData, xmlErrorPtr error) {
    auto* context = static_cast<xmlParserCtxtPtr>(userData);
    if (error == nullptr || context == nullptr || context->_private == nullptr) {
        return;
    }
    auto* errors = static_cast<ParseErrors*>(context->_private);
    const std::string message = trimmed(error->message);
    logMessage(LogLevel::Full, "nib \"%s\": XML error %d at line %d: %s", errors->nibName->c_str(),
               error->code, error->line, message.c_str());
    // Later errors are often consequences of the first one, so just the first is kept for the
    // caller.
    if (!errors->seen) {
        errors->seen = true;
        errors->line = error->line;
        errors->message = message;
    }
}

std::string nameOf(const xmlNode* node) {
    return reinterpret_cast<const char*>(node->name);
}

// The walks use this to step over whitespace, comments and other non-element nodes between
// elements.
bool isElement(const xmlNode* node) {
    return node != nullptr && node->type == XML_ELEMENT_NODE;
}

int lineOf(const xmlNode* node) {
    return static_cast<int>(xmlGetLineNo(node));
}

// The text directly inside an element (entity references are refused with the DOCTYPE, so the
// text children are all there is).
std::string textOf(const xmlNode* node) {
    // Pieces are joined because a comment or CDATA section splits the text into several nodes:
    // a<!-- x -->b reads as "ab". Whitespace is kept as written.
    std::string text;
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            text += reinterpret_cast<const char*>(child->content);
        }
    }
    return text;
}

// Attributes of an element without namespace, in document order.
std::vector<std::pair<std::string, std::string>> attributesOf(const xmlNode* node) {
    std::vector<std::pair<std::string, std::string>> attributes;
    for (const xmlAttr* attribute = node->properties; attribute != nullptr;
         attribute = attribute->next) {
        // The returned string is allocated by libxml2, so it is copied first and then released
        // with xmlFree. It can be null, which reads as an empty value.
        xmlChar* value = xmlNodeListGetString(node->doc, attribute->children, 1);
        attributes.emplace_back(reinterpret_cast<const char*>(attribute->name),
                                value != nullptr ? reinterpret_cast<const char*>(value) : "");
        xmlFree(value);
    }
    return attributes;
}

// The class an element of a kind has when the nib names none; "" where a class is required.
std::string defaultClassOf(const std::string& kind) {
    static const std::map<std::string, std::string> defaults = {
        {"view", "NSView"},
        {"window", "NSWindow"},
        {"menu", "NSMenu"},
        {"menuItem", "NSMenuItem"},
        {"cell", "NSButtonCell"},
        {"tableColumn", "NSTableColumn"},
        {"tabViewItem", "NSTabViewItem"},
        {"placeholder", ""},
        {"object", ""},
    };
    // An unlisted kind gets the same "" as "placeholder" and "object". readElement then demands a
    // written class, except for a placeholder.
    auto found = defaults.find(kind);
    return found == defaults.end() ? std::string() : found->second;
}

// Which child elements an element of a kind may hold besides <attributes> and connections.
bool mayHoldChild(const std::string& parentKind, const std::string& childKind) {
    // Pairs are (parent, child), so the order matters: a menu holds menu items, and a menu item
    // holds a menu, which is how submenus nest. "object", "placeholder" and "cell" are not parents
    // here, so they take nothing but attributes and connections.
    static const std::set<std::pair<std::string, std::string>> allowed = {
        {"view", "subviews"},    {"view", "menu"},        {"view", "cell"},
        {"view", "tableColumn"}, {"view", "tabViewItem"}, {"window", "contentView"},
        {"menu", "menuItem"},    {"menuItem", "menu"},    {"tableColumn", "cell"},
        {"tabViewItem", "view"},
    };
    return allowed.count({parentKind, childKind}) != 0;
}

// Walks the parsed tree recursively and fills a NibDocument, stopping at the first problem. Each
// read method returns false once fail has written the error, and its callers pass that false
// straight up. One Reader serves one document, since ids_ collects the ids of the whole walk.
class Reader {
public:
    // Both references are kept, so the name and the error string must outlive the Reader.
    Reader(const std::string& nibName, std::string& error) : nibName_(nibName), error_(error) {}

    bool readDocument(const xmlNode* root, NibDocument& document) {
        if (nameOf(root) != "nib") {
            return fail(root, "the root element is <" + nameOf(root) + ">, not <nib>");
        }
        // The version may be left out, in which case document.version keeps its default of 1. When
        // written it must be exactly "1"; "1.0" is refused.
        for (const auto& [name, value] : attributesOf(root)) {
            if (name != "version") {
                return fail(root, "<nib> has an unknown attribute \"" + name + "\"");
            }
            if (value != "1") {
                return fail(root, "nib version \"" + value + "\" is not known");
            }
        }
        for (const xmlNode* child = root->children; child != nullptr; child = child->next) {
            if (!isElement(child)) {
                continue;
            }
            const std::string kind = nameOf(child);
            if (kind == "connections") {
                // The empty source means there is no enclosing element, so each connection here
                // must name its own. Several <connections> sections append to the same list.
                if (!readConnections(child, "", document.connections)) {
                    return false;
                }
                continue;
            }
            // Kinds such as "menuItem" and "cell" are valid only inside a parent, which readChild
            // checks through mayHoldChild.
            if (kind != "placeholder" && kind != "object" && kind != "view" && kind != "window" &&
                kind != "menu") {
                return fail(child, "<" + kind + "> cannot stand at the top of a nib");
            }
            NibElement element;
            if (!readElement(child, element)) {
                return false;
            }
            document.topLevel.push_back(std::move(element));
        }
        return true;
    }

private:
    bool fail(const xmlNode* node, const std::string& why) {
        error_ = "nib \"" + nibName_ + "\", line " + std::to_string(lineOf(node)) + ": " + why;
        return false;
    }

    // Reads one element and, through readChild, everything below it. Attributes come first because
    // the checks, the connections and the messages for the children depend on the element's id and
    // class.
    bool readElement(const xmlNode* node, NibElement& element) {
        element.kind = nameOf(node);
        element.line = lineOf(node);
        element.className = defaultClassOf(element.kind);
        for (auto& [name, value] : attributesOf(node)) {
            if (name == "id") {
                element.id = value;
            } else if (name == "class") {
                // Replaces the kind's default even when the value is empty, so a view with
                // class="" fails the class check below instead of becoming an NSView.
                element.className = value;
            } else {
                // Whatever is not an id or a class is kept unchecked as an inspector property, so
                // an unknown property name is not an error at this stage.
                element.properties.emplace_back(std::move(name), std::move(value));
            }
        }
        if (element.kind == "placeholder" && !element.properties.empty()) {
            return fail(node, "a placeholder has only an id and a class");
        }
        // An id written as "" counts as missing. Other kinds may go without one, as long as no
        // connection is written inside them.
        if (element.id.empty() && (element.kind == "placeholder" || element.kind == "object" ||
                                   element.kind == "window")) {
            return fail(node, "<" + element.kind + "> needs an id");
        }
        // A placeholder may have an empty class, which means that an object of any class will do.
        if (element.kind != "placeholder" && element.className.empty()) {
            return fail(node, element.describe() + " needs a class");
        }
        // The set spans the whole nib, and the id goes in before the children are read, so a child
        // repeating its parent's id is caught too. Empty ids are left out, since many elements may
        // lack one.
        if (!element.id.empty() && !ids_.insert(element.id).second) {
            return fail(node, "the id \"" + element.id + "\" is used twice");
        }
        for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
            if (!isElement(child)) {
                continue;
            }
            if (!readChild(child, element)) {
                return false;
            }
        }
        // Counted after all children are read, because several <contentView> elements fill the
        // same list: two of them with one view each give a size of 2 and fail. A window with none
        // is accepted.
        if (element.kind == "window" && element.contentView.size() > 1) {
            return fail(node, "a window has one content view");
        }
        return true;
    }

    // Sorts a child into the list of the element it belongs to. Attributes and connections are
    // tried first because they are allowed in an element of any kind; the rest must pass
    // mayHoldChild.
    bool readChild(const xmlNode* child, NibElement& element) {
        const std::string kind = nameOf(child);
        if (kind == "attributes") {
            return readRuntimeAttributes(child, element.runtimeAttributes);
        }
        if (kind == "outlet" || kind == "action" || kind == "binding") {
            NibConnection connection;
            if (!readConnection(child, element.id, connection)) {
                return false;
            }
            // Reached when the connection wrote its own source: without one, readConnection has
            // already failed for lack of a source. A connection inside an element must start from
            // that element, which is impossible without an id.
            if (element.id.empty()) {
                return fail(child, "a connection inside " + element.describe() +
                                       " needs the element to have an id");
            }
            element.connections.push_back(std::move(connection));
            return true;
        }
        if (!mayHoldChild(element.kind, kind)) {
            return fail(child, "<" + kind + "> cannot stand inside <" + element.kind + ">");
        }
        // These two are wrappers, not objects, so their views go directly into the element's list.
        // mayHoldChild has already made sure that "subviews" sits in a view and "contentView" in a
        // window.
        if (kind == "subviews" || kind == "contentView") {
            auto& into = kind == "subviews" ? element.subviews : element.contentView;
            for (const xmlNode* view = child->children; view != nullptr; view = view->next) {
                if (!isElement(view)) {
                    continue;
                }
                if (nameOf(view) != "view") {
                    return fail(view, "<" + nameOf(view) + "> cannot stand inside <" + kind + ">");
                }
                NibElement subview;
                if (!readElement(view, subview)) {
                    return false;
                }
                into.push_back(std::move(subview));
            }
            return true;
        }
        NibElement nested;
        if (!readElement(child, nested)) {
            return false;
        }
        element.children.push_back(std::move(nested));
        return true;
    }

    // Appends in document order and keeps repeated keys. A nil attribute stays in the list as an
    // entry without a value, unlike a nil binding option, which is dropped.
    bool readRuntimeAttributes(const xmlNode* node, std::vector<NibRuntimeAttribute>& into) {
        for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
            if (!isElement(child)) {
                continue;
            }
            if (nameOf(child) != "attr") {
                return fail(child, "<" + nameOf(child) + "> cannot stand inside <attributes>");
            }
            NibRuntimeAttribute attribute;
            if (!readTypedValue(child, attribute.key, attribute.value)) {
                return false;
            }
            attribute.line = lineOf(child);
            into.push_back(std::move(attribute));
        }
        return true;
    }

    // <attr key="k" type="string|boolean|number|nil">text</attr> and the same form of <option>.
    bool readTypedValue(const xmlNode* node, std::string& key, std::optional<PropertyList>& value) {
        // Stays empty when no type is written, and the element then fails at the end as having the
        // unknown type "".
        std::string type;
        bool hasKey = false;
        for (const auto& [name, text] : attributesOf(node)) {
            if (name == "key") {
                key = text;
                hasKey = true;
            } else if (name == "type") {
                type = text;
            } else {
                return fail(node,
                            "<" + nameOf(node) + "> has an unknown attribute \"" + name + "\"");
            }
        }
        if (!hasKey || key.empty()) {
            return fail(node, "<" + nameOf(node) + "> needs a key");
        }
        // The text is not trimmed: a string keeps its surrounding spaces, while " 5" is not
        // accepted as a number.
        const std::string text = textOf(node);
        if (type == "string") {
            value = PropertyList(text);
            return true;
        }
        if (type == "nil") {
            // Nil succeeds with an empty value and ignores the text; the return value, not
            // `value`, tells success from failure.
            value.reset();
            return true;
        }
        if (type == "boolean") {
            if (auto flag = nibBooleanText(text)) {
                value = PropertyList(*flag);
                return true;
            }
            return fail(node, "the value \"" + text + "\" of \"" + key + "\" is not a boolean");
        }
        if (type == "number") {
            if (auto number = nibNumberText(text)) {
                value = std::move(*number);
                return true;
            }
            return fail(node, "the value \"" + text + "\" of \"" + key + "\" is not a number");
        }
        return fail(node, "the attribute \"" + key + "\" has the unknown type \"" + type + "\"");
    }

    bool readConnections(const xmlNode* node, const std::string& source,
                         std::vector<NibConnection>& into) {
        for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
            if (!isElement(child)) {
                continue;
            }
            NibConnection connection;
            if (!readConnection(child, source, connection)) {
                return false;
            }
            into.push_back(std::move(connection));
        }
        return true;
    }

    // Reads one outlet, action or binding. `enclosing` is the id of the element around it, or ""
    // in the <connections> section or inside an element without an id. On failure `connection` may
    // be half filled, and the callers discard it.
    bool readConnection(const xmlNode* node, const std::string& enclosing,
                        NibConnection& connection) {
        const std::string kind = nameOf(node);
        // Serves twice: an attribute outside the set is refused, and every name in it except
        // "source" must have a non-empty value.
        std::set<std::string> allowed;
        if (kind == "outlet") {
            connection.kind = NibConnection::Kind::Outlet;
            allowed = {"source", "property", "destination"};
        } else if (kind == "action") {
            connection.kind = NibConnection::Kind::Action;
            allowed = {"source", "selector", "target"};
        } else if (kind == "binding") {
            connection.kind = NibConnection::Kind::Binding;
            allowed = {"source", "property", "destination", "keyPath"};
        } else {
            return fail(node, "<" + kind + "> is not a connection");
        }
        connection.line = lineOf(node);
        connection.source = enclosing;
        std::map<std::string, std::string> values;
        for (auto& [name, value] : attributesOf(node)) {
            if (allowed.count(name) == 0) {
                return fail(node, "<" + kind + "> has an unknown attribute \"" + name + "\"");
            }
            values[name] = std::move(value);
        }
        if (values.count("source") != 0) {
            // Refused even when the written source equals the enclosing id, so the starting object
            // is stated in one place.
            if (!enclosing.empty()) {
                return fail(node, "a connection inside an element takes that element as source");
            }
            connection.source = values["source"];
        }
        // The set is sorted, so the first missing name in alphabetical order is reported: an
        // action with neither attribute complains about "selector", not "target".
        for (const std::string& name : allowed) {
            if (name != "source" && values[name].empty()) {
                return fail(node, "<" + kind + "> needs \"" + name + "\"");
            }
        }
        if (connection.source.empty()) {
            return fail(node, "<" + kind + "> needs \"source\"");
        }
        // Names that this kind does not allow are absent from the map and read as "", so an outlet
        // ends up with an empty selector, target and key path.
        connection.property = values["property"];
        connection.destination = values["destination"];
        connection.selector = values["selector"];
        connection.target = values["target"];
        connection.keyPath = values["keyPath"];
        for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
            if (!isElement(child)) {
                continue;
            }
            // Outlets and actions take no child elements at all; a binding takes just <option>.
            if (connection.kind != NibConnection::Kind::Binding || nameOf(child) != "option") {
                return fail(child, "<" + nameOf(child) + "> cannot stand inside <" + kind + ">");
            }
            std::string key;
            std::optional<PropertyList> value;
            if (!readTypedValue(child, key, value)) {
                return false;
            }
            // An option of type nil leaves its key unset, because the dictionary receives real
            // values only.
            if (value) {
                connection.options.set(key, std::move(*value));
            }
        }
        return true;
    }

    const std::string& nibName_;
    std::string& error_;
    std::set<std::string> ids_;
};

} // namespace

std::string NibElement::describe() const {
    if (!id.empty()) {
        return "object \"" + id + "\"";
    }
    return "<" + kind + "> at line " + std::to_string(line);
}

// The match is exact and case-sensitive: "yes" or "True" gives nothing, which readTypedValue
// reports as an error rather than taking as false.
std::optional<bool> nibBooleanText(std::string_view text) {
    if (text == "YES" || text == "true" || text == "1") {
        return true;
    }
    if (text == "NO" || text == "false" || text == "0") {
        return false;
    }
    return std::nullopt;
}

// Tries a 64-bit integer first so that whole numbers stay exact, then a double. from_chars ignores
// the locale and accepts neither leading spaces nor a plus sign, so "+5" gives nothing.
std::optional<PropertyList> nibNumberText(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    const char* first = text.data();
    const char* last = text.data() + text.size();
    std::int64_t whole = 0;
    auto [wholeEnd, wholeError] = std::from_chars(first, last, whole);
    // The whole text must be used up. For "2.5" the integer parse stops at the point, and the text
    // goes on to the double. "9223372036854775808" overflows by one and becomes a double as well.
    if (wholeError == std::errc() && wholeEnd == last) {
        return PropertyList(whole);
    }
    double real = 0.0;
    auto [realEnd, realError] = std::from_chars(first, last, real);
    // from_chars also reads "inf" and "nan", which isfinite rejects. "1e999" is out of range, and
    // "12abc" leaves text over, so both give nothing.
    if (realError == std::errc() && realEnd == last && std::isfinite(real)) {
        return PropertyList(real);
    }
    return std::nullopt;
}

void ensureNibXmlParser() {
    // call_once makes concurrent first loads wait until one of them has finished the
    // initialisation.
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

std::optional<NibDocument> parseNibDocument(std::string_view text, const std::string& nibName,
                                            std::string& error) {
    // Clears what an earlier load may have left, so after a success the string is empty.
    error.clear();
    // Exactly 4194304 bytes still pass. The limit also keeps the size within the range of the int
    // that xmlCtxtReadMemory takes.
    if (text.size() > MaxNibBytes) {
        error = "nib \"" + nibName + "\" is too large (" + std::to_string(text.size()) +
                " bytes, at most " + std::to_string(MaxNibBytes) + ")";
        return std::nullopt;
    }
    ensureNibXmlParser();
    ContextPtr context(xmlNewParserCtxt());
    if (!context) {
        error = "nib \"" + nibName + "\": no memory for the XML parser";
        return std::nullopt;
    }
    ParseErrors errors;
    errors.nibName = &nibName;
    // Must be in place before the read below, since errors arrive during it. The pointer refers to
    // a local, so it is of use only within this call.
    context->_private = &errors;
    // Sends this context's errors to recordParseError instead of libxml2's default output, without
    // touching the process-wide error handler.
    context->sax->serror = recordParseError;
    // Network off; never entity substitution or DTD loading (no XML_PARSE_NOENT or
    // XML_PARSE_DTDLOAD), and the global parser defaults stay untouched.
    DocPtr doc(xmlCtxtReadMemory(context.get(), text.data(), static_cast<int>(text.size()),
                                 nibName.c_str(), "UTF-8", XML_PARSE_NONET));
    const bool wellFormed = context->wellFormed != 0;
    // Both are checked: a missing document covers failures that yield no tree, and the flag covers
    // a tree built from malformed text.
    if (!doc || !wellFormed) {
        error = "nib \"" + nibName + "\" is not well-formed XML";
        if (errors.seen) {
            error += " (line " + std::to_string(errors.line) + ": " + errors.message + ")";
        }
        return std::nullopt;
    }
    // Entities can be declared only in a DTD, so this check must precede the Reader, whose textOf
    // relies on finding no entity reference nodes.
    if (doc->intSubset != nullptr || doc->extSubset != nullptr) {
        error = "nib \"" + nibName + "\": a document type declaration is not accepted";
        return std::nullopt;
    }
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (root == nullptr) {
        error = "nib \"" + nibName + "\" is empty";
        return std::nullopt;
    }
    NibDocument document;
    // From here on fail writes straight into the caller's error string through the reference.
    Reader reader(nibName, error);
    // A failed walk leaves `document` partly filled; it is dropped here, so the caller gets a
    // complete nib or nothing.
    if (!reader.readDocument(root, document)) {
        return std::nullopt;
    }
    return document;
}

} // namespace platform

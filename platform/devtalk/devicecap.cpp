// Parser of the device-capability text: DeviceCap elements with our capability attributes and
// media entries in the private extension namespace.
#include "platform/devtalk/devicecap.h"

#include "platform/devtalk/jmf.h"
#include "platform/devtalk/xmlsupport.h"
#include "platform/foundation/loghook.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <libxml/parser.h>
#include <optional>

namespace devtalk {

namespace {

// Turns the XML text of one or more joined DeviceCap elements into a tree of plain C++ values that
// no longer needs the XML. DeviceCapFactory::newDeviceCap wraps and parses the text, then
// capability walks each element recursively and hands media to mediaEntry and mediaAttribute. The
// helpers report a structural error by throwing Malformed, which newDeviceCap turns into a log
// line and nullptr, while an unreadable number costs just that one value. The lookups return
// pointers into the tree, so these are valid only while the DeviceCap lives.
constexpr const char* kWhat = "newDeviceCap";
// Wraps the joined DeviceCap texts so that they parse as one document.
constexpr const char* kWrapperOpen = "<DeviceCapText>";
constexpr const char* kWrapperClose = "</DeviceCapText>";

// Thrown from any depth of the walk and caught in newDeviceCap, which has to free the XML document
// before it returns.
struct Malformed {
    std::string why;
};

// Tells which nodes may stand between the DeviceCap elements. Comments and processing instructions
// pass whatever they hold; a text node passes when it is all XML white space or has no content.
bool isBlank(const xmlNode* node) {
    if (node->type == XML_COMMENT_NODE || node->type == XML_PI_NODE) {
        return true;
    }
    if (node->type != XML_TEXT_NODE) {
        return false;
    }
    for (const xmlChar* c = node->content; c != nullptr && *c != 0; ++c) {
        if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r') {
            return false;
        }
    }
    return true;
}

// xmlNodeGetContent returns an allocated string that also gathers the text of nested nodes, so it
// is copied and then released with xmlFree. A null result becomes an empty string.
std::string contentOf(const xmlNode* element) {
    xmlChar* text = xmlNodeGetContent(element);
    std::string result = text != nullptr ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return result;
}

// An empty Name counts as a missing one, because the lookups find everything by name. The what
// text only serves the log line.
std::string requiredName(const xmlNode* element, const char* what) {
    std::string name;
    if (!detail::attributeValue(element, "Name", name) || name.empty()) {
        throw Malformed{std::string(what) + " without a Name"};
    }
    return name;
}

// The number a value text reads as (blanks around it allowed), or nullopt when it does not
// read as that type or, for a real, is not finite.
template <class Number> std::optional<Number> parseNumber(const std::string& text) {
    Number value{};
    const char* begin = text.data();
    const char* end = begin + text.size();
    // Blanks are trimmed by hand because std::from_chars skips none in front and would stop at
    // those behind, which the check on stop below refuses.
    while (begin < end && (*begin == ' ' || *begin == '\t' || *begin == '\n' || *begin == '\r')) {
        ++begin;
    }
    while (end > begin &&
           (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\n' || end[-1] == '\r')) {
        --end;
    }
    // The number has to use up the whole trimmed text. As an integer, " 80 " gives 80, "80.5"
    // stops at the point and is refused, and 3000000000 is refused as out of range for an int.
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (begin == end || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    // std::from_chars reads "inf" and "nan" as valid reals, so they have to be refused separately.
    if constexpr (std::is_floating_point_v<Number>) {
        if (!std::isfinite(value)) {
            return std::nullopt;
        }
    }
    return value;
}

// Adds a value text to the typed values of the attribute; a text that does not read as the
// attribute's type is left out (the others stay) and logged.
template <class Number>
void addNumber(const std::string& text, const std::string& name, std::vector<Number>& values) {
    // The condition tests whether there is a number, not what it is, so a value of 0 is kept.
    if (const std::optional<Number> value = parseNumber<Number>(text)) {
        values.push_back(*value);
    } else {
        platform::logMessage(platform::LogLevel::Full,
                             "%s: value \"%s\" of %s does not read as its type; left out", kWhat,
                             text.c_str(), name.c_str());
    }
}

// Fills at most one of the three value lists, chosen by an exact match on the type name, so Type
// has to be read before the Value children. With type "I" and the values "80" and "x", integers
// ends up as {80} and the other lists stay empty.
MediaEntry::Attribute mediaAttribute(const xmlNode* element) {
    MediaEntry::Attribute attribute;
    attribute.name = requiredName(element, "media attribute");
    if (!detail::attributeValue(element, "Type", attribute.type) || attribute.type.empty()) {
        throw Malformed{"media attribute " + attribute.name + " without a Type"};
    }
    for (const xmlNode* child = element->children; child != nullptr; child = child->next) {
        if (!detail::isElement(child, kDevCapNamespace, "Value")) {
            continue;
        }
        const std::string text = contentOf(child);
        if (attribute.type == "I") {
            addNumber(text, attribute.name, attribute.integers);
        } else if (attribute.type == "D") {
            addNumber(text, attribute.name, attribute.reals);
        } else {
            attribute.texts.push_back(text);
        }
    }
    return attribute;
}

MediaEntry mediaEntry(const xmlNode* element) {
    std::vector<MediaEntry::Attribute> attributes;
    for (const xmlNode* child = element->children; child != nullptr; child = child->next) {
        if (detail::isElement(child, kDevCapNamespace, "Attribute")) {
            attributes.push_back(mediaAttribute(child));
        }
    }
    return MediaEntry(std::move(attributes));
}

// Recurses into nested Capability elements. Values, children and media go to separate lists, each
// in document order, so the order between the three kinds is not kept. Other child nodes are
// skipped without an error, but a nameless capability at any depth throws and so rejects the whole
// text.
CapAttribute capability(const xmlNode* element) {
    std::string name = requiredName(element, "capability");
    std::vector<LocalizedString> values;
    std::vector<CapAttribute> children;
    std::vector<MediaEntry> media;
    for (const xmlNode* child = element->children; child != nullptr; child = child->next) {
        if (detail::isElement(child, kDevCapNamespace, "Value")) {
            values.emplace_back(contentOf(child));
        } else if (detail::isElement(child, kDevCapNamespace, "Capability")) {
            children.push_back(capability(child));
        } else if (detail::isElement(child, kDevCapNamespace, "Media")) {
            media.push_back(mediaEntry(child));
        }
    }
    return CapAttribute(std::move(name), std::move(values), std::move(children), std::move(media));
}

} // namespace

const MediaEntry::Attribute* MediaEntry::find(const std::string& name) const {
    for (const auto& attribute : attributes_) {
        if (attribute.name == name) {
            return &attribute;
        }
    }
    return nullptr;
}

CapAttribute::CapAttribute(std::string name, std::vector<LocalizedString> values,
                           std::vector<CapAttribute> children, std::vector<MediaEntry> media)
    : name_(std::move(name)), values_(std::move(values)), children_(std::move(children)),
      media_(std::move(media)) {}

std::vector<const CapAttribute*> CapAttribute::getChildCapabilities(const std::string& name) const {
    std::vector<const CapAttribute*> found;
    for (const auto& child : children_) {
        if (child.getName() == name) {
            found.push_back(&child);
        }
    }
    return found;
}

// With several children of the same name this gives the first; getChildCapabilities gives all of
// them.
const CapAttribute* CapAttribute::getChildCapability(const std::string& name) const {
    for (const auto& child : children_) {
        if (child.getName() == name) {
            return &child;
        }
    }
    return nullptr;
}

// The list joins the capabilities of all DeviceCap elements, so when two of them carry the same
// name, the earlier element wins.
const CapAttribute* DeviceCap::get(const std::string& name) const {
    for (const auto& capability : capabilities_) {
        if (capability.getName() == name) {
            return &capability;
        }
    }
    return nullptr;
}

DeviceCapFactory::DeviceCapFactory() {
    detail::ensureXmlLibraries();
}

std::unique_ptr<DeviceCap> DeviceCapFactory::newDeviceCap(const std::string& text) const {
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        platform::logMessage(platform::LogLevel::Full, "%s: the capability text is empty", kWhat);
        return nullptr;
    }
    // An XML document may have only one root element, so two joined DeviceCap elements would not
    // parse without the wrapper.
    xmlDocPtr doc = detail::parseUntrustedXml(kWrapperOpen + text + kWrapperClose, kWhat);
    if (doc == nullptr) {
        return nullptr;
    }
    std::vector<CapAttribute> capabilities;
    std::size_t deviceCaps = 0;
    try {
        for (const xmlNode* top = xmlDocGetRootElement(doc)->children; top != nullptr;
             top = top->next) {
            // Blanks and comments between the joined elements are allowed; other text there falls
            // through to the element check and rejects the whole input.
            if (isBlank(top)) {
                continue;
            }
            if (!detail::isElement(top, kJdfNamespace, "DeviceCap")) {
                throw Malformed{"only DeviceCap elements may form the capability text"};
            }
            ++deviceCaps;
            // Children that are not Capability elements of the private namespace are passed over,
            // unlike at the top level, where an unexpected node is an error.
            for (const xmlNode* child = top->children; child != nullptr; child = child->next) {
                if (detail::isElement(child, kDevCapNamespace, "Capability")) {
                    capabilities.push_back(capability(child));
                }
            }
        }
        // Reached for a text that holds only comments, for example. A DeviceCap without
        // capabilities still counts and gives a DeviceCap with an empty list, not nullptr.
        if (deviceCaps == 0) {
            throw Malformed{"no DeviceCap element"};
        }
    } catch (const Malformed& malformed) {
        platform::logMessage(platform::LogLevel::Full, "%s: %s", kWhat, malformed.why.c_str());
        xmlFreeDoc(doc);
        return nullptr;
    }
    // The document can go before the result is built, because the capabilities hold copied strings
    // and no pointers into the XML tree.
    xmlFreeDoc(doc);
    return std::make_unique<DeviceCap>(std::move(capabilities));
}

} // namespace devtalk

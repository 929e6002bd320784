// Private to the JMF library: libxml2 and Xerces start-up, the safe parse of outside text with
// its errors sent to the driver log, element serialisation and the document that owns the
// wrapper objects handed out by lookups.
#pragma once

#include "platform/devtalk/jmf.h"

#include <libxml/tree.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace devtalk::detail {

// Initialises libxml2 and Xerces once per process (thread safe); never cleans them up. Throws
// TqRuntimeException when Xerces cannot start.
void ensureXmlLibraries();

// Parses outside text with the network, entity substitution, DTD loading and huge texts off;
// nullptr when it is not well formed or carries a document type declaration. Errors are written
// to the driver log at level 1, prefixed with what.
xmlDocPtr parseUntrustedXml(const std::string& text, const char* what);

// The element as XML text, declaring every namespace it uses; throws TqRuntimeException when
// libxml2 fails.
std::string elementText(const xmlNode* element);

// True when node is an element called name in namespace href.
[[nodiscard]] bool isElement(const xmlNode* node, const char* href, const char* name);
// The attribute's value without namespace, or nothing.
[[nodiscard]] bool attributeValue(const xmlNode* element, const char* name, std::string& value);

// Throws xercesc::NoSuchElementException (past the end of an iterator).
[[noreturn]] void throwNoSuchElement();

// Checks a text for an XML attribute: valid UTF-8, only characters XML allows, and (when
// normalized) no tab or line end, and at most maxCharacters characters; throws
// TqRuntimeException(kInvalidArgument) naming what otherwise.
void checkAttributeText(const std::string& text, const char* what, std::size_t maxCharacters,
                        bool normalized);

// A libxml2 document and the wrapper objects handed out for its elements.
struct JmfDocument : std::enable_shared_from_this<JmfDocument> {
    explicit JmfDocument(xmlDocPtr d) : doc(d) {}
    ~JmfDocument();
    JmfDocument(const JmfDocument&) = delete;
    JmfDocument& operator=(const JmfDocument&) = delete;

    // The one wrapper of element, made by make on first use.
    template <class Make> JmfObject* wrapper(const xmlNode* element, Make make) {
        auto found = wrappers.find(element);
        if (found != wrappers.end()) {
            return found->second;
        }
        arena.push_back(make());
        wrappers.emplace(element, arena.back().get());
        return arena.back().get();
    }
    // A text value that lives as long as the document.
    JmfObject* text(std::string value);

    xmlDocPtr doc;
    std::vector<std::unique_ptr<JmfObject>> arena;
    std::map<const xmlNode*, JmfObject*> wrappers;
};

} // namespace devtalk::detail

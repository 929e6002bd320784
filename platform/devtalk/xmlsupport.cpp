// libxml2 and Xerces start-up for the JMF library, the safe parse of outside text, element
// serialisation and the text checks of the message builders.
#include "platform/devtalk/xmlsupport.h"

#include "platform/foundation/loghook.h"

#include <cstring>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <mutex>
#include <xercesc/util/NoSuchElementException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

namespace devtalk::detail {

namespace {

// Wraps libxml2 and Xerces for the JMF code: outside text is parsed into a document that must be
// well formed and free of a document type declaration, elements are written back as text, and
// attribute values are read or checked. Parsing and raising the Xerces exception first go through
// ensureXmlLibraries, which starts each library once per process. Parse problems are logged and
// answered with nullptr, while failed writing and refused attribute texts throw
// TqRuntimeException. A JmfDocument frees its libxml2 tree together with the wrapper objects it
// owns.
std::once_flag gLibxmlOnce;
// Separate from the libxml2 flag: when Xerces fails to start, the exception leaves call_once with
// this flag unset, so the next call tries again without running xmlInitParser a second time.
std::once_flag gXercesOnce;

// Per-parse structured error handler: the message goes to the driver log, never to stderr.
void logParseError(void* userData, xmlErrorPtr error) {
    // The cast holds because parseUntrustedXml passes the parser context as user data and keeps
    // the caller's label in _private.
    const char* what = static_cast<const char*>(static_cast<xmlParserCtxtPtr>(userData)->_private);
    if (error == nullptr) {
        return;
    }
    std::string message = error->message != nullptr ? error->message : "";
    // libxml2 ends its messages with a line feed, which would otherwise stand inside the log
    // entry.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
        message.pop_back();
    }
    platform::logMessage(platform::LogLevel::Full, "%s: XML error %d at line %d: %s", what,
                         error->code, error->line, message.c_str());
}

} // namespace

void ensureXmlLibraries() {
    std::call_once(gLibxmlOnce, [] { xmlInitParser(); });
    std::call_once(gXercesOnce, [] {
        try {
            xercesc::XMLPlatformUtils::Initialize();
        } catch (const xercesc::XMLException&) {
            throw TqRuntimeException(TqRuntimeException::kLibraryStartFailure,
                                     "the XML library could not be initialised");
        }
    });
}

// The caller owns the returned document and frees it with xmlFreeDoc. The label is kept as a bare
// pointer during the parse, so it must stay valid until this returns.
xmlDocPtr parseUntrustedXml(const std::string& text, const char* what) {
    ensureXmlLibraries();
    // xmlCtxtReadMemory takes the length as an int, so a larger size would not survive the cast
    // below.
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) {
        platform::logMessage(platform::LogLevel::Full, "%s: text of %zu bytes is too large", what,
                             text.size());
        return nullptr;
    }
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (context == nullptr) {
        platform::logMessage(platform::LogLevel::Full, "%s: no parser context", what);
        return nullptr;
    }
    context->_private = const_cast<char*>(what);
    // Handler, label and user data must be in place before the read, since errors are reported
    // while it runs.
    context->sax->serror = logParseError;
    context->userData = context;
    xmlDocPtr doc = xmlCtxtReadMemory(context, text.data(), static_cast<int>(text.size()), nullptr,
                                      nullptr, XML_PARSE_NONET);
    // The flag lives in the context and has to be read before that is freed; the document is a
    // separate allocation and outlives it.
    const bool wellFormed = context->wellFormed != 0;
    xmlFreeParserCtxt(context);
    if (doc != nullptr && !wellFormed) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    if (doc == nullptr) {
        platform::logMessage(platform::LogLevel::Full, "%s: the text is not well-formed XML", what);
        return nullptr;
    }
    // libxml2 creates the internal subset for a DOCTYPE even when it declares nothing, so testing
    // the finished tree catches the short form as well.
    if (doc->intSubset != nullptr || doc->extSubset != nullptr) {
        platform::logMessage(platform::LogLevel::Full,
                             "%s: a document type declaration is not accepted", what);
        xmlFreeDoc(doc);
        return nullptr;
    }
    return doc;
}

// Works on a deep copy in a scratch document, so the source tree is not changed by the namespace
// repair.
std::string elementText(const xmlNode* element) {
    xmlDocPtr scratch = xmlNewDoc(BAD_CAST "1.0");
    xmlNodePtr copy =
        scratch != nullptr ? xmlDocCopyNode(const_cast<xmlNodePtr>(element), scratch, 1) : nullptr;
    if (copy == nullptr) {
        xmlFreeDoc(scratch);
        throw TqRuntimeException(TqRuntimeException::kXmlFailure, "cannot copy an element");
    }
    xmlDocSetRootElement(scratch, copy);
    // A prefix may be declared on an ancestor that was not copied; this adds the missing
    // declarations to the copy so that the text can be parsed on its own.
    xmlReconciliateNs(scratch, copy);
    xmlBufferPtr buffer = xmlBufferCreate();
    const int written = buffer != nullptr ? xmlNodeDump(buffer, scratch, copy, 0, 0) : -1;
    std::string result;
    if (written >= 0) {
        result.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                      static_cast<std::size_t>(xmlBufferLength(buffer)));
    }
    // Both are released before the throw below, so a failed dump leaks nothing; result already
    // holds its own copy of the bytes.
    xmlBufferFree(buffer);
    xmlFreeDoc(scratch);
    if (written < 0) {
        throw TqRuntimeException(TqRuntimeException::kXmlFailure, "cannot write an element");
    }
    return result;
}

// An element without a namespace never matches, whatever its name.
bool isElement(const xmlNode* node, const char* href, const char* name) {
    return node != nullptr && node->type == XML_ELEMENT_NODE && node->ns != nullptr &&
           node->ns->href != nullptr &&
           std::strcmp(reinterpret_cast<const char*>(node->ns->href), href) == 0 &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Leaves value untouched when the attribute is absent, so a caller may preset a default. An
// attribute that is present but empty gives true and an empty text.
bool attributeValue(const xmlNode* element, const char* name, std::string& value) {
    xmlChar* text = xmlGetNoNsProp(element, BAD_CAST name);
    if (text == nullptr) {
        return false;
    }
    value = reinterpret_cast<const char*>(text);
    xmlFree(text);
    return true;
}

void throwNoSuchElement() {
    // The Xerces exception draws on the library's memory manager and message loader, which exist
    // only after Initialize.
    ensureXmlLibraries();
    throw xercesc::NoSuchElementException(__FILE__, __LINE__,
                                          xercesc::XMLExcepts::Enum_NoMoreElements);
}

// Decodes the text by hand and stops at the first problem. The limit counts characters, not bytes:
// C3 A9 gives lead bits 3, then (3 << 6) | 0x29 = 0xE9, one character from two bytes. Length is
// tested last, so a text that is both malformed and too long is reported as malformed.
void checkAttributeText(const std::string& text, const char* what, std::size_t maxCharacters,
                        bool normalized) {
    auto fail = [&](const char* why) {
        throw TqRuntimeException(TqRuntimeException::kInvalidArgument,
                                 std::string(what) + ": " + why);
    };
    if (text.empty()) {
        fail("empty");
    }
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t extra = lead < 0x80             ? 0
                            : (lead & 0xE0) == 0xC0 ? 1
                            : (lead & 0xF0) == 0xE0 ? 2
                            : (lead & 0xF8) == 0xF0 ? 3
                                                    : 4;
        // Catches a byte that cannot start a sequence and a sequence cut off by the end of the
        // text, so the loop below can index text[i + k] freely.
        if (extra == 4 || i + extra >= text.size()) {
            fail("not UTF-8");
        }
        char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto cont = static_cast<unsigned char>(text[i + k]);
            if ((cont & 0xC0) != 0x80) {
                fail("not UTF-8");
            }
            code = (code << 6) | (cont & 0x3F);
        }
        // Smallest code that needs each sequence length, indexed by the number of continuation
        // bytes. C0 80 decodes to 0, below 0x80, and is refused as an overlong form.
        static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
            code == 0xFFFE || code == 0xFFFF) {
            fail("not UTF-8 text");
        }
        if (code < 0x20 && (normalized || (code != '\t' && code != '\n' && code != '\r'))) {
            fail("holds a control character");
        }
        i += extra + 1;
        ++characters;
    }
    if (characters > maxCharacters) {
        fail("too long");
    }
}

// Wrapper objects go before the tree they were made for; the map holds bare pointers into the
// arena and is emptied first.
JmfDocument::~JmfDocument() {
    wrappers.clear();
    arena.clear();
    xmlFreeDoc(doc);
}

// Each call adds a new object, even for an equal value. The pointer stays good while the arena
// grows, because the vector moves the unique_ptrs and not the objects.
JmfObject* JmfDocument::text(std::string value) {
    arena.push_back(std::make_unique<JmfText>(std::move(value)));
    return arena.back().get();
}

} // namespace devtalk::detail

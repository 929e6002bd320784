// libxml2 plumbing for the PSD definition files: one process-wide initialisation, per-parse
// options and a per-parse error handler that sends libxml2's text to the driver log.
#include "model/psd/psdxml.h"

#include "base/driverlog.h"

#include <climits>
#include <cstring>
#include <filesystem>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <mutex>

namespace qz {

namespace {

// Network off, blank text nodes dropped; never entity substitution or DTD loading, and the
// global parser defaults stay untouched.
constexpr int kPSDParseOptions = XML_PARSE_NONET | XML_PARSE_NOBLANKS;

// Per-parse structured error handler: libxml2 hands us the context as user data.
void logParseError(void* userData, xmlErrorPtr error) {
    if (error == nullptr) {
        return;
    }
    const auto* ctxt = static_cast<xmlParserCtxtPtr>(userData);
    const auto* name = ctxt != nullptr && ctxt->_private != nullptr
                           ? static_cast<const std::string*>(ctxt->_private)->c_str()
                           : "(PSD document)";
    std::string message = error->message != nullptr ? error->message : "unknown error";
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
        message.pop_back();
    }
    writeLog(LogLevel::Full, "ERROR: PSD file %s line %d: %s", name, error->line, message.c_str());
}

struct ParserCtxtFree {
    void operator()(xmlParserCtxt* ctxt) const { xmlFreeParserCtxt(ctxt); }
};
using ParserCtxtPtr = std::unique_ptr<xmlParserCtxt, ParserCtxtFree>;

// A parser context whose errors go to the driver log under `name` (which must outlive it).
ParserCtxtPtr newLoggingContext(const std::string* name) {
    ensureXmlParserInitialised();
    ParserCtxtPtr ctxt(xmlNewParserCtxt());
    if (!ctxt) {
        writeLog(LogLevel::Full, "ERROR: PSD file %s: no memory for the XML parser", name->c_str());
        return nullptr;
    }
    ctxt->_private = const_cast<std::string*>(name);
    if (ctxt->sax != nullptr) {
        ctxt->sax->serror = logParseError;
    }
    return ctxt;
}

// A document is usable only when it parsed well-formed.
XmlDocPtr takeDocument(xmlParserCtxt* ctxt, xmlDoc* doc) {
    XmlDocPtr owned(doc);
    if (owned && ctxt->wellFormed == 0) {
        return nullptr;
    }
    return owned;
}

} // namespace

void XmlDocFree::operator()(xmlDoc* doc) const {
    xmlFreeDoc(doc);
}

void ensureXmlParserInitialised() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

XmlDocPtr readPSDFile(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return nullptr;
    }
    auto ctxt = newLoggingContext(&path);
    if (!ctxt) {
        return nullptr;
    }
    return takeDocument(ctxt.get(),
                        xmlCtxtReadFile(ctxt.get(), path.c_str(), "UTF-8", kPSDParseOptions));
}

XmlDocPtr readPSDMemory(std::string_view bytes, const std::string& name) {
    if (bytes.size() > static_cast<size_t>(INT_MAX)) {
        writeLog(LogLevel::Full, "ERROR: PSD file %s: too large to read", name.c_str());
        return nullptr;
    }
    auto ctxt = newLoggingContext(&name);
    if (!ctxt) {
        return nullptr;
    }
    return takeDocument(ctxt.get(),
                        xmlCtxtReadMemory(ctxt.get(), bytes.data(), static_cast<int>(bytes.size()),
                                          name.c_str(), "UTF-8", kPSDParseOptions));
}

std::optional<std::string> xmlAttribute(const xmlNode* node, const char* name) {
    if (node == nullptr || node->type != XML_ELEMENT_NODE) {
        return std::nullopt;
    }
    xmlChar* text = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>(name));
    if (text == nullptr) {
        return std::nullopt;
    }
    std::string value(reinterpret_cast<const char*>(text));
    xmlFree(text);
    return value;
}

bool isXmlElementNamed(const xmlNode* node, const char* name) {
    return node != nullptr && node->type == XML_ELEMENT_NODE && node->name != nullptr &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

} // namespace qz

// libxml2 plumbing for the PSD definition files: safe reading (network off, no entity
// substitution, no DTD loading, blank text dropped per parse), ownership of documents and small
// node helpers shared by the merge and the definition reader.
// Private to the model: only the model, its tests and its fuzz target include this header.
#pragma once

#include <libxml/tree.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qz {

// Frees a libxml2 document; used as the deleter of XmlDocPtr.
struct XmlDocFree {
    void operator()(xmlDoc* doc) const;
};

// A libxml2 document owned by its holder.
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocFree>;

// Initialises libxml2 once per process (thread-safe); the library is never cleaned up.
void ensureXmlParserInitialised();

// Reads one definition file; answers nullptr when the file is missing (silently) or is not
// well-formed XML (libxml2's error text goes to the driver log).
XmlDocPtr readPSDFile(const std::string& path);

// Reads a definition document from memory with the same options; nullptr when it does not parse.
// `name` only labels the log lines.
XmlDocPtr readPSDMemory(std::string_view bytes, const std::string& name);

// The value of the attribute `name` (without namespace) of an element, or nullopt when absent.
std::optional<std::string> xmlAttribute(const xmlNode* node, const char* name);

// YES when the node is an element whose local name is `name`.
[[nodiscard]] bool isXmlElementNamed(const xmlNode* node, const char* name);

} // namespace qz

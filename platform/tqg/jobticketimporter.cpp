// The ticket file importer: reads a JDF file from outside with the safe parser rules (no document
// type, no entities, no network, bounded size and depth), collects the ticket values of the
// private extension and of the standard JDF homes, and turns them back into item values and
// special-page records. What it cannot place it names as skipped.
#include "platform/foundation/json.h"
#include "platform/foundation/loghook.h"
#include "platform/foundation/plist.h"
#include "platform/foundation/uniquefd.h"
#include "platform/tqg/itemnames.h"
#include "platform/tqg/job.h"
#include "platform/tqg/jobticketimport.h"
#include "platform/tqg/keytable.h"
#include "platform/tqg/keywordconverter.h"
#include "platform/tqg/textconversion.h"
#include "platform/tqg/ticketlayout.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <mutex>
#include <set>
#include <sys/stat.h>

namespace job_ticket_generator {
namespace {

using quorvane_driver::KeywordConverter;
using quorvane_driver::toUtf8String;
using quorvane_driver::toWideString;
using quorvane_driver::detail::HomeForm;
using quorvane_driver::detail::HomeKind;
using quorvane_driver::detail::HomeValue;
using quorvane_driver::detail::KeyRow;
namespace psd = quorvane_driver::psd;

using Attributes = std::map<std::string, std::string>;

// Special-page kinds of the ticket: key prefix, the container's type code and the record type
// a record without its own gets.
struct PageKind {
    // Compared with the start of a ticket key by pageKey. No entry is the beginning of another, so
    // the order of the table does not affect which kind matches.
    const wchar_t* suffix;
    // The key under which ImportBuilder::add files the finished records of this kind in
    // ImportData::pages.
    int typeCode;
    // Used as the record's "type" only when the page has no record type value, or an empty one.
    const wchar_t* recordType;
};
// PageKey::kind is an index into this table, and the builder walks its pages in that order.
// Reordering the rows therefore changes the order in which kinds are written, but not how keys are
// recognised.
const PageKind kPageKinds[] = {
    {L"_coversheet", SPECIAL_PAGES_TYPE_FRONTCOVER, psd::qv_specialpage_recordtype::frontcover},
    {L"_backsheet", SPECIAL_PAGES_TYPE_BACKCOVER, psd::qv_specialpage_recordtype::backcover},
    {L"_exception", SPECIAL_PAGES_TYPE_EXCEPTION, psd::qv_specialpage_recordtype::exception},
    {L"_chapter", SPECIAL_PAGES_TYPE_CHAPTER, psd::qv_specialpage_recordtype::chapter},
    {L"_tabstockandinsert", SPECIAL_PAGES_TYPE_INSERTION,
     psd::qv_specialpage_recordtype::insertion},
};
// The highest page index a key may carry. It also stops the digit loop in pageKey, so a very long
// run of digits cannot overflow the index.
constexpr long long kMaxPageIndex = 1000;

// Ticket keys that only lay out the ticket (counts and media group numbers): never items.
const std::set<std::wstring> kLayoutKeys = {
    L"coversheet_number",
    L"backsheet_number",
    L"exception_number",
    L"chapter_number",
    L"tabstockandinsert_number",
    L"slipsheet_number",
    L"mediacatalog_name_number",
    L"_job_mediacatalog_name_number",
    L"_bookletcover_bookbinding_cover_input_mediacatalog_name_number",
    L"_separation_separation_perjob_input_mediacatalog_name_number",
    L"_separation_separation_percopy_input_mediacatalog_name_number",
    L"_slipsheet1_slip_input_mediacatalog_name_number",
    L"perfectbinding_input_mediacatalog_name_number",
};
// These are compared with PageKey::key, the part left once kind and index are cut off.
// "_coversheet1_front_cover_input_mediacatalog_name_number" is thus dropped by its tail, without a
// skip note.
const std::set<std::wstring> kPageLayoutKeys = {
    L"front_cover_input_mediacatalog_name_number",
    L"back_cover_input_mediacatalog_name_number",
    L"exception_input_mediacatalog_name_number",
    L"insert_input_mediacatalog_name_number",
};

// Items that name a medium of the queue's catalog.
const std::set<std::wstring> kMediaItems = {
    psd::standardpages_mediacatalog_name::itemname,
    psd::bookletcover_mediacatalog_name::itemname,
    psd::insertjobseparationsheet_mediacatalog_name::itemname,
    psd::insertseparationsheet_mediacatalog_name::itemname,
    psd::psp_slipsheet_mediacatalog_name::itemname,
    psd::perfectbinding_coversheet_mediacatalog_name::itemname,
    psd::psp_frontcover_mediacatalog_name::itemname,
    psd::psp_backcover_mediacatalog_name::itemname,
    psd::psp_exception_mediacatalog_name::itemname,
    psd::psp_insert_mediacatalog_name::itemname,
};

// Resources of the JDF we read or lay out ourselves; any other resource is skipped.
const std::set<std::string> kKnownResources = {
    "LayoutPreparationParams",
    "DigitalPrintingParams",
    "StitchingParams",
    "HoleMakingParams",
    "FoldingParams",
    "TrimmingParams",
    "AdhesiveBindingParams",
    "RingBindingParams",
    "Media",
    "InsertSheet",
    "RunList",
    "Component",
};
// Attributes every resource may carry that say nothing about a setting.
const std::set<std::string> kResourceBookkeeping = {"Class", "ID", "Status", "DescriptiveName",
                                                    "PartIDKeys"};

// Initialises libxml2 once per process. call_once makes threads that import at the same time wait
// until the first one has finished.
void ensureXmlLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

// The single way out for a file that cannot be imported at all: it logs the reason and throws it
// as JobTicketImportError. Because it never returns, callers go on after the test without a return
// of their own. Single values that find no place go to a SkipList instead.
[[noreturn]] void refuse(const std::string& why) {
    platform::logMessage(platform::LogLevel::Full, "import: %s", why.c_str());
    throw JobTicketImportError(why);
}

// Compares the namespace URI and not the prefix, so a file may bind any prefix it likes. A node
// without a namespace never matches.
bool inNamespace(const xmlNode* node, const char* href) {
    return node->ns != nullptr && node->ns->href != nullptr &&
           std::strcmp(reinterpret_cast<const char*>(node->ns->href), href) == 0;
}

// Accepts null, which lets callers pass a parent or root unchecked. The node type is tested before
// namespace and name, so those fields are read from elements only.
bool isElement(const xmlNode* node, const char* href, const char* name) {
    return node != nullptr && node->type == XML_ELEMENT_NODE && inNamespace(node, href) &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// libxml2 keeps an attribute's value as a list of child nodes, so the pieces are joined here. An
// attribute with an empty value has no children and gives an empty string.
std::string attributeText(const xmlAttr* attr) {
    std::string text;
    for (const xmlNode* part = attr->children; part != nullptr; part = part->next) {
        if (part->content != nullptr) {
            text += reinterpret_cast<const char*>(part->content);
        }
    }
    return text;
}

// The attributes without a namespace of an element, each checked against the size bound.
Attributes plainAttributes(const xmlNode* element) {
    Attributes out;
    for (const xmlAttr* attr = element->properties; attr != nullptr; attr = attr->next) {
        std::string text = attributeText(attr);
        // The bound is tested before the namespace, so an oversized value in a namespaced
        // attribute refuses the file too, although that value would not be returned.
        if (text.size() > kMaxImportValueSize) {
            refuse("the file holds a value longer than " + std::to_string(kMaxImportValueSize) +
                   " bytes");
        }
        if (attr->ns == nullptr) {
            out.emplace(reinterpret_cast<const char*>(attr->name), std::move(text));
        }
    }
    return out;
}

bool hasPrivateAttribute(const xmlNode* element, const char* name) {
    return xmlHasNsProp(element, BAD_CAST name, BAD_CAST kTicketExtensionNamespace) != nullptr;
}

// The file's text, refused when it is no regular file or larger than the bound.
std::string readTicketFile(const std::string& path) {
    // O_NONBLOCK keeps the open from hanging when the path names a FIFO without a writer; the
    // S_ISREG test below then refuses it. O_CLOEXEC keeps the descriptor out of programs the
    // process starts.
    platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) {
        refuse("the file " + path + " cannot be opened: " + std::strerror(errno));
    }
    struct stat info {};
    // Asks about the open descriptor and not the path, so the file that was checked is the one
    // that is read, even if the path is replaced in between.
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        refuse("the file " + path + " is not a regular file");
    }
    if (static_cast<std::uint64_t>(info.st_size) > kMaxImportFileSize) {
        refuse("the file is larger than " + std::to_string(kMaxImportFileSize) + " bytes");
    }
    // The bound is passed again because the file can grow after fstat reported its size.
    auto text = platform::readToEnd(fd.get(), kMaxImportFileSize);
    if (!text) {
        refuse("the file " + path + " cannot be read whole (larger than " +
               std::to_string(kMaxImportFileSize) + " bytes, or a read failed)");
    }
    // Moves the text out of the optional; returning *text plainly would copy the whole file.
    return std::move(*text);
}

// libxml2's complaints go to the driver log, never to the terminal.
void logParseError(void* /*userData*/, xmlErrorPtr error) {
    if (error == nullptr || error->message == nullptr) {
        return;
    }
    // libxml2 ends its messages with a line break, which is cut off so that each complaint stays
    // one log entry.
    std::string message = error->message;
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
        message.pop_back();
    }
    platform::logMessage(platform::LogLevel::Full, "import: XML error %d at line %d: %s",
                         error->code, error->line, message.c_str());
}

// Lets DocPtr release the tree on each path, including the refusals that throw after parsing.
struct DocDeleter {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocDeleter>;

// Parses outside text: no document type, no entities, no network.
DocPtr parseTicket(const std::string& text) {
    // importJdfText hands in text that need not have come through readTicketFile, so the size is
    // tested here as well.
    if (text.size() > kMaxImportFileSize) {
        refuse("the file is larger than " + std::to_string(kMaxImportFileSize) + " bytes");
    }
    // Runs before the parser so that a declaration found here is never processed. It is a plain
    // search over the bytes: the same words inside a comment or a CDATA section refuse the file
    // too.
    if (text.find("<!DOCTYPE") != std::string::npos || text.find("<!ENTITY") != std::string::npos) {
        refuse("the file declares a document type or entities, which a ticket may not");
    }
    ensureXmlLibrary();
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (context == nullptr) {
        refuse("no XML parser could be made");
    }
    // A structured handler on this context replaces libxml2's default output to stderr for this
    // parse only, leaving the process-wide handlers alone.
    context->sax->serror = logParseError;
    context->userData = context;
    // XML_PARSE_NONET forbids network access. The flags left out matter as much: without NOENT
    // entities are not substituted, without DTDLOAD no external subset is loaded, without RECOVER
    // a broken file yields no document, and without HUGE libxml2 keeps its own depth limit.
    DocPtr doc(xmlCtxtReadMemory(context, text.data(), static_cast<int>(text.size()), nullptr,
                                 nullptr, XML_PARSE_NONET));
    // The flag and the last error live in the context, so both are evaluated before it is freed.
    // The context has no owning wrapper, so no refusal may be thrown between here and
    // xmlFreeParserCtxt.
    const bool wellFormed = context->wellFormed != 0;
    const xmlError* last = xmlCtxtGetLastError(context);
    // Recognises libxml2's own depth limit by the word in its message. A change in that wording
    // would only turn the refusal into the general "not well-formed" one.
    const bool tooDeep = last != nullptr && last->message != nullptr &&
                         std::strstr(last->message, "depth") != nullptr;
    xmlFreeParserCtxt(context);
    // Tested before well-formedness, because a parse stopped for its depth is also not well-formed
    // and would otherwise get the less helpful reason.
    if (tooDeep) {
        refuse("the file nests elements deeper than " + std::to_string(kMaxImportDepth) +
               " levels");
    }
    if (!doc || !wellFormed) {
        refuse("the file is not well-formed XML");
    }
    // Asks the parsed tree once more, since the byte search cannot see a declaration in an
    // encoding such as UTF-16, where other bytes stand between the letters.
    if (doc->intSubset != nullptr || doc->extSubset != nullptr) {
        refuse("the file declares a document type or entities, which a ticket may not");
    }
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (root == nullptr || !isElement(root, kJdfNamespace, "JDF")) {
        refuse(std::string("the file is not a JDF job ticket: its root element is not JDF in "
                           "the namespace ") +
               kJdfNamespace);
    }
    return doc;
}

// The names an import skipped, each once, in the order met.
struct SkipList {
    std::vector<std::wstring> names;
    std::set<std::wstring> seen;

    void note(const std::wstring& name) {
        if (seen.insert(name).second) {
            names.push_back(name);
        }
    }
};

// What the file holds, before it becomes items.
struct FileTicket {
    std::vector<std::pair<std::wstring, std::wstring>> settings; // private, in file order
    std::map<std::string, Attributes> resources;                 // standard homes, first wins
    std::optional<std::string> amount;                           // output ComponentLink
    SkipList skipped;
};

// Sorts one child of a ResourcePool: unknown kinds are noted as skipped, resources laid out by the
// ticket writer are passed over silently, and the first of each remaining kind is kept for
// readStandardHomes.
void readResource(const xmlNode* node, FileTicket& ticket) {
    const std::string name = reinterpret_cast<const char*>(node->name);
    if (kKnownResources.count(name) == 0) {
        ticket.skipped.note(toWideString(name));
        return;
    }
    Attributes attributes = plainAttributes(node);
    // Either private attribute marks a resource as laid out by us. A Media without them is kept as
    // an ordinary resource, while an InsertSheet without them is skipped, as its page cannot be
    // placed.
    const bool ours = hasPrivateAttribute(node, "MediaGroup") || hasPrivateAttribute(node, "Kind");
    if (name == "InsertSheet" && !ours) {
        ticket.skipped.note(toWideString(name));
        return;
    }
    if (ours || name == "RunList" || name == "Component") {
        return; // media of the catalog, special pages and the job's data: laid out by us
    }
    if (!ticket.resources.emplace(name, std::move(attributes)).second) {
        ticket.skipped.note(toWideString(name)); // one resource of a kind is the job's
    }
}

// Walks the whole document once, depth-bounded, sorting what it finds.
FileTicket readDocument(const xmlDoc* doc) {
    FileTicket ticket;
    // An explicit stack replaces recursion, so deep nesting costs heap and not call stack. The
    // root counts as depth 1.
    std::vector<std::pair<const xmlNode*, int>> stack{{xmlDocGetRootElement(doc), 1}};
    while (!stack.empty()) {
        // Copies the entry, since pop_back destroys the original.
        const auto [node, depth] = stack.back();
        stack.pop_back();
        if (depth > kMaxImportDepth) {
            refuse("the file nests elements deeper than " + std::to_string(kMaxImportDepth) +
                   " levels");
        }
        // Read for each element, even those nothing is taken from, so that the value size bound
        // covers the whole document.
        const Attributes attributes = plainAttributes(node);
        if (isElement(node, kTicketExtensionNamespace, "Setting")) {
            const auto key = attributes.find("Key");
            const auto value = attributes.find("Value");
            // A Setting lacking its key or its value cannot be named more closely, so all such
            // elements share the one skip name "Setting".
            if (key == attributes.end() || value == attributes.end()) {
                ticket.skipped.note(L"Setting");
            } else {
                ticket.settings.emplace_back(toWideString(key->second),
                                             toWideString(value->second));
            }
        } else if (node->parent != nullptr &&
                   isElement(node->parent, kJdfNamespace, "ResourcePool") &&
                   inNamespace(node, kJdfNamespace)) {
            readResource(node, ticket);
        } else if (isElement(node, kJdfNamespace, "ComponentLink") && !ticket.amount) {
            const auto usage = attributes.find("Usage");
            const auto amount = attributes.find("Amount");
            if (usage != attributes.end() && usage->second == "Output" &&
                amount != attributes.end()) {
                ticket.amount = amount->second;
            }
        }
        std::vector<const xmlNode*> children;
        for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
            if (child->type == XML_ELEMENT_NODE) {
                children.push_back(child);
            }
        }
        // Pushed in reverse so that they are popped in document order: for children A, B, C the
        // stack takes C, B, A and gives A first. The "first wins" rules for resources, settings
        // and the amount rest on this.
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            stack.emplace_back(*child, depth + 1);
        }
    }
    return ticket;
}

// True only when the whole text is a decimal number that fits long long. from_chars takes neither
// a leading plus nor spaces, and "5.0" fails because parsing ends at the point. With nonNegative
// set, "-1" fails as well.
bool isInteger(const std::string& text, bool nonNegative) {
    long long number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() &&
           (!nonNegative || number >= 0);
}

// Accepts one or more letters, digits, points, hyphens and underscores. The cast is needed because
// isalnum is undefined for negative char values.
bool isNmToken(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' || c == '_';
    });
}

// The value of a mapped row whose JDF form the resource holds: of the forms that match whole,
// the one with most attributes; the first in table order among equals.
const HomeValue* matchingHome(const KeyRow& row, const Attributes& attributes) {
    const HomeValue* best = nullptr;
    for (const HomeValue& home : row.homeValues) {
        if (home.form != HomeForm::Standard) {
            continue;
        }
        const bool matches =
            std::all_of(home.attributes.begin(), home.attributes.end(), [&](const auto& attribute) {
                const auto found = attributes.find(attribute.name);
                return found != attributes.end() && found->second == attribute.text;
            });
        // Strictly greater keeps the earlier entry on a tie. If one value asks for attribute x and
        // another for x and y, a resource holding both matches both, and the second wins as the
        // closer description.
        if (matches && (best == nullptr || home.attributes.size() > best->attributes.size())) {
            best = &home;
        }
    }
    return best;
}

// The ticket values that the standard homes give; a home whose form no value has is skipped,
// and so is an attribute of a home resource that no setting reads.
void readStandardHomes(const FileTicket& file, JTIMap& ticket, SkipList& skipped) {
    // Per resource, the attributes some row has looked at; whatever is not in here at the end is
    // reported as unread.
    std::map<std::string, std::set<std::string>> used;
    for (const KeyRow& row : quorvane_driver::detail::keyTable().rows) {
        if (row.home == HomeKind::Private) {
            continue;
        }
        // For a process the mere presence of the resource is the value, so no attribute is
        // compared. The first standard form whose resource the file holds decides, and the search
        // ends there.
        if (row.home == HomeKind::Process) {
            for (const HomeValue& home : row.homeValues) {
                if (home.form == HomeForm::Standard && file.resources.count(home.resource) != 0) {
                    // emplace throughout this function leaves an existing key alone, so values
                    // already taken from the private extension win over the standard homes.
                    if (!home.shared) {
                        ticket.emplace(row.ticketKey, home.value);
                    } else if (ticket.count(row.ticketKey) == 0) {
                        skipped.note(row.item);
                    }
                    break;
                }
            }
            continue;
        }
        if (row.homeResource == "ComponentLink") {
            // The amount sits on a link and not in a resource, so it is handled before the lookup
            // in file.resources. "5" is taken; "-1" or "5.0" makes the item skipped.
            if (file.amount && isInteger(*file.amount, true)) {
                ticket.emplace(row.ticketKey, toWideString(*file.amount));
            } else if (file.amount) {
                skipped.note(row.item);
            }
            continue;
        }
        const auto resource = file.resources.find(row.homeResource);
        if (resource == file.resources.end()) {
            continue;
        }
        const Attributes& attributes = resource->second;
        const auto attribute = attributes.find(row.homeAttribute);
        if (attribute == attributes.end()) {
            continue;
        }
        auto& consumed = used[row.homeResource];
        // Marked as read before the value is judged. An unusable value is then reported once under
        // its item name, and not again as an unread attribute.
        consumed.insert(row.homeAttribute);
        const std::string& text = attribute->second;
        bool taken = false;
        switch (row.home) {
        case HomeKind::Integer:
            taken = isInteger(text, true);
            break;
        case HomeKind::Real:
            taken = !text.empty();
            break;
        case HomeKind::NmToken:
            taken = isNmToken(text);
            break;
        case HomeKind::Mapped:
            if (const HomeValue* home = matchingHome(row, attributes)) {
                // A form may span several attributes of the resource; all of them count as read,
                // not only the row's home attribute.
                for (const auto& a : home->attributes) {
                    consumed.insert(a.name);
                }
                // A form several values share names none of them: only the private copy does.
                if (!home->shared) {
                    ticket.emplace(row.ticketKey, home->value);
                } else if (ticket.count(row.ticketKey) == 0) {
                    skipped.note(row.item);
                }
            } else {
                skipped.note(row.item);
            }
            // Goes on with the next row, because the mapped case has already stored its value or
            // noted the skip and must not reach the test of taken.
            continue;
        // Both kinds left the loop body above; they are listed so that the switch names each kind.
        case HomeKind::Private:
        case HomeKind::Process:
            break;
        }
        if (taken) {
            ticket.emplace(row.ticketKey, toWideString(text));
        } else {
            skipped.note(row.item);
        }
    }
    for (const auto& [element, attributes] : file.resources) {
        for (const auto& [name, text] : attributes) {
            // A resource that no row looked at gets an empty set here, so all its attributes
            // except the bookkeeping ones are reported, in the form "element/@attribute".
            if (kResourceBookkeeping.count(name) == 0 && used[element].count(name) == 0) {
                skipped.note(toWideString(element + "/@" + name));
            }
        }
    }
}

// A ticket key of a special page: its kind, index (from 1) and the key within the page.
struct PageKey {
    // Index into kPageKinds.
    std::size_t kind = 0;
    long long index = 0;
    std::wstring key;
};

// Splits a key such as "_chapter12_name" into kind 3, index 12 and key "name". Nothing is returned
// when no kind matches, or when the index is missing, zero, above kMaxPageIndex or not followed by
// an underscore; add then treats the key as one of the job.
std::optional<PageKey> pageKey(const std::wstring& key) {
    for (std::size_t k = 0; k < std::size(kPageKinds); ++k) {
        const std::wstring suffix = kPageKinds[k].suffix;
        if (!key.starts_with(suffix)) {
            continue;
        }
        std::size_t at = suffix.size();
        long long index = 0;
        // The bound is tested before each digit. For "99999" the loop stops at 9999, which is
        // already too large, and the check below rejects it.
        while (at < key.size() && key[at] >= L'0' && key[at] <= L'9' && index <= kMaxPageIndex) {
            index = index * 10 + (key[at] - L'0');
            ++at;
        }
        if (at == suffix.size() || at >= key.size() || key[at] != L'_' || index < 1 ||
            index > kMaxPageIndex) {
            return std::nullopt;
        }
        return PageKey{k, index, key.substr(at + 1)};
    }
    return std::nullopt;
}

// Matches only when a digit follows the base name, so "custompapersize3" is passed over while
// "custompapersize_setting" is not.
bool isCustomPaperKey(const std::wstring& key) {
    const std::wstring base = L"custompapersize";
    return key.starts_with(base) && key.size() > base.size() && key[base.size()] >= L'0' &&
           key[base.size()] <= L'9';
}

// The length test must come before key[3] is read.
bool isMediaGroupKey(const std::wstring& key) {
    return key.starts_with(L"_mc") && key.size() > 3 && key[3] >= L'0' && key[3] <= L'9';
}

// A decimal text as the stored integer of a range item with that exponent ("2.5" with 1 gives
// "25"); nothing when it is not a number with at most exponent fraction digits.
std::optional<std::wstring> storedRangeValue(const std::wstring& value, int exponent) {
    const std::string text = toUtf8String(value);
    const std::size_t point = text.find('.');
    // Text without a point, or with more fraction digits than the exponent, gives nothing, and
    // itemValue then keeps the value as it was. The test also guarantees that the subtraction for
    // the padding below cannot go under zero.
    if (point == std::string::npos ||
        text.size() - point - 1 > static_cast<std::size_t>(exponent)) {
        return std::nullopt;
    }
    // Drops the point and fills up with zeros to the exponent: "0.75" with 3 becomes "075", then
    // "0750", and is returned as "750". A second point survives in the digits and fails the
    // integer test.
    std::string digits = text.substr(0, point) + text.substr(point + 1);
    digits.append(static_cast<std::size_t>(exponent) - (text.size() - point - 1), '0');
    if (!isInteger(digits, false)) {
        return std::nullopt;
    }
    long long number = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return quorvane_driver::toWstringFromInt(number);
}

// Outside lists the dialog hands in: the queue's media ids and installed accessories.
struct QueueFacts {
    std::set<std::wstring> mediaNames;
    std::map<std::wstring, std::wstring> devices;
    std::wstring customPaperTable;
};

QueueFacts queueFacts(const std::wstring& customPaperTable, const std::wstring& optionDeviceJson,
                      const std::wstring& mediaNameJson) {
    QueueFacts facts;
    facts.customPaperTable = customPaperTable;
    if (!mediaNameJson.empty()) {
        const auto names = platform::propertyListFromJSON(toUtf8String(mediaNameJson));
        // A list that cannot be read is only logged and leaves mediaNames empty; each non-empty
        // medium in the file is then skipped. Entries that are not strings are passed over.
        if (names && names->array() != nullptr) {
            for (const platform::PropertyList& name : *names->array()) {
                if (name.string() != nullptr) {
                    facts.mediaNames.insert(toWideString(*name.string()));
                }
            }
        } else {
            platform::logMessage(platform::LogLevel::Full,
                                 "import: the media name list is not a JSON array");
        }
    }
    if (!optionDeviceJson.empty()) {
        const auto devices = platform::propertyListFromJSON(toUtf8String(optionDeviceJson));
        // As with the media names, an unreadable list does not stop the import; it just adds no
        // accessories.
        if (devices && devices->dictionary() != nullptr) {
            for (const auto& [name, value] : *devices->dictionary()) {
                if (value.string() != nullptr) {
                    facts.devices.emplace(toWideString(name), toWideString(*value.string()));
                }
            }
        } else {
            platform::logMessage(platform::LogLevel::Full,
                                 "import: the option device list is not a JSON object");
        }
    }
    return facts;
}

// One item value of the file as the database stores it; nothing (and the item skipped) when
// the queue cannot take it.
std::optional<std::wstring> itemValue(const std::wstring& item, const std::wstring& ticketKey,
                                      const std::wstring& ticketValue, const QueueFacts& facts,
                                      SkipList& skipped) {
    // A value the converter has no translation for is kept as the file gives it.
    std::wstring value = KeywordConverter::toPsdValue(ticketKey, ticketValue).value_or(ticketValue);
    // Compared after conversion, because the queue's list is matched against the stored form. An
    // empty value names no medium and passes.
    if (kMediaItems.count(item) != 0 && !value.empty() && facts.mediaNames.count(value) == 0) {
        skipped.note(item);
        return std::nullopt;
    }
    if (const auto exponent = MagnificationMap::getInstance().exponent(item)) {
        if (auto stored = storedRangeValue(value, *exponent)) {
            value = *stored;
        }
    }
    return value;
}

using Record = platform::PropertyList::Dictionary;

// Turns the merged ticket map into the data the container adopts. It holds facts by reference, so
// the QueueFacts must outlive it. Page values are first gathered in pages, since the keys of one
// page arrive singly, and become records only at the end of add.
struct ImportBuilder {
    const QueueFacts& facts;
    JobTicketImportSetting::ImportData data;
    SkipList skipped;
    // Keyed by kind and index, then by item. The ordering of the map puts the pages of a kind in
    // ascending index.
    std::map<std::pair<std::size_t, long long>, std::map<std::wstring, std::wstring>> pages;

    void addPageValue(const PageKey& page, const std::wstring& value) {
        if (kPageLayoutKeys.count(page.key) != 0) {
            return;
        }
        const auto item = KeywordConverter::toPsdItemname(page.key);
        if (!item) {
            skipped.note(page.key);
            return;
        }
        // The scale is undone first, because the keyword conversion after it expects the unscaled
        // value.
        const auto unscaled = quorvane_driver::unscaleSpecialPageValue(page.key, value);
        if (!unscaled) {
            skipped.note(*item);
            return;
        }
        const std::wstring stored =
            KeywordConverter::toPsdValue(page.key, *unscaled).value_or(*unscaled);
        if (kMediaItems.count(*item) != 0 && !stored.empty() &&
            facts.mediaNames.count(stored) == 0) {
            skipped.note(*item);
            return;
        }
        // A page comes into being with its first accepted value, so one whose values were all
        // skipped leaves no record. A second key for the same item does not replace the first.
        pages[{page.kind, page.index}].emplace(*item, stored);
    }

    void addJobValue(const std::wstring& key, const std::wstring& value) {
        // Item lookup and value conversion use the key without its scope, but a skip is reported
        // under the full key as the file has it.
        const std::wstring ticketKey = quorvane_driver::unscopedTicketKey(key);
        const auto item = KeywordConverter::toPsdItemname(ticketKey);
        if (!item) {
            skipped.note(key);
            return;
        }
        if (auto stored = itemValue(*item, ticketKey, value, facts, skipped)) {
            data.items.emplace(*item, std::move(*stored));
        }
    }

    // Sorts each ticket key into layout, page or job value, then adds the queue's own facts and
    // finally writes the pages as JSON records.
    void add(const JTIMap& ticket) {
        for (const auto& [key, value] : ticket) {
            if (kLayoutKeys.count(key) != 0 || isCustomPaperKey(key) || isMediaGroupKey(key)) {
                continue;
            }
            if (const auto page = pageKey(key)) {
                addPageValue(*page, value);
            } else {
                addJobValue(key, value);
            }
        }
        // Custom papers and installed accessories belong to the queue, not to the file.
        data.items[psd::custompapersize_setting::itemname] = facts.customPaperTable;
        for (const auto& [item, value] : facts.devices) {
            data.items[item] = value;
        }
        // Records are appended in index order and the index itself is not stored, so chapters 1
        // and 5 of a file become the first and second chapter record.
        for (const auto& [where, values] : pages) {
            const PageKind& kind = kPageKinds[where.first];
            Record record;
            const auto type = values.find(psd::qv_specialpage_recordtype::itemname);
            record.set("type", toUtf8String(type != values.end() && !type->second.empty()
                                                ? type->second
                                                : std::wstring(kind.recordType)));
            for (const auto& [item, value] : values) {
                record.set(toUtf8String(item), toUtf8String(value));
            }
            const auto json = platform::propertyListToJSON(platform::PropertyList(record));
            if (json) {
                data.pages[kind.typeCode].push_back(toWideString(*json));
            }
        }
    }
};

} // namespace

// The string argument is not used; each call gives a new importer.
std::shared_ptr<JobTicketImporter> JobTicketImporter::createObject(const std::wstring&) {
    return std::make_shared<JobTicketImporter>();
}

// Reads the file under its size and type checks and leaves the rest to importJdfText, so both
// entries share the same rules and result.
bool JobTicketImporter::importJdfSetting(const std::wstring& path,
                                         JobTicketImportSetting* container,
                                         const std::wstring& customPaperTable,
                                         const std::wstring& optionDeviceJson,
                                         const std::wstring& mediaNameJson) {
    return importJdfText(readTicketFile(toUtf8String(path)), container, customPaperTable,
                         optionDeviceJson, mediaNameJson);
}

// Returns true when nothing was skipped. False still means that the container received all that
// could be placed; a file that is refused throws before adoptImport, so the container keeps what
// it had.
bool JobTicketImporter::importJdfText(const std::string& text, JobTicketImportSetting* container,
                                      const std::wstring& customPaperTable,
                                      const std::wstring& optionDeviceJson,
                                      const std::wstring& mediaNameJson) {
    if (container == nullptr) {
        refuse("no container to import into");
    }
    const DocPtr doc = parseTicket(text);
    FileTicket file = readDocument(doc.get());
    JTIMap ticket;
    for (const auto& entry : file.settings) {
        // insert keeps the entry already there, so of two settings with the same key the first in
        // the file counts.
        ticket.insert(entry); // the private extension holds the exact values: it comes first
    }
    // The one list is passed on from walk to homes to builder, which keeps the names in the order
    // met and free of repeats across all three. readStandardHomes afterwards reads only the
    // resources and the amount of file.
    SkipList skipped = std::move(file.skipped);
    readStandardHomes(file, ticket, skipped);

    const QueueFacts facts = queueFacts(customPaperTable, optionDeviceJson, mediaNameJson);
    ImportBuilder builder{facts, {}, std::move(skipped), {}};
    builder.add(ticket);
    builder.data.skipped = std::move(builder.skipped.names);
    // Worked out before the data is moved into the container, after which the list may no longer
    // be read here.
    const bool whole = builder.data.skipped.empty();
    for (const std::wstring& name : builder.data.skipped) {
        platform::logMessage(platform::LogLevel::Full, "import: skipped %s",
                             toUtf8String(name).c_str());
    }
    container->adoptImport(std::move(builder.data));
    return whole;
}

} // namespace job_ticket_generator

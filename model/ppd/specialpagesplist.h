// The special pages of a job as they travel from the print dialog to the filter: the record
// dictionary of every record kind, the special-pages property list and the StoreSpecialPages
// command text, written and read here so that the dialog, capsquery and the filter agree.
#pragma once

#include "model/items/ordereddictionary.h"
#include "model/items/value.h"
#include "platform/foundation/plist.h"
#include "platform/foundation/range.h"
#include "qz/vocabulary.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

// The kinds of special-page records.
enum class SpecialPageKind { Exception, Chapter, Insertion, TabStock, FrontCover, BackCover };

// Key of the record type in a record dictionary, and the keys of the kinds' position data.
inline constexpr const char* kSpecialPageRecordTypeKey = vocabulary::psd_qvSpecialpageRecordtype;
inline constexpr const char* kExceptionPageRangeStartKey =
    vocabulary::psd_pspExceptionPagerangeStart;
inline constexpr const char* kExceptionPageRangeEndKey = vocabulary::psd_pspExceptionPagerangeEnd;
inline constexpr const char* kExceptionPageRangeValueKey =
    vocabulary::psd_pspExceptionPagerangeValue;
inline constexpr const char* kChapterPageRangeStartKey = vocabulary::psd_pspChapterPagerangeStart;
inline constexpr const char* kChapterPageRangeEndKey = vocabulary::psd_pspChapterPagerangeEnd;
inline constexpr const char* kInsertPagePositionValueKey =
    vocabulary::psd_pspInsertPagepositionValue;
inline constexpr const char* kTabStockPrintTabKey = vocabulary::psd_pspTabstockPrinttab;
inline constexpr const char* kInsertInsertSheetsKey = vocabulary::psd_pspInsertInsertsheets;
inline constexpr const char* kInsertPaperSelectionTypeKey =
    vocabulary::psd_pspInsertPaperselectiontype;

// Top-level keys of the special-pages property list.
inline constexpr const char* kSpecialPagesPrivateKey = "private";
inline constexpr const char* kSpecialPagesPublicKey = "public";

// Largest special-pages file, in bytes: capsquery stores none larger and the job's filter
// reads none larger.
inline constexpr std::size_t kMaxSpecialPagesFileSize = 16u * 1024u * 1024u;

// First line of a command file and the command's name after VendorCommandPrefix.
inline constexpr const char* kCupsCommandLine = "#CUPS-COMMAND";
inline constexpr const char* kStoreSpecialPagesSuffix = ".StoreSpecialPages";

// The items of one record (item name to value) in the order they were set.
using SpecialPageItems = OrderedDictionary<ValuePtr>;

// One record dictionary: item names and position keys to texts.
using SpecialPageRecordDictionary = platform::PropertyList::Dictionary;

// The type string of a kind: "exception", "chapter", "insertion", "tabstock", "frontcover",
// "backcover".
const char* specialPageRecordType(SpecialPageKind kind);
// The kind of a type string; nullopt for any other text.
std::optional<SpecialPageKind> specialPageKindForRecordType(std::string_view type);

// The record dictionary of one record: every item with a stored text (items without one are
// left out), the record type, then the kind's position keys, which replace items of the same
// name. pageRange is read for exceptions and chapters only (length 0: open to the last page;
// location NSNotFound: no pages, written as page 0). Never fails.
SpecialPageRecordDictionary specialPageRecordDictionary(SpecialPageKind kind,
                                                        const SpecialPageItems& items,
                                                        platform::NSRange pageRange = {});

// The special-pages property list text of the records in list order: a dictionary with an
// empty "private" dictionary and the records under "public", every dictionary's keys in
// ascending byte order. nullopt for no records (such a list is never written), for a record
// with a value that is not a string, or when the text cannot be written.
std::optional<std::string>
specialPagesPropertyListText(const std::vector<SpecialPageRecordDictionary>& records);

// Whether the text is the standard form of a UUID: 36 characters, hexadecimal groups 8-4-4-4-12
// joined by "-".
[[nodiscard]] bool isStandardUuidText(std::string_view text);

// Whether the text is a uuid that the special-pages file may be named after when it is stored
// and read: one or more hexadecimal digits and hyphens (looser than the form the dialog writes,
// but never a path); false for an empty text.
[[nodiscard]] bool isSpecialPagesUuid(std::string_view uuid);

// The StoreSpecialPages command text: "#CUPS-COMMAND", the command name, the UUID and the
// property list text joined by line feeds, nothing after the property list. nullopt when the
// UUID is not in the standard form or specialPagesPropertyListText gives nothing.
std::optional<std::string>
storeSpecialPagesCommandText(const std::string& uuid,
                             const std::vector<SpecialPageRecordDictionary>& records);

// The two parts of a StoreSpecialPages command text after its name.
struct StoreSpecialPagesCommand {
    std::string uuid;        // the line after the command name
    std::string fileContent; // everything after that line
};

// Splits a command text; nullopt when the first two lines are not "#CUPS-COMMAND" and the
// StoreSpecialPages command name, or the UUID line is missing.
std::optional<StoreSpecialPagesCommand> parseStoreSpecialPagesCommand(std::string_view text);

// What a special-pages property list held.
struct SpecialPagesContent {
    // The records read, in list order; a record is either complete or absent.
    std::vector<SpecialPageRecordDictionary> records;
    // false when reading stopped early: "public" is not an array, or an element is not a
    // dictionary of strings (the records before it are kept).
    bool complete = true;
};

// Reads a special-pages property list; nullopt when the text is not a property list whose root
// is a dictionary. A list without "public" holds no records.
std::optional<SpecialPagesContent> readSpecialPagesPropertyList(std::string_view text);

} // namespace qz

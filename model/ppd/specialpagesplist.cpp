// The special-pages property list and its StoreSpecialPages command text: record dictionaries of
// every kind, the list written with sorted keys so that every writer gives the same bytes, and
// the readers that capsquery and the filter use.
#include "model/ppd/specialpagesplist.h"

#include "platform/foundation/textnumbers.h"
#include "qz/buildconstants.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <utility>

namespace qz {

namespace {

// Builds, writes and reads the special pages of a job, with one table pairing each record kind
// with its type string in both directions. On the writing side, items and a page range become a
// record dictionary, the records become a property list with sorted keys, and the list is placed
// behind the command lines and the UUID. On the reading side, the command text is first split into
// UUID and file content, and the content is then parsed as a property list in a separate call.
// Writer and reader share the command name and the rule that record values are strings. No state
// is kept between calls.
struct KindName {
    SpecialPageKind kind;
    const char* type;
};

// A new kind needs a row here and a larger array size; without a row its records would get an
// empty type string and could not be mapped back.
constexpr std::array<KindName, 6> kKindNames = {{
    {SpecialPageKind::Exception, "exception"},
    {SpecialPageKind::Chapter, "chapter"},
    {SpecialPageKind::Insertion, "insertion"},
    {SpecialPageKind::TabStock, "tabstock"},
    {SpecialPageKind::FrontCover, "frontcover"},
    {SpecialPageKind::BackCover, "backcover"},
}};

// The largest 64-bit value has 20 digits, so the buffer always has room for the text and its NUL.
std::string unsignedText(std::uint64_t number) {
    char text[32];
    std::snprintf(text, sizeof text, "%" PRIu64, number);
    return text;
}

// First and last page of a range as the record dictionary writes them: a range without pages
// is (0, 0); an open range ends at "0".
std::pair<std::uint64_t, std::uint64_t> firstAndLastPage(platform::NSRange range) {
    // This must be tested before the sum below, which would otherwise treat the marker as a page
    // number.
    if (range.location == platform::NSNotFound) {
        return {0, 0};
    }
    // Location 5 with length 3 gives pages 5 to 7. Length 0 is handled apart because the formula
    // would give 4, a page before the start; the result is (5, 0) instead.
    const std::uint64_t last = range.length == 0 ? 0 : range.location + range.length - 1;
    return {range.location, last};
}

// A copy of the dictionary with its keys in ascending byte order.
platform::PropertyList::Dictionary sortedDictionary(const platform::PropertyList::Dictionary& in) {
    std::vector<std::string> keys = in.keys();
    std::sort(keys.begin(), keys.end());
    platform::PropertyList::Dictionary out;
    for (const std::string& key : keys) {
        // The lookup can be dereferenced because every key came from the same dictionary.
        out.set(key, *in.find(key));
    }
    return out;
}

// An empty dictionary passes. The writer and the reader both use this test, so they agree on which
// records are acceptable.
bool allValuesAreStrings(const platform::PropertyList::Dictionary& dictionary) {
    return std::all_of(dictionary.begin(), dictionary.end(),
                       [](const auto& entry) { return entry.second.string() != nullptr; });
}

std::string commandName() {
    return std::string(VendorCommandPrefix) + kStoreSpecialPagesSuffix;
}

// The next line of text from pos (without its line feed); nullopt at the end of the text.
std::optional<std::string_view> nextLine(std::string_view text, std::size_t& pos) {
    if (pos >= text.size()) {
        return std::nullopt;
    }
    const std::size_t end = text.find('\n', pos);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    std::string_view line = text.substr(pos, stop - pos);
    // Steps over the line feed, so a text ending in one does not yield an extra empty line: "a\n"
    // gives "a" and then nullopt. An empty line in the middle is returned as an empty view. The
    // views point into the caller's text.
    pos = end == std::string_view::npos ? text.size() : end + 1;
    return line;
}

} // namespace

const char* specialPageRecordType(SpecialPageKind kind) {
    for (const KindName& entry : kKindNames) {
        if (entry.kind == kind) {
            return entry.type;
        }
    }
    return "";
}

std::optional<SpecialPageKind> specialPageKindForRecordType(std::string_view type) {
    for (const KindName& entry : kKindNames) {
        if (type == entry.type) {
            return entry.kind;
        }
    }
    return std::nullopt;
}

// The order of the steps decides which value wins: items first, then the record type, then the
// position keys, each replacing an earlier entry of the same name.
SpecialPageRecordDictionary specialPageRecordDictionary(SpecialPageKind kind,
                                                        const SpecialPageItems& items,
                                                        platform::NSRange pageRange) {
    SpecialPageRecordDictionary record;
    for (const std::string& name : items.keyEnumerator()) {
        const ValuePtr value = items.objectForKey(name);
        // Both a null value and a value without a text are skipped, so the record holds strings
        // only, as specialPagesPropertyListText requires.
        if (value && value->stringValue()) {
            record.set(name, *value->stringValue());
        }
    }
    record.set(kSpecialPageRecordTypeKey, specialPageRecordType(kind));
    switch (kind) {
    case SpecialPageKind::Exception: {
        const auto [first, last] = firstAndLastPage(pageRange);
        record.set(kExceptionPageRangeStartKey, unsignedText(first));
        record.set(kExceptionPageRangeEndKey, unsignedText(last));
        break;
    }
    case SpecialPageKind::Chapter: {
        const auto [first, last] = firstAndLastPage(pageRange);
        record.set(kChapterPageRangeStartKey, unsignedText(first));
        record.set(kChapterPageRangeEndKey, unsignedText(last));
        break;
    }
    case SpecialPageKind::TabStock:
        // Tab stock gets fixed texts here whatever the items said, and its page range is not used.
        record.set(kTabStockPrintTabKey, "on");
        record.set(kInsertInsertSheetsKey, "1");
        record.set(kInsertPaperSelectionTypeKey, "mediacatalog");
        break;
    case SpecialPageKind::Insertion:
    case SpecialPageKind::FrontCover:
    case SpecialPageKind::BackCover:
        // These kinds add nothing beyond their items and the type. They are listed without a
        // default label so that a compiler can warn when a new kind is not handled.
        break;
    }
    return record;
}

std::optional<std::string>
specialPagesPropertyListText(const std::vector<SpecialPageRecordDictionary>& records) {
    if (records.empty()) {
        return std::nullopt;
    }
    platform::PropertyList::Array publicRecords;
    publicRecords.reserve(records.size());
    for (const SpecialPageRecordDictionary& record : records) {
        // One unsuitable record rejects the whole list, so no list is written with a record
        // silently left out.
        if (!allValuesAreStrings(record)) {
            return std::nullopt;
        }
        publicRecords.emplace_back(sortedDictionary(record));
    }
    platform::PropertyList::Dictionary root;
    // The root does not pass through sortedDictionary, so these two calls must stay in ascending
    // key order, "private" before "public".
    root.set(kSpecialPagesPrivateKey, platform::PropertyList::Dictionary());
    root.set(kSpecialPagesPublicKey, std::move(publicRecords));
    return platform::propertyListToXML(platform::PropertyList(std::move(root)));
}

bool isStandardUuidText(std::string_view text) {
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The hyphens at 8, 13, 18 and 23 leave groups of 8, 4, 4, 4 and 12 digits, which with
        // four hyphens makes 36 characters.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') {
                return false;
            }
        } else if (platform::hexDigitValue(c) < 0) {
            return false;
        }
    }
    return true;
}

// Group lengths are not checked: "ab-12" is accepted, while "../x" fails at its first dot.
bool isSpecialPagesUuid(std::string_view uuid) {
    if (uuid.empty()) {
        return false;
    }
    for (char c : uuid) {
        if (platform::hexDigitValue(c) < 0 && c != '-') {
            return false;
        }
    }
    return true;
}

std::optional<std::string>
storeSpecialPagesCommandText(const std::string& uuid,
                             const std::vector<SpecialPageRecordDictionary>& records) {
    // Besides its form, this ensures that the UUID holds no line feed, so it fills exactly one
    // line of the command.
    if (!isStandardUuidText(uuid)) {
        return std::nullopt;
    }
    const std::optional<std::string> plist = specialPagesPropertyListText(records);
    if (!plist) {
        return std::nullopt;
    }
    return std::string(kCupsCommandLine) + "\n" + commandName() + "\n" + uuid + "\n" + *plist;
}

std::optional<StoreSpecialPagesCommand> parseStoreSpecialPagesCommand(std::string_view text) {
    // The position is shared by the calls to nextLine, so they must run in the order of the lines.
    std::size_t pos = 0;
    const auto first = nextLine(text, pos);
    const auto name = nextLine(text, pos);
    if (!first || *first != kCupsCommandLine || !name || *name != commandName()) {
        return std::nullopt;
    }
    const std::size_t uuidStart = pos;
    const auto uuid = nextLine(text, pos);
    // The UUID line must end in a line feed. A text that stops right after the UUID is refused,
    // while one that ends with the line feed is accepted with empty file content. The form of the
    // UUID is not tested here; isSpecialPagesUuid is the separate test for that.
    if (!uuid || text.find('\n', uuidStart) == std::string_view::npos) {
        return std::nullopt;
    }
    return StoreSpecialPagesCommand{std::string(*uuid), std::string(text.substr(pos))};
}

std::optional<SpecialPagesContent> readSpecialPagesPropertyList(std::string_view text) {
    const std::optional<platform::PropertyList> plist = platform::propertyListFromXML(text);
    if (!plist || plist->dictionary() == nullptr) {
        return std::nullopt;
    }
    SpecialPagesContent content;
    const platform::PropertyList* publicRecords = plist->dictionary()->find(kSpecialPagesPublicKey);
    if (publicRecords == nullptr) {
        // This counts as a complete reading with no records, unlike a "public" entry of the wrong
        // type below.
        return content;
    }
    if (publicRecords->array() == nullptr) {
        content.complete = false;
        return content;
    }
    for (const platform::PropertyList& element : *publicRecords->array()) {
        const platform::PropertyList::Dictionary* record = element.dictionary();
        if (record == nullptr || !allValuesAreStrings(*record)) {
            content.complete = false;
            // Reading stops instead of skipping the element: if the second of three is unsuitable,
            // only the first is returned and complete is false.
            break;
        }
        content.records.push_back(*record);
    }
    return content;
}

} // namespace qz

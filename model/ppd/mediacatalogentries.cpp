// Reading the "QZMedia" entries back from the queue's PPD: every entry checked for its shape and
// the readers' limits before a program shows or uses it.
#include "model/ppd/mediacatalogentries.h"

#include "base/driverlog.h"
#include "model/ppd/dynamicppdreader.h"

namespace qz {

namespace {

using Dictionary = platform::PropertyList::Dictionary;

// Reads a stored media catalog into entries with one slot per key, where slot i belongs to
// kMediaCatalogKeys[i]. readMediaCatalog fetches the list and passes its elements to
// fromPropertyList, which gives a complete entry or none, so a bad element costs only itself.
// Lookups by name go through the same key table, which keeps filling and reading in step. The
// search here returns the table's size for an unknown key.
std::size_t keyIndex(std::string_view key) {
    for (std::size_t i = 0; i < kMediaCatalogKeys.size(); ++i) {
        if (key == kMediaCatalogKeys[i]) {
            return i;
        }
    }
    return kMediaCatalogKeys.size();
}

} // namespace

// An unknown key gives an index past the last slot and ends at the empty string, which is static
// so that the returned reference outlives the call. A reference to a slot is valid only as long as
// the entry.
const std::string& MediaCatalogEntry::value(std::string_view key) const {
    static const std::string empty;
    const std::size_t index = keyIndex(key);
    return index < values_.size() ? values_[index] : empty;
}

std::optional<MediaCatalogEntry>
MediaCatalogEntry::fromPropertyList(const platform::PropertyList& value) {
    const Dictionary* dictionary = value.dictionary();
    if (dictionary == nullptr) {
        writeLog(LogLevel::Full, "%s: a media catalog entry is not a dictionary",
                 "MediaCatalogEntry");
        return std::nullopt;
    }
    MediaCatalogEntry entry;
    for (std::size_t i = 0; i < kMediaCatalogKeys.size(); ++i) {
        const platform::PropertyList* item = dictionary->find(kMediaCatalogKeys[i]);
        // The slot keeps its empty default, so value() cannot tell a missing key from a stored
        // empty text.
        if (item == nullptr) {
            continue;
        }
        const std::string* text = item->string();
        // The limit counts bytes, and a text of exactly kMaxMediaValueLength passes. One bad value
        // refuses the whole entry, not just the key.
        if (text == nullptr || text->size() > kMaxMediaValueLength) {
            writeLog(LogLevel::Full, "%s: media catalog entry with a bad \"%s\" value",
                     "MediaCatalogEntry", kMediaCatalogKeys[i]);
            return std::nullopt;
        }
        entry.values_[i] = *text;
    }
    // Testing after the loop catches a missing and an empty "media-id" alike.
    if (entry.mediaId().empty()) {
        writeLog(LogLevel::Full, "%s: media catalog entry without a media-id", "MediaCatalogEntry");
        return std::nullopt;
    }
    return entry;
}

std::vector<MediaCatalogEntry> readMediaCatalog(const DynamicPPDReader& reader) {
    std::vector<MediaCatalogEntry> catalog;
    const std::optional<platform::PropertyList> stored = reader.arrayForPPDKey(kMediaCatalogPPDKey);
    if (!stored) {
        return catalog;
    }
    const platform::PropertyList::Array* entries = stored->array();
    if (entries == nullptr) {
        writeLog(LogLevel::Full, "%s: the stored media catalog is not an array",
                 "readMediaCatalog");
        return catalog;
    }
    for (const platform::PropertyList& value : *entries) {
        // The limit counts accepted entries, so refused elements do not use it up. A list that
        // ends with the last permitted entry is not logged as cut; any further element is.
        if (catalog.size() == kMaxMediaCatalogEntries) {
            writeLog(LogLevel::Full, "%s: media catalog cut after %zu entries", "readMediaCatalog",
                     kMaxMediaCatalogEntries);
            break;
        }
        if (std::optional<MediaCatalogEntry> entry = MediaCatalogEntry::fromPropertyList(value)) {
            catalog.push_back(std::move(*entry));
        }
    }
    return catalog;
}

} // namespace qz

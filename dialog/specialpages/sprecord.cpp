// The parts every special-page record shares: its items, the range texts, the display settings
// that the special-pages table shows and the row those settings fill.
#include "dialog/specialpages/sprecord.h"

#include "dialog/specialpages/sptext.h"
#include "model/database/capsdb.h"
#include "model/database/metadata.h"
#include "platform/foundation/bundle.h"

#include <cinttypes>
#include <cstdio>

namespace qz {

// Keeps the items of a special-page record in the order they were set and turns them into one row
// of the special-pages table. The row is built from the top down: standardRow walks the kind's
// display settings, editItemWithSetting checks the conditions of each and finds the item's
// default, and localizedValueForItemName chooses the text. A setting that yields no text drops out
// of the row without a trace. The range texts need no record and use 0 as the mark for a missing
// begin or end.
SPRecord::~SPRecord() = default;

// The shared_from_this base is built fresh and not copied, so the copy has no owner yet. Its
// self() works only after the copy has been put into a shared pointer of its own.
SPRecord::SPRecord(const SPRecord& other)
    : platform::Object(other), std::enable_shared_from_this<SPRecord>(),
      compositionDict_(other.compositionDict_), psdOnlyValues_(other.psdOnlyValues_) {}

void SPRecord::setObject(ValuePtr value, const std::string& itemName) {
    compositionDict_.setObject(std::move(value), itemName);
}

void SPRecord::removeObjectForKey(const std::string& itemName) {
    compositionDict_.removeObjectForKey(itemName);
}

ValuePtr SPRecord::objectForKey(const std::string& itemName) const {
    return compositionDict_.objectForKey(itemName);
}

bool SPRecord::isEqual(const SPRecord* other) const {
    if (other == this) {
        return true;
    }
    // The loop below walks only this record's keys. Equal counts are what rule out further items
    // in the other record, so the comparison gives the same answer from both sides. The order of
    // the items and psdOnlyValues take no part in it.
    if (other == nullptr || other->kind() != kind() ||
        other->compositionDict_.count() != compositionDict_.count()) {
        return false;
    }
    for (const std::string& key : compositionDict_.keyEnumerator()) {
        if (!other->compositionDict_.containsKey(key) ||
            !valuesEqual(compositionDict_.objectForKey(key),
                         other->compositionDict_.objectForKey(key))) {
            return false;
        }
    }
    return true;
}

TableRow SPRecord::rowForSPTable() const {
    const std::shared_ptr<Metadata> metadata = Metadata::sharedInstance();
    return rowForSPTable(metadata->capsDB().get(), metadata->bundle().get());
}

const DisplayItemSettings& SPRecord::displayItemSettings() const {
    // The object is static because callers receive a reference, which has to stay valid after the
    // return.
    static const DisplayItemSettings none;
    return none;
}

std::string SPRecord::rangeStringWithRange(platform::NSRange range) {
    const std::uint64_t begin = range.location == platform::NSNotFound ? 0 : range.location;
    // The last page is inclusive: location 3 with length 5 gives 3 + 5 - 1 = 7 and the text "3-7".
    // Length 0 means open, and the end 0 passes that on as "3-".
    const std::uint64_t end = range.length == 0 ? 0 : range.location + range.length - 1;
    return rangeStringWithBegin(begin, end);
}

std::string SPRecord::rangeStringWithBegin(std::uint64_t begin, std::uint64_t end) {
    // This test comes first, so without a begin the text is empty whatever the end is.
    if (begin == 0) {
        return "";
    }
    if (end == 0) {
        return unsignedPageText(begin) + "-";
    }
    if (begin == end) {
        return unsignedPageText(begin);
    }
    return unsignedPageText(begin) + "-" + unsignedPageText(end);
}

bool SPRecord::isDisplaySetting(const DisplayItemSetting& setting) const {
    // A setting without conditions holds for every record. One condition whose item is missing,
    // has no text or has another text is enough to hide the setting.
    for (const auto& [itemName, text] : setting.condition) {
        const ValuePtr value = objectForKey(itemName);
        if (!value || value->stringValue() != text) {
            return false;
        }
    }
    return true;
}

std::optional<std::string>
SPRecord::localizedNameForItemName(const std::optional<std::string>& itemName,
                                   const platform::Bundle* bundle) {
    if (!itemName) {
        return std::nullopt;
    }
    std::string name = localizedText(*itemName, bundle);
    // This looks for the two characters backslash and n, not for a line break. The cut comes
    // before the trimming so that blanks in front of the mark go too: " Staple: \n(Left)" becomes
    // " Staple: ", then "Staple:", and the colon cut leaves "Staple".
    if (const std::size_t escape = name.find("\\n"); escape != std::string::npos) {
        name.erase(escape);
    }
    name = trimmedWhiteSpaceAndNewlines(name);
    if (const std::size_t colon = name.find(':'); colon != std::string::npos) {
        name.erase(colon);
    } else if (const std::size_t wide = name.find("\xEF\xBC\x9A"); wide != std::string::npos) {
        // The colon takes three bytes in UTF-8; erasing from its first byte leaves no broken
        // character behind.
        name.erase(wide);
    }
    return name;
}

std::optional<std::string> SPRecord::localizedValueForItemName(
    const std::string& itemName, const std::optional<std::string>& defautlValue,
    const platform::Bundle* bundle, bool isDisplayDefaultValue) const {
    const ValuePtr value = objectForKey(itemName);
    // A record without the item has nothing to show (not the text "(null)").
    if (!value || !value->stringValue()) {
        return std::nullopt;
    }
    const std::string& stored = *value->stringValue();
    // A stored default is hidden unless the setting asks for it. When no default text is known,
    // nothing counts as the default and the value is shown.
    if (!isDisplayDefaultValue && defautlValue && stored == *defautlValue) {
        return std::nullopt;
    }
    // A localized text carried by the value itself wins over both bundle lookups.
    if (value->localizedValue()) {
        return value->localizedValue();
    }
    // The text for this item and value together is tried first, since one value may read
    // differently for different items. localizedText answers the key when it finds nothing, so an
    // unchanged result means that the plain value is looked up instead.
    const std::string pairKey = itemName + "_" + stored;
    const std::string pairText = localizedText(pairKey, bundle);
    if (pairText != pairKey) {
        return pairText;
    }
    return localizedText(stored, bundle);
}

std::optional<std::string> SPRecord::editItemWithSetting(const DisplayItemSetting& setting,
                                                         const CapsDB* capsDB,
                                                         const platform::Bundle* bundle) const {
    if (!isDisplaySetting(setting)) {
        return std::nullopt;
    }
    // Stays without a value when there is no database, no such item or no default.
    std::optional<std::string> defaultText;
    if (capsDB != nullptr) {
        if (const PSDItemPtr item = capsDB->item(setting.value); item && item->defaultValue()) {
            defaultText = item->defaultValue()->stringValue();
        }
    }
    const std::optional<std::string> valueText =
        localizedValueForItemName(setting.value, defaultText, bundle, setting.display);
    if (!valueText) {
        return std::nullopt;
    }
    if (setting.name) {
        if (const auto name = localizedNameForItemName(setting.name, bundle)) {
            return *name + "=" + *valueText;
        }
    }
    return valueText;
}

TableRow SPRecord::standardRow(TableItemCellPtr pageCell, const CapsDB* capsDB,
                               const platform::Bundle* bundle) const {
    std::string items;
    for (const DisplayItemSetting& setting : displayItemSettings()) {
        if (const auto text = editItemWithSetting(setting, capsDB, bundle)) {
            // The separator goes in front of each text but the first, so skipped settings leave no
            // stray commas.
            items += (items.empty() ? "" : ", ") + *text;
        }
    }
    const std::string typeKey = std::string("psp_type_") + type();
    TableRow row;
    row[kSPColumnPage] = std::move(pageCell);
    // The cell holds both the untranslated key, for example "psp_type_chapter", and its localized
    // text.
    row[kSPColumnType] =
        TableItemCell::cellWithStringValue(typeKey, localizedText(typeKey, bundle));
    row[kSPColumnItems] = TableItemCell::cellWithStringValue(items, items);
    for (const char* column :
         {kSPColumnStaple, kSPColumnStapleAdd, kSPColumnPunch, kSPColumnFold}) {
        row[column] = TableItemCell::cellWithStringValue("-", std::nullopt);
    }
    return row;
}

platform::ComparisonResult inverseOrder(platform::ComparisonResult order) {
    switch (order) {
    case platform::ComparisonResult::OrderedAscending:
        return platform::ComparisonResult::OrderedDescending;
    case platform::ComparisonResult::OrderedDescending:
        return platform::ComparisonResult::OrderedAscending;
    case platform::ComparisonResult::OrderedSame:
        break;
    }
    return platform::ComparisonResult::OrderedSame;
}

std::string unsignedPageText(std::uint64_t number) {
    char text[32];
    // The largest 64-bit number has 20 digits, so 32 characters hold it with its terminator.
    std::snprintf(text, sizeof text, "%" PRIu64, number);
    return text;
}

} // namespace qz

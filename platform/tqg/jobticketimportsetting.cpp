// The export and import container of ticket files and the range items' exponents.
#include "platform/foundation/json.h"
#include "platform/foundation/loghook.h"
#include "platform/foundation/plist.h"
#include "platform/tqg/jobticketimport.h"
#include "platform/tqg/textconversion.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace job_ticket_generator {
namespace {

using quorvane_driver::toUtf8String;
using quorvane_driver::toWideString;

// The two-call pattern: the text's length; the text and its zero when the buffer holds both.
std::size_t copyOut(const std::wstring& text, wchar_t* buffer, std::size_t length) {
    // The comparison is strict because the terminating zero needs a slot of its own: a text of 5
    // characters is copied when length is 6 or more. With a null or too small buffer nothing is
    // written, not even a zero.
    if (buffer != nullptr && length > text.size()) {
        std::copy(text.begin(), text.end(), buffer);
        buffer[text.size()] = L'\0';
    }
    // The size leaves out the zero and is returned whether or not anything was copied, so a caller
    // allocates one more than this for the second call.
    return text.size();
}

// Guards the indexing of pages_, so it has to run before a type code is used as a subscript;
// kSpecialPagesTypeCount itself is already out of range.
bool validTypeCode(int typeCode) {
    return typeCode >= 0 && typeCode < kSpecialPagesTypeCount;
}

} // namespace

JobTicketImportSetting::JobTicketImportSetting() = default;
JobTicketImportSetting::~JobTicketImportSetting() = default;

// The first value set for an item wins; a later call with the same name changes nothing. Items
// stay in the order in which they were first set.
void JobTicketImportSetting::setExportItemSetting(const std::wstring& itemName,
                                                  const std::wstring& value) {
    const bool known = std::any_of(exportItems_.begin(), exportItems_.end(),
                                   [&](const auto& entry) { return entry.first == itemName; });
    if (!known) {
        exportItems_.emplace_back(itemName, value);
    }
}

void JobTicketImportSetting::setExportSpecialPageItemSetting(int typeCode, int index,
                                                             const std::wstring& key,
                                                             const std::wstring& value) {
    // Special pages are numbered from 1 on the export side, while getImportSpecialPagesSetting
    // counts from 0. A rejected page is logged and leaves the container unchanged.
    if (!validTypeCode(typeCode) || index < 1) {
        platform::logMessage(platform::LogLevel::Full,
                             "export: special page %d of type %d is not accepted", index, typeCode);
        return;
    }
    // A page is identified by type code and index together, so calls for the same pair gather
    // their keys in one entry, and new pages are appended in order of first mention.
    auto page = std::find_if(exportPages_.begin(), exportPages_.end(), [&](const ExportPage& p) {
        return p.typeCode == typeCode && p.index == index;
    });
    if (page == exportPages_.end()) {
        exportPages_.push_back({typeCode, index, {}});
        // The push_back may have reallocated the vector and invalidated page, so the iterator is
        // taken again from the new last element.
        page = std::prev(exportPages_.end());
    }
    // Within one page the first value of a key wins, as it does for the plain export items.
    const bool known = std::any_of(page->values.begin(), page->values.end(),
                                   [&](const auto& entry) { return entry.first == key; });
    if (!known) {
        page->values.emplace_back(key, value);
    }
}

bool JobTicketImportSetting::setMediacatalogFromPICAttribute(const std::wstring& json) {
    const auto parsed = platform::propertyListFromJSON(toUtf8String(json));
    // A text that does not parse and a JSON value that is no object both end up as a null entry,
    // so one check covers them.
    const platform::PropertyList::Dictionary* entry = parsed ? parsed->dictionary() : nullptr;
    if (entry == nullptr) {
        platform::logMessage(platform::LogLevel::Full,
                             "export: a media catalog entry is not a JSON object");
        return false;
    }
    // The attributes are collected in a local map and stored after the loop, so a value that is
    // not a text rejects the whole entry and leaves exportMedia_ as it was. An empty object passes
    // and adds an empty entry.
    std::map<std::wstring, std::wstring> attributes;
    for (const auto& [name, value] : *entry) {
        if (value.string() == nullptr) {
            platform::logMessage(platform::LogLevel::Full,
                                 "export: media catalog value %s is not a text", name.c_str());
            return false;
        }
        attributes.emplace(toWideString(name), toWideString(*value.string()));
    }
    exportMedia_.push_back(std::move(attributes));
    return true;
}

// No length is passed, so the buffer must have room for kImportItemBufferLength wide characters. A
// longer value is cut to fit and the answer is still true; importItemSetting returns the full
// text.
bool JobTicketImportSetting::getImportItemSetting(const std::wstring& itemName,
                                                  wchar_t* buffer) const {
    const auto found = items_.find(itemName);
    if (found == items_.end() || buffer == nullptr) {
        return false;
    }
    const std::size_t shown = std::min(found->second.size(), kImportItemBufferLength - 1);
    std::copy_n(found->second.begin(), shown, buffer);
    buffer[shown] = L'\0';
    return true;
}

std::optional<std::wstring>
JobTicketImportSetting::importItemSetting(const std::wstring& itemName) const {
    const auto found = items_.find(itemName);
    if (found == items_.end()) {
        return std::nullopt;
    }
    return found->second;
}

// The count bounds the indexes for getImportSpecialPagesSetting, which run from 0 to the count
// minus 1. An invalid type code counts as having no pages.
int JobTicketImportSetting::getAmountOfSpecialPagesSettings(int typeCode) const {
    return validTypeCode(typeCode) ? static_cast<int>(pages_[typeCode].size()) : 0;
}

std::size_t JobTicketImportSetting::getImportSpecialPagesSetting(int typeCode, int index,
                                                                 wchar_t* buffer,
                                                                 std::size_t length) const {
    // The sign is tested before the cast, because a negative index would turn into a huge unsigned
    // number. The answer 0 also results for a stored text that is empty.
    if (!validTypeCode(typeCode) || index < 0 ||
        static_cast<std::size_t>(index) >= pages_[typeCode].size()) {
        return 0;
    }
    return copyOut(pages_[typeCode][static_cast<std::size_t>(index)], buffer, length);
}

std::size_t JobTicketImportSetting::getErrorPsdItemString(wchar_t* buffer,
                                                          std::size_t length) const {
    platform::PropertyList::Array names;
    for (const std::wstring& name : skipped_) {
        names.emplace_back(toUtf8String(name));
    }
    // The skipped item names go out as a JSON array of texts; if the serialisation gives nothing,
    // the caller still receives a valid empty array.
    const auto json = platform::propertyListToJSON(platform::PropertyList(std::move(names)));
    return copyOut(toWideString(json.value_or("[]")), buffer, length);
}

// Replaces the items, the pages of each type and the skipped names together, so nothing of an
// earlier import remains. The export side is not touched.
void JobTicketImportSetting::adoptImport(ImportData data) {
    items_ = std::move(data.items);
    for (int code = 0; code < kSpecialPagesTypeCount; ++code) {
        pages_[code] = std::move(data.pages[code]);
    }
    skipped_ = std::move(data.skipped);
}

// One map is shared by the whole process; it is created on the first call and stays empty until a
// list is given to the other overload.
MagnificationMap& MagnificationMap::getInstance() {
    static MagnificationMap map;
    return map;
}

MagnificationMap& MagnificationMap::getInstance(const std::wstring& list) {
    MagnificationMap& map = getInstance();
    // A new list replaces the old one instead of adding to it, and code that already holds the
    // reference sees the change.
    map.exponents_.clear();
    const std::string text = toUtf8String(list);
    std::size_t start = 0;
    // With "A:2;B:3" the first pass takes "A:2" and moves start to 4; the second finds no further
    // separator, takes "B:3" up to the end and moves start to 8, which ends the loop.
    while (start < text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string entry = text.substr(start, end - start);
        // Advancing before the entry is checked keeps the loop moving when a bad entry is skipped
        // with continue.
        start = end + 1;
        // Searching from the right lets an item name contain colons itself: "a:b:3" gives the name
        // "a:b" and the exponent 3.
        const std::size_t colon = entry.rfind(':');
        int exponent = 0;
        const char* digits = colon == std::string::npos ? nullptr : entry.data() + colon + 1;
        const auto [stop, error] =
            digits == nullptr ? std::from_chars_result{nullptr, std::errc::invalid_argument}
                              : std::from_chars(digits, entry.data() + entry.size(), exponent);
        // An entry needs a name, a colon and a number from 0 to 9 that reaches to the end of the
        // entry; ":3", "A", "A:", "A:2x" and "A:10" are all refused.
        if (colon == 0 || digits == nullptr || error != std::errc() ||
            stop != entry.data() + entry.size() || exponent < 0 || exponent > 9) {
            // An empty entry, as between two adjacent semicolons, is passed over without a log
            // line.
            if (!entry.empty()) {
                platform::logMessage(platform::LogLevel::Full,
                                     "the range exponent entry \"%s\" is not used", entry.c_str());
            }
            continue;
        }
        // Assignment lets the last entry of a repeated name win, unlike the export settings above,
        // which keep the first.
        map.exponents_[toWideString(entry.substr(0, colon))] = exponent;
    }
    return map;
}

std::optional<int> MagnificationMap::exponent(const std::wstring& itemName) const {
    const auto found = exponents_.find(itemName);
    if (found == exponents_.end()) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace job_ticket_generator

// Choices that the queue's PPD adds to pick-one items: each "QZPickOneExtItems" entry names an
// item and a private PPD key whose stored list of values becomes new choices of that item.
#include "base/driverlog.h"
#include "model/database/capsdb.h"
#include "model/items/pickoneitem.h"
#include "model/ppd/dynamicppdreader.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/plist.h"

#include <cups/ppd.h>
#include <optional>

// The PPD calls are libcups's PPD API, which libcups marks as deprecated; this driver is a PPD
// driver and uses it on purpose.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace qz {

namespace {

constexpr const char* kPickOneExtItemsKeyword = "QZPickOneExtItems";

// One "QZPickOneExtItems" entry.
struct PickOneExtension {
    std::string itemName;
    std::string ppdKey;
    std::optional<std::string> keyPath;
};

std::optional<PickOneExtension> parseExtension(const char* text) {
    auto table = platform::parseStringsText(text);
    if (!table) {
        writeLog(LogLevel::Full, "ERROR: %s entry is not a strings table: %s",
                 kPickOneExtItemsKeyword, text);
        return std::nullopt;
    }
    auto itemName = table->find("itemName");
    auto ppdKey = table->find("ppdKey");
    if (itemName == table->end() || ppdKey == table->end()) {
        writeLog(LogLevel::Full, "ERROR: %s entry without itemName or ppdKey: %s",
                 kPickOneExtItemsKeyword, text);
        return std::nullopt;
    }
    PickOneExtension extension{itemName->second, ppdKey->second, std::nullopt};
    if (auto keyPath = table->find("keyPath"); keyPath != table->end()) {
        extension.keyPath = keyPath->second;
    }
    return extension;
}

// Follows a dot-separated key path through nested dictionaries; nullptr when a step is missing
// or is not a dictionary.
const platform::PropertyList* followKeyPath(const platform::PropertyList& root,
                                            const std::string& keyPath) {
    const platform::PropertyList* current = &root;
    size_t start = 0;
    while (current != nullptr) {
        const auto* dictionary = current->dictionary();
        if (dictionary == nullptr) {
            return nullptr;
        }
        const auto dot = keyPath.find('.', start);
        const std::string key = keyPath.substr(start, dot == std::string::npos ? dot : dot - start);
        current = dictionary->find(key);
        if (dot == std::string::npos) {
            return current;
        }
        start = dot + 1;
    }
    return nullptr;
}

// The texts of the stored list the entry points at; empty when the entry is missing. Values
// that are not texts are left out (and logged): the PPD is outside input.
std::vector<std::string> storedChoiceValues(const DynamicPPDReader& reader,
                                            const PickOneExtension& extension) {
    std::vector<std::string> values;
    std::optional<platform::PropertyList> stored =
        extension.keyPath ? reader.dictionaryForPPDKey(extension.ppdKey)
                          : reader.arrayForPPDKey(extension.ppdKey);
    if (!stored) {
        return values;
    }
    const platform::PropertyList* list = &*stored;
    if (extension.keyPath) {
        list = followKeyPath(*stored, *extension.keyPath);
    }
    if (list == nullptr) {
        return values;
    }
    const auto* array = list->array();
    if (array == nullptr) {
        writeLog(LogLevel::Full, "ERROR: %s %s does not hold a list of choices",
                 kPickOneExtItemsKeyword, extension.ppdKey.c_str());
        return values;
    }
    for (const auto& entry : *array) {
        if (const std::string* text = entry.string()) {
            values.push_back(*text);
        } else {
            writeLog(LogLevel::Full, "ERROR: %s %s holds a choice that is not a text",
                     kPickOneExtItemsKeyword, extension.ppdKey.c_str());
        }
    }
    return values;
}

} // namespace

PSDItemList CapsDB::pickOnesByAppendingElementsFromPPDFile(ppd_file_t* ppd) const {
    PSDItemList extended;
    if (ppd == nullptr) {
        return extended;
    }
    std::vector<std::string> entries;
    for (ppd_attr_t* attr = ppdFindAttr(ppd, kPickOneExtItemsKeyword, nullptr); attr != nullptr;
         attr = ppdFindNextAttr(ppd, kPickOneExtItemsKeyword, nullptr)) {
        if (attr->value != nullptr && attr->value[0] != '\0') {
            entries.emplace_back(attr->value);
        }
    }
    if (entries.empty()) {
        return extended;
    }
    const auto reader = DynamicPPDReader::readerWithPPD(ppd);
    for (const auto& entry : entries) {
        auto extension = parseExtension(entry.c_str());
        if (!extension) {
            continue;
        }
        PSDItemPtr copy = item(extension->itemName);
        if (!copy) {
            continue;
        }
        auto pickOne = std::dynamic_pointer_cast<PickOneItem>(copy);
        if (!pickOne) {
            writeLog(LogLevel::Full, "ERROR: %s names %s, which is not a pick-one item",
                     kPickOneExtItemsKeyword, extension->itemName.c_str());
            continue;
        }
        for (const auto& text : storedChoiceValues(*reader, *extension)) {
            pickOne->addElement(
                std::make_shared<Element>(Value::valueWithString(text), false, ConstraintList()));
        }
        extended.push_back(pickOne);
    }
    return extended;
}

} // namespace qz

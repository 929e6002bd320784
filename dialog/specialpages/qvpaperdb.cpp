// Loading the paper list and the queue's custom sizes, and the printable areas in each unit.
#include "dialog/specialpages/qvpaperdb.h"

#include "base/driverlog.h"
#include "model/database/capsdb.h"
#include "model/database/metadata.h"
#include "model/ppd/custompaperppdstore.h"
#include "platform/foundation/textnumbers.h"
#include "qz/vocabulary.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

namespace qz {

namespace {

using Dictionary = platform::PropertyList::Dictionary;

constexpr const char* kSameAsOriginalSize = vocabulary::psd_printsize_sameasoriginalsize;

bool startsWithCustomPrefix(const std::string& name) {
    // Searching backwards from position 0 can match only at the very start, so a name with the
    // prefix further inside does not count.
    return name.rfind(kCustomPaperNamePrefix, 0) == 0;
}

// Reads the whole file and parses it. Both an unreadable file and content whose root is not a
// dictionary are logged and give nullopt.
std::optional<Dictionary> readPaperList(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        writeLog(LogLevel::Full, "%s: cannot read the paper list \"%s\"", "QVPaperDB",
                 path.c_str());
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::optional<platform::PropertyList> list = platform::propertyListFromData(bytes.str());
    if (!list || list->dictionary() == nullptr) {
        writeLog(LogLevel::Full, "%s: the paper list \"%s\" is not a dictionary", "QVPaperDB",
                 path.c_str());
        return std::nullopt;
    }
    return std::move(*list->dictionary());
}

// The register's texts (the store hands back only tables of ten strings per array).
std::vector<std::string> registerTexts(const Dictionary& table, const char* key) {
    // The result has a fixed number of texts whatever the store returns. Missing or non-string
    // entries stay empty, so callers can index it without a size check.
    std::vector<std::string> texts(kCustomPaperCount);
    const platform::PropertyList* list = table.find(key);
    const platform::PropertyList::Array* array = list ? list->array() : nullptr;
    for (std::size_t i = 0; array != nullptr && i < array->size() && i < texts.size(); ++i) {
        if (const std::string* text = (*array)[i].string()) {
            texts[i] = *text;
        }
    }
    return texts;
}

// Turns the queue's width and length texts into paper entries shaped like those of the list. Names
// count from 1 while the arrays count from 0, so index 0 becomes the prefix followed by 1.
void addCustomPapers(Dictionary& customPapers) {
    const auto store = CustomPaperPPDStore::storeWithPPD(Metadata::sharedInstance()->ppdObject());
    const Dictionary table = store->loadCustomPapers();
    const std::vector<std::string> widths = registerTexts(table, kCustomPaperWidthMmKey);
    const std::vector<std::string> lengths = registerTexts(table, kCustomPaperLengthMmKey);
    for (std::size_t i = 0; i < kCustomPaperCount; ++i) {
        const double width = platform::doubleValue(widths[i]);
        const double length = platform::doubleValue(lengths[i]);
        // The page size equals the paper size and the offsets are 0, so the printable area of a
        // custom paper is the whole sheet. Only a "mm" entry is built.
        Dictionary entry{{"height", length},    {"width", width}, {"page_height", length},
                         {"page_width", width}, {"offsetx", 0.0}, {"offsety", 0.0}};
        customPapers.set(kCustomPaperNamePrefix + std::to_string(i + 1),
                         Dictionary{{"mm", std::move(entry)}});
    }
}

// The number of an entry key; nullopt when it is missing, not a number or not finite.
std::optional<double> number(const Dictionary& entry, const char* key) {
    const platform::PropertyList* value = entry.find(key);
    if (value == nullptr) {
        return std::nullopt;
    }
    // A property list can hold a whole number as an integer, so that form is tried when the value
    // is not a real.
    std::optional<double> n = value->real();
    if (!n) {
        if (const std::optional<std::int64_t> whole = value->integer()) {
            n = static_cast<double>(*whole);
        }
    }
    return n && std::isfinite(*n) ? n : std::nullopt;
}

double unitFactor(const std::string& name, const std::string& unit) {
    // Custom sizes are entered in whole millimetres by addCustomPapers and need no scaling. This
    // test has to come first, or the "mm" factor would shrink them to a tenth.
    if (startsWithCustomPrefix(name)) {
        return 1.0;
    }
    if (unit == "mm") {
        return 0.1;
    }
    if (unit == "inch") {
        return 0.01;
    }
    // The factors bring the list's numbers to the asked unit: 2970 under "mm" becomes 297, and 850
    // under "inch" becomes 8.5. An unknown unit gives 0, which collapses the rectangle to zeros.
    return unit == "point" ? 1.0 : 0.0;
}

} // namespace

std::shared_ptr<QVPaperDB> QVPaperDB::paperDBWithURL(const std::string& path) {
    return std::make_shared<QVPaperDB>(path);
}

// When the list cannot be read, papers_ stays empty and the object still exists; each lookup then
// finds no paper. Custom sizes are added only if the list itself has a dictionary for them.
QVPaperDB::QVPaperDB(const std::string& path) {
    std::optional<Dictionary> papers = readPaperList(path);
    if (!papers) {
        return;
    }
    if (platform::PropertyList* custom = papers->find(kCustomPapersKey)) {
        if (Dictionary* customPapers = custom->dictionary()) {
            addCustomPapers(*customPapers);
        }
    }
    // Moved in last, after the custom papers were written into the local dictionary through the
    // pointer above.
    papers_ = std::move(*papers);
}

const Dictionary* QVPaperDB::dictionaryByName(const std::string& name) const {
    // The whole name is the key: paper names such as "12.6x18.5" hold dots.
    const platform::PropertyList* group =
        papers_.find(startsWithCustomPrefix(name) ? kCustomPapersKey : kStandardPapersKey);
    const Dictionary* papers = group ? group->dictionary() : nullptr;
    const platform::PropertyList* paper = papers ? papers->find(name) : nullptr;
    // The pointer leads into papers_, so it must not be kept longer than this object.
    return paper ? paper->dictionary() : nullptr;
}

// Looks up the paper, then its entry for the unit, then four numbers, and scales them by one
// factor. Each failing step writes its own log line and returns NSZeroRect, so a caller sees only
// the zero rectangle and the log tells the reason.
NSRect QVPaperDB::printableAreaByName(const std::string& name, const std::string& unit) const {
    const Dictionary* paper = dictionaryByName(name);
    if (paper == nullptr) {
        writeLog(LogLevel::Full, "%s: no paper \"%s\" in the paper database", "QVPaperDB",
                 name.c_str());
        return NSZeroRect;
    }
    const platform::PropertyList* unitEntry = paper->find(unit);
    const Dictionary* entry = unitEntry ? unitEntry->dictionary() : nullptr;
    if (entry == nullptr) {
        writeLog(LogLevel::Full, "%s: paper \"%s\" has no \"%s\" entry", "QVPaperDB", name.c_str(),
                 unit.c_str());
        return NSZeroRect;
    }
    const auto x = number(*entry, "offsetx");
    const auto y = number(*entry, "offsety");
    const auto width = number(*entry, "page_width");
    const auto height = number(*entry, "page_height");
    // One missing or non-finite number rejects the whole entry; no partly filled rectangle is
    // returned.
    if (!x || !y || !width || !height) {
        writeLog(LogLevel::Full, "%s: paper \"%s\" has a malformed \"%s\" entry", "QVPaperDB",
                 name.c_str(), unit.c_str());
        return NSZeroRect;
    }
    const double factor = unitFactor(name, unit);
    return NSMakeRect(*x * factor, *y * factor, *width * factor, *height * factor);
}

std::string QVPaperDB::currentPaperName() {
    const auto& capsDB = Metadata::sharedInstance()->capsDB();
    if (!capsDB) {
        return std::string();
    }
    // Gives an empty text when the item, its value or the value's string is missing, so the
    // comparison below needs no further checks.
    const auto text = [&capsDB](const char* itemName) {
        const PSDItemPtr item = capsDB->item(itemName);
        const ValuePtr value = item ? item->value() : nullptr;
        return value && value->stringValue() ? *value->stringValue() : std::string();
    };
    const std::string printSize = text(vocabulary::psd_printsize);
    // "Same as original" is not a paper in the list, so the document's own size takes its place.
    return printSize == kSameAsOriginalSize ? text(vocabulary::psd_documentsize) : printSize;
}

NSRect QVPaperDB::currentPrintableAreaWithUnit(const std::string& unit) const {
    // The name is read afresh on each call, so the area follows a changed print size without any
    // refresh.
    return printableAreaByName(currentPaperName(), unit);
}

} // namespace qz

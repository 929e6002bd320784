// The queue's option map: read from the PPD's stored table, asked item by item for the value the
// job's options give, and asked back for the PPD choice of an item value.
#include "model/ppd/optionmap.h"

#include "base/driverlog.h"
#include "model/ppd/dynamicppdreader.h"

#include <algorithm>
#include <cups/ppd.h>
#include <strings.h>

// The PPD calls are libcups's PPD API, which libcups marks as deprecated; this driver is a PPD
// driver and uses it on purpose.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace qz {

namespace {

// Keeps rows that tie a PPD choice or a job option value to a driver item and its value, and
// answers questions in both directions from them. mapWithPPD builds the rows from the stored list,
// and the queries only read them. itemValuesForJob leads the work for a job: it passes over items
// the job sets under their own name, then tries the job options, then the marked PPD choices. Row
// order counts, because the lookups stop at the first row that fits.
constexpr const char* kOptionMapKey = "QZPsdOptionMap";
constexpr std::size_t kRowCells = 5;

struct SourceName {
    const char* name;
    OptionSource source;
};
constexpr SourceName kSourceNames[] = {
    {"ppd", OptionSource::PPDKeyword},
    {"ipp", OptionSource::JobOption},
};

std::optional<OptionRow> rowFromCells(const platform::PropertyList& stored) {
    const platform::PropertyList::Array* cells = stored.array();
    if (cells == nullptr || cells->size() != kRowCells) {
        return std::nullopt;
    }
    std::vector<std::string> texts;
    for (const platform::PropertyList& cell : *cells) {
        const std::string* text = cell.string();
        // An empty cell refuses the row, so a row meant for every value has to say so with
        // kAnyOptionValue.
        if (text == nullptr || text->empty()) {
            return std::nullopt;
        }
        texts.push_back(*text);
    }
    for (const SourceName& kind : kSourceNames) {
        if (texts[0] == kind.name) {
            // The first cell must be exactly "ppd" or "ipp". The other four fill OptionRow by
            // position, so changing the order of its members would change the meaning of stored
            // rows.
            return OptionRow{kind.source, texts[1], texts[2], texts[3], texts[4]};
        }
    }
    return std::nullopt;
}

// The given text must not be null, since strcasecmp reads it; jobOptionValue tests for that first.
bool sameOptionValue(const std::string& rowValue, const char* given) {
    return rowValue == kAnyOptionValue || strcasecmp(rowValue.c_str(), given) == 0;
}

// The linear search keeps the order of first appearance, which a sorted set would lose.
// markedChoiceValue depends on it to try the keywords in row order.
void appendOnce(std::vector<std::string>& list, const std::string& text) {
    if (std::find(list.begin(), list.end(), text) == list.end()) {
        list.push_back(text);
    }
}

} // namespace

OptionMap::OptionMap(std::vector<OptionRow> rows) : rows_(std::move(rows)) {}

OptionMap OptionMap::mapWithPPD(ppd_file_t* ppdFile) {
    if (ppdFile == nullptr) {
        return OptionMap();
    }
    const std::optional<platform::PropertyList> stored =
        DynamicPPDReader::readerWithPPD(ppdFile)->arrayForPPDKey(kOptionMapKey);
    // A PPD without a readable table gives an empty map and no message, as a null handle does. An
    // empty map finds no value for any item, so callers need no special case.
    if (!stored) {
        return OptionMap();
    }
    const platform::PropertyList::Array* entries = stored->array();
    if (entries == nullptr) {
        writeLog(LogLevel::Full,
                 "OptionMap: %s does not hold a list of rows; no standard option is mapped",
                 kOptionMapKey);
        return OptionMap();
    }
    std::vector<OptionRow> rows;
    for (std::size_t i = 0; i < entries->size(); ++i) {
        if (std::optional<OptionRow> row = rowFromCells((*entries)[i])) {
            rows.push_back(std::move(*row));
        } else {
            // A bad row costs only itself, and the rows after it keep their order. The logged
            // number is the position in the stored list, counted from 0.
            writeLog(LogLevel::Full,
                     "OptionMap: %s row %zu is not five texts of a known kind; skipped",
                     kOptionMapKey, i);
        }
    }
    return OptionMap(std::move(rows));
}

std::vector<std::string> OptionMap::items() const {
    std::vector<std::string> items;
    for (const OptionRow& row : rows_) {
        appendOnce(items, row.item);
    }
    return items;
}

std::vector<std::string> OptionMap::ppdKeywords() const {
    std::vector<std::string> keywords;
    for (const OptionRow& row : rows_) {
        if (row.source == OptionSource::PPDKeyword) {
            appendOnce(keywords, row.option);
        }
    }
    return keywords;
}

// The rows of one keyword should all name the same item: only the first of them is looked at, and
// markedChoiceValue uses the answer to pick the keywords of an item.
std::optional<std::string> OptionMap::itemForPPDKeyword(const std::string& keyword) const {
    for (const OptionRow& row : rows_) {
        if (row.source == OptionSource::PPDKeyword && row.option == keyword) {
            return row.item;
        }
    }
    return std::nullopt;
}

// PPD rows are compared exactly. kAnyOptionValue has no special meaning here, and case is not
// ignored as it is for job option rows.
std::optional<std::string> OptionMap::itemValueForChoice(const std::string& keyword,
                                                         const std::string& choice) const {
    for (const OptionRow& row : rows_) {
        if (row.source == OptionSource::PPDKeyword && row.option == keyword &&
            row.optionValue == choice) {
            return row.itemValue;
        }
    }
    return std::nullopt;
}

// Several choices may share one item value, and the first row wins. Going from a choice to its
// value and back can therefore end at a different choice.
std::optional<std::string> OptionMap::choiceForItemValue(const std::string& keyword,
                                                         const std::string& itemValue) const {
    for (const OptionRow& row : rows_) {
        if (row.source == OptionSource::PPDKeyword && row.option == keyword &&
            row.itemValue == itemValue) {
            return row.optionValue;
        }
    }
    return std::nullopt;
}

// Looks at the rows of all items, not of one. The name is compared without regard to case, in line
// with how cupsGetOption finds options.
bool OptionMap::mapsJobOption(const std::string& name, const std::string& value) const {
    return std::any_of(rows_.begin(), rows_.end(), [&](const OptionRow& row) {
        return row.source == OptionSource::JobOption &&
               strcasecmp(row.option.c_str(), name.c_str()) == 0 &&
               sameOptionValue(row.optionValue, value.c_str());
    });
}

std::optional<std::string> OptionMap::jobOptionValue(const std::string& item,
                                                     const JobOptions& job) const {
    for (const OptionRow& row : rows_) {
        if (row.source != OptionSource::JobOption || row.item != item) {
            continue;
        }
        const char* given = cupsGetOption(row.option.c_str(), job.count, job.options);
        // A value that does not fit moves on to the next row, so an option can have one row per
        // value. A kAnyOptionValue row ends the search for its option and belongs after the
        // specific ones.
        if (given != nullptr && sameOptionValue(row.optionValue, given)) {
            // With kAnyOptionValue as the item value, the job's own text passes through: "Draft"
            // stays "Draft". Otherwise the row's text is returned, whatever the case of the given
            // one.
            return row.itemValue == kAnyOptionValue ? std::string(given) : row.itemValue;
        }
    }
    return std::nullopt;
}

std::optional<std::string> OptionMap::markedChoiceValue(const std::string& item,
                                                        const JobOptions& job) const {
    // Without a marked PPD the job options are the only source of values.
    if (job.markedPpd == nullptr) {
        return std::nullopt;
    }
    for (const std::string& keyword : ppdKeywords()) {
        if (itemForPPDKeyword(keyword) != item) {
            continue;
        }
        // The choices must have been marked in this PPD beforehand, as nothing here marks them.
        // The call returns null when the PPD lacks the keyword or has no choice marked for it, and
        // the next keyword is tried.
        const ppd_choice_t* marked = ppdFindMarkedChoice(job.markedPpd, keyword.c_str());
        if (marked == nullptr) {
            continue;
        }
        if (std::optional<std::string> value = itemValueForChoice(keyword, marked->choice)) {
            return value;
        }
        // A marked choice without a row is not an error: it is logged, and another keyword of the
        // same item may still give the value.
        writeLog(LogLevel::Full, "OptionMap: the choice %s of %s sets no value of %s",
                 marked->choice, keyword.c_str(), item.c_str());
    }
    return std::nullopt;
}

std::optional<std::string> OptionMap::ownItemValue(const std::string& item,
                                                   const JobOptions& job) const {
    // Option names are exact here: "Duplex" is the PPD's option, "duplex" the driver's item,
    // though cupsGetOption would take one for the other.
    for (int i = 0; i < job.count; ++i) {
        const cups_option_t& option = job.options[i];
        if (option.name != nullptr && option.value != nullptr && item == option.name) {
            // An item can share its name with a standard option. If a job option row covers this
            // name and value, the text is the standard option's and is left to be translated by
            // the rows; any other value counts as the driver's own.
            if (mapsJobOption(item, option.value)) {
                return std::nullopt;
            }
            return std::string(option.value);
        }
    }
    return std::nullopt;
}

std::map<std::string, std::string> OptionMap::itemValuesForJob(const JobOptions& job) const {
    std::map<std::string, std::string> values;
    for (const std::string& item : items()) {
        // Such an item is left out rather than copied, so the result holds only values derived
        // through the rows.
        if (ownItemValue(item, job)) {
            continue;
        }
        std::optional<std::string> value = jobOptionValue(item, job);
        // A job option goes before a marked choice. If a job option row gives "long" for an item
        // and the marked PPD choice gives "off", the result is "long".
        if (!value) {
            value = markedChoiceValue(item, job);
        }
        // An item for which neither source has a value is absent from the map, not present with an
        // empty text.
        if (value) {
            values.emplace(item, *value);
        }
    }
    return values;
}

} // namespace qz

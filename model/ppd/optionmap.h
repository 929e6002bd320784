// The queue's option map: how the job's standard options (the PPD's own options as CUPS marks
// them, and the standard IPP options without a PPD option) become the driver's settings items,
// and back from an item value to the PPD choice that agrees with it. The table is stored in the
// queue's PPD under QZPsdOptionMap.
#pragma once

#include "model/ppd/ppdhandle.h"

#include <cups/cups.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qz {

// Where a row's option comes from.
enum class OptionSource {
    PPDKeyword, // a PPD option keyword and one of its choices
    JobOption,  // a job option by its standard name and value
};

// One row of the option map.
struct OptionRow {
    OptionSource source = OptionSource::JobOption;
    std::string option;      // PPD keyword or job option name
    std::string optionValue; // choice or value; kAnyOptionValue matches every value
    std::string item;        // settings item
    std::string itemValue;   // item value; kAnyOptionValue passes the option's value on
};

// The wildcard of the option value and item value columns.
inline constexpr const char* kAnyOptionValue = "*";

// The job's options as the filter holds them: the parsed array and the PPD they were marked in.
struct JobOptions {
    int count = 0;
    cups_option_t* options = nullptr;
    ppd_file_t* markedPpd = nullptr; // ppdMarkDefaults then cupsMarkOptions already applied
};

// The option map of one queue.
class OptionMap {
public:
    OptionMap() = default;
    explicit OptionMap(std::vector<OptionRow> rows);
    // The map stored in the PPD under QZPsdOptionMap; empty when it is absent or unreadable.
    // Rows that are not five texts of a known kind are skipped and logged (the PPD is outside
    // input).
    static OptionMap mapWithPPD(ppd_file_t* ppdFile);

    const std::vector<OptionRow>& rows() const { return rows_; }
    bool empty() const { return rows_.empty(); }

    // The items the map sets, in first-row order.
    std::vector<std::string> items() const;
    // The PPD keywords of the map, in first-row order.
    std::vector<std::string> ppdKeywords() const;
    // The item a PPD keyword sets; nullopt when the map has no row of the keyword.
    std::optional<std::string> itemForPPDKeyword(const std::string& keyword) const;
    // The item value of a PPD choice (the first row of the choice); nullopt when no row has it.
    std::optional<std::string> itemValueForChoice(const std::string& keyword,
                                                  const std::string& choice) const;
    // The PPD choice of an item value (the first row of the value); nullopt when no row has it.
    std::optional<std::string> choiceForItemValue(const std::string& keyword,
                                                  const std::string& itemValue) const;
    // True when some row turns this job option value into an item value.
    bool mapsJobOption(const std::string& name, const std::string& value) const;

    // The value the job gives under the item's exact name (case counts: "Duplex" is the PPD's
    // option, not the item "duplex"); nullopt when it gives none, or when that option is also a
    // standard one whose value the map converts (collate=true).
    std::optional<std::string> ownItemValue(const std::string& item, const JobOptions& job) const;

    // The item values the job's options give through the map, item by item: the first job
    // option row in table order that the options match, else the marked choice of the item's
    // PPD option. Items with an ownItemValue are not answered (their own value wins). Never
    // fails; an unmapped marked choice gives nothing.
    std::map<std::string, std::string> itemValuesForJob(const JobOptions& job) const;

private:
    std::optional<std::string> jobOptionValue(const std::string& item, const JobOptions& job) const;
    std::optional<std::string> markedChoiceValue(const std::string& item,
                                                 const JobOptions& job) const;

    std::vector<OptionRow> rows_;
};

} // namespace qz

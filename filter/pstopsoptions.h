// The options jobenvelope hands to pstops. Each setting is applied once: what the job ticket
// carries the printer applies, so pstops gets the PPD choices that agree with the ticket (its
// PostScript then never contradicts it) and only those standard options that no settings item
// carries; values are quoted the way cupsParseOptions reads them back.
#pragma once

#include "model/ppd/optionmap.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qz {

// One option for pstops: name and value.
using PstopsOption = std::pair<std::string, std::string>;

// The standard options pstops applies itself when no settings item carries the job's value.
inline constexpr const char* kPstopsOwnOptions[] = {
    "page-set", "page-border", "mirror", "number-up", "number-up-layout", "orientation-requested",
};

// pstops' options: for each PPD keyword of the option map that the PPD has, the choice of the
// item's settled value (settled: the database's values; an item missing there, as without a
// database, is read from the job's options through the map); then each of kPstopsOwnOptions the job
// gives, unless the map turns its value into an item or the option names an item of the map. An
// item value without a PPD choice gives no option (logged). Never fails.
std::vector<PstopsOption> pstopsOptions(const OptionMap& map, const JobOptions& job,
                                        const std::map<std::string, std::string>& settled);

// The value as cupsParseOptions reads one value: unchanged when it is a plain word, else in
// double quotes with backslash before each backslash and double quote. Never fails.
std::string quotedOptionValue(const std::string& value);

// The option string: "name=value " for each option, values quoted; "" for none.
std::string pstopsOptionText(const std::vector<PstopsOption>& options);

} // namespace qz

// pstops' options: the PPD choices that agree with the ticket's settings and the standard
// options no settings item carries, written so that cupsParseOptions reads each value whole.
#include "filter/pstopsoptions.h"

#include "base/driverlog.h"

#include <algorithm>
#include <cctype>
#include <cups/ppd.h>

// The PPD calls are libcups's PPD API, which libcups marks as deprecated; this driver is a PPD
// driver and uses it on purpose.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace qz {

namespace {

// Characters that cupsParseOptions takes literally in an unquoted value.
bool isPlainValueCharacter(char c) {
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // hold for bytes above 127.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == '.' ||
           c == ',' || c == ':' || c == '/' || c == '+' || c == '@' || c == '%';
}

// The order sets the precedence: the settled value first, then the value the job's options map to,
// and last what the map itself gives for the item.
std::optional<std::string> itemValue(const OptionMap& map, const std::string& item,
                                     const JobOptions& job,
                                     const std::map<std::string, std::string>& settled,
                                     const std::map<std::string, std::string>& fromOptions) {
    if (const auto found = settled.find(item); found != settled.end()) {
        return found->second;
    }
    if (const auto found = fromOptions.find(item); found != fromOptions.end()) {
        return found->second;
    }
    return map.ownItemValue(item, job);
}

} // namespace

std::vector<PstopsOption> pstopsOptions(const OptionMap& map, const JobOptions& job,
                                        const std::map<std::string, std::string>& settled) {
    std::vector<PstopsOption> options;
    // Computed once for the whole job, as every keyword in the loop looks into the same result.
    const std::map<std::string, std::string> fromOptions = map.itemValuesForJob(job);
    for (const std::string& keyword : map.ppdKeywords()) {
        // Without a marked PPD every keyword is skipped, and only the standard options below can
        // be added.
        if (job.markedPpd == nullptr || ppdFindOption(job.markedPpd, keyword.c_str()) == nullptr) {
            continue;
        }
        const std::optional<std::string> item = map.itemForPPDKeyword(keyword);
        const std::optional<std::string> value =
            item ? itemValue(map, *item, job, settled, fromOptions) : std::nullopt;
        if (!value) {
            continue;
        }
        if (const std::optional<std::string> choice = map.choiceForItemValue(keyword, *value)) {
            options.emplace_back(keyword, *choice);
        } else {
            // item can be dereferenced here, because a value exists only when the keyword has an
            // item.
            writeLog(LogLevel::Full,
                     "pstopsOptions: %s has no choice for %s=%s; the PostScript keeps the "
                     "queue's own choice",
                     keyword.c_str(), item->c_str(), value->c_str());
        }
    }
    const std::vector<std::string> items = map.items();
    for (const char* name : kPstopsOwnOptions) {
        const char* given = cupsGetOption(name, job.count, job.options);
        // Either test is enough to leave the option out: the map turns this particular value into
        // an item, or the option's name is itself an item, whatever its value.
        if (given == nullptr || map.mapsJobOption(name, given) ||
            std::find(items.begin(), items.end(), name) != items.end()) {
            continue;
        }
        options.emplace_back(name, given);
    }
    return options;
}

std::string quotedOptionValue(const std::string& value) {
    // The check for empty is needed since all_of is true for an empty range; an empty value has to
    // come out as a pair of quotes.
    if (!value.empty() && std::all_of(value.begin(), value.end(), isPlainValueCharacter)) {
        return value;
    }
    std::string quoted = "\"";
    for (const char c : value) {
        // For example, say "hi" becomes "say \"hi\"": the space forces the quotes, and each inner
        // quote gets a backslash.
        if (c == '\\' || c == '"') {
            quoted += '\\';
        }
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string pstopsOptionText(const std::vector<PstopsOption>& options) {
    std::string text;
    for (const auto& [name, value] : options) {
        // Only the value is quoted; the name is written as it is. The pairs (a, 2) and (b, x y)
        // give a=2 b="x y" with a space at the end, which separates whatever is appended.
        text += name + "=" + quotedOptionValue(value) + " ";
    }
    return text;
}

} // namespace qz

// The job-options builder of the print dialog: one list of options from the dialog's objects,
// written as an option text that cupsParseOptions reads back unchanged.
#include "platform/printing/joboptions.h"

#include "platform/foundation/loghook.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace platform {

namespace {

// Adds the option, or replaces the value of the option of the same name in place.
void put(std::vector<JobOption>& options, const std::string& name, std::string value) {
    // Checked here once for every source, since the settings keys are free text. A refused option
    // is only logged, so the rest of the job's options still go through.
    if (!isJobOptionName(name)) {
        logMessage(LogLevel::Full, "job options: \"%s\" is not an option name; left out",
                   name.c_str());
        return;
    }
    if (value.find('\0') != std::string::npos) {
        logMessage(LogLevel::Full, "job options: the value of %s holds a NUL byte; left out",
                   name.c_str());
        return;
    }
    // A linear search that keeps each name once. With PageSize marked as A4 in the PPD and a
    // Letter paper in the page format, the entry keeps its early place in the list but ends with
    // the value Letter.
    const auto found = std::find_if(options.begin(), options.end(),
                                    [&](const JobOption& option) { return option.name == name; });
    if (found != options.end()) {
        found->value = std::move(value);
    } else {
        options.push_back({name, std::move(value)});
    }
}

// The IPP orientation-requested value of a page format orientation.
const char* ippOrientation(PMOrientation orientation) {
    // The IPP numbers do not follow the PMOrientation numbers: kPMReversePortrait is 3 and gives
    // "6", kPMReverseLandscape is 4 and gives "5". The default takes portrait and also any value
    // outside the four, because setOrientation stores what it is given.
    switch (orientation) {
    case kPMLandscape:
        return "4";
    case kPMReverseLandscape:
        return "5";
    case kPMReversePortrait:
        return "6";
    default:
        return "3";
    }
}

// A number of points as the custom page size text writes it.
std::string points(double value) {
    char text[32];
    // At most six significant digits, with trailing zeros dropped: 612.0 becomes "612" and
    // 841.8898 becomes "841.89".
    std::snprintf(text, sizeof(text), "%.6g", value);
    return text;
}

} // namespace

bool isJobOptionName(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        // With the cast, bytes from 0x80 up compare as 128 to 255 whether or not plain char is
        // signed, so the upper limit refuses non-ASCII names everywhere.
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte < 0x7f &&
               std::string_view("=\"'\\{}").find(c) == std::string_view::npos;
    });
}

std::vector<JobOption> buildJobOptions(const PMPrintSettings* settings,
                                       const PMPageFormat* pageFormat, ppd_file_t* markedPPD) {
    std::vector<JobOption> options;
    if (markedPPD != nullptr) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        for (ppd_option_t* option = ppdFirstOption(markedPPD); option != nullptr;
             option = ppdNextOption(markedPPD)) {
            // An option with no marked choice adds nothing to the list.
            if (const ppd_choice_t* marked = ppdFindMarkedChoice(markedPPD, option->keyword)) {
                put(options, option->keyword, marked->choice);
            }
        }
#pragma GCC diagnostic pop
    }
    if (settings != nullptr) {
        for (const auto& [key, entry] : settings->entries()) {
            put(options, key, entry.value);
        }
        // Written after the entries so that the typed copy count and collate flag win over entries
        // stored under the same keys.
        put(options, "copies", std::to_string(settings->copies()));
        put(options, "collate", settings->collate() ? "true" : "false");
    }
    if (pageFormat != nullptr) {
        put(options, "orientation-requested", ippOrientation(pageFormat->orientation()));
        if (const auto& paper = pageFormat->paper()) {
            // A 612 by 792 point paper without a keyword gives "Custom.612x792".
            put(options, "PageSize",
                paper->ppdPaperName()
                    ? *paper->ppdPaperName()
                    : "Custom." + points(paper->width()) + "x" + points(paper->height()));
        }
    }
    return options;
}

std::string jobOptionsText(const std::vector<JobOption>& options) {
    std::string text;
    for (const JobOption& option : options) {
        // Each option adds at least its "=", so an empty text means that this is the first one and
        // needs no separator.
        if (!text.empty()) {
            text += ' ';
        }
        // The name goes in unescaped. That holds for lists from buildJobOptions, where put has
        // refused names with special characters; a list made by hand must keep the same rule.
        text += option.name;
        text += '=';
        if (option.value.empty()) {
            text += "''";
            continue;
        }
        for (const char c : option.value) {
            if (std::string_view(" \t\n\r\v\f'\"\\{}").find(c) != std::string_view::npos) {
                text += '\\';
            }
            text += c;
        }
    }
    return text;
}

PMStatus PMPrintSettingsToOptionsWithPrinterAndPageFormat(const PMPrintSettings* settings,
                                                          const PMPrinter* printer,
                                                          const PMPageFormat* pageFormat,
                                                          std::string* options) {
    // The page format is not required: buildJobOptions skips its part for nullptr, and likewise
    // the PPD part when the printer has no dialog PPD.
    if (settings == nullptr || printer == nullptr || options == nullptr) {
        return kPMInvalidParameter;
    }
    *options = jobOptionsText(buildJobOptions(settings, pageFormat, printer->dialogPPD().get()));
    return kPMNoError;
}

} // namespace platform

// The job options a print dialog gives a job: from the print settings, the page format and the
// choices marked in the dialog's PPD, as the list of name/value pairs and as the one option text
// that both printing and the diagnostics dump use. The text reads back through cupsParseOptions
// with every value as it was (blanks, quotes, backslashes, commas, braces, non-ASCII).
#pragma once

#include "platform/printing/pmsettings.h"
#include "platform/printing/printingmanager.h"

#include <cups/ppd.h>
#include <string>
#include <vector>

namespace platform {

// One option of a job.
struct JobOption {
    std::string name;
    std::string value;
};

// The options, each name once, in this order, a later source replacing an earlier value in
// place: the marked choice of every PPD option (in PPD option order), every print-settings
// value, "copies", "collate", "orientation-requested" (3 portrait, 4 landscape, 5 reverse
// landscape, 6 reverse portrait) and "PageSize" from the page format's paper (its PPD keyword,
// else "Custom.<w>x<h>" in points). Keys that cannot be option names (empty, blanks, "=",
// quotes, backslashes, braces, control bytes) and values holding a NUL byte are left out and
// logged. Every argument may be nullptr.
std::vector<JobOption> buildJobOptions(const PMPrintSettings* settings,
                                       const PMPageFormat* pageFormat, ppd_file_t* markedPPD);
// The options as one text, "name=value" separated by blanks, with the characters that
// cupsParseOptions treats specially escaped by a backslash; an empty value is written ''.
std::string jobOptionsText(const std::vector<JobOption>& options);
// Whether the text can be the name of a job option.
[[nodiscard]] bool isJobOptionName(const std::string& name);

// The options text of buildJobOptions over the settings, the page format and the printer's
// dialog PPD; kPMInvalidParameter without settings, printer or output.
PMStatus PMPrintSettingsToOptionsWithPrinterAndPageFormat(const PMPrintSettings* settings,
                                                          const PMPrinter* printer,
                                                          const PMPageFormat* pageFormat,
                                                          std::string* options);

} // namespace platform

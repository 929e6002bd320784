// Fuzz target of a print job's options and job context: the first input line is the options
// argument CUPS hands the filter, every further line an item name the ticket data asks for. The
// context is marked on the reference PPD (opened once) and every lookup answers a value of the
// options or none; the options chosen for pstops read back whole through cupsParseOptions.
// fuzz-deps: qzfilter qzresourcepaths
#include "filter/jobinfo.h"
#include "filter/pstopsoptions.h"
#include "fuzz/jobsupport.h"
#include "platform/tqg/textconversion.h"
#include "qz/resourcepaths.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> lines(const std::string& input) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= input.size() && out.size() < 64) {
        const std::size_t end = input.find('\n', start);
        out.push_back(input.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return out;
}

bool pointsIntoOptions(const qz::JobInfo& info, const char* value) {
    for (int i = 0; i < info.optionCount(); ++i) {
        if (info.options()[i].value == value) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (input.find('\0') != std::string::npos) {
        return 0; // argv texts end at their first NUL
    }
    std::vector<std::string> parts = lines(input);
    const std::string options = parts.empty() ? std::string() : parts.front();
    const auto info = qzfuzz::referenceJob({"fuzzqueue", "17", "user", "title", "1", options});
    (void)info->jobOrientation();
    const std::vector<qz::PstopsOption> chosen =
        qz::pstopsOptions(info->optionMap(), info->jobOptions(), info->settledItems());
    const std::string text = qz::pstopsOptionText(chosen);
    cups_option_t* parsed = nullptr;
    const int count = cupsParseOptions(text.c_str(), 0, &parsed);
    for (const auto& [name, value] : chosen) {
        const char* read = cupsGetOption(name.c_str(), count, parsed);
        if (read == nullptr || value != read) {
            __builtin_trap(); // a value was split, merged or changed on its way to pstops
        }
    }
    cupsFreeOptions(count, parsed);
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const char* value = info->getCupsOption(parts[i]);
        if (value != nullptr && !pointsIntoOptions(*info, value)) {
            __builtin_trap();
        }
        // The wide lookup answers what the narrow one answers for the same name; a line that is
        // not UTF-8 turns into another name on the way (its bad bytes become U+FFFD).
        const std::wstring wideName = quorvane_driver::toWideString(parts[i]);
        const std::wstring wide = info->getCupsOption(wideName);
        const char* narrow = info->getCupsOption(quorvane_driver::toUtf8String(wideName));
        if (narrow == nullptr ? !wide.empty() : wide != quorvane_driver::toWideString(narrow)) {
            __builtin_trap();
        }
    }
    return 0;
}

// Fuzz target of the key-conversion map a queue's PPD keeps under QZPsdPpdConversionMap: the
// input is stored there (as the property list it reads as, else as raw bytes), the conversion
// is read from the PPD, and a job context on that PPD looks its options up through it. Every
// item the map names converts to its keyword and back to an item of that keyword, and a job that
// gives an option for a keyword gives it for the item.
// fuzz-deps: qzfilter qzmodel qzfoundation
#include "filter/jobinfo.h"
#include "fuzz/storedppdsupport.h"
#include "model/ppd/psdkeyconversion.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// A keyword that stands as an option name in the job's options text without quoting.
bool isPlainKeyword(const std::string& keyword) {
    if (keyword.empty() || keyword.size() > 40) {
        return false;
    }
    for (char c : keyword) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    ppd_file_t* ppd = qzfuzz::openPPD(qzfuzz::kSmallPPD,
                                      qzfuzz::propertyListPPDLines("QZPsdPpdConversionMap", input));
    if (ppd == nullptr) {
        __builtin_trap();
    }
    std::string options;
    {
        const qz::PSDKeyConversion conversion(ppd);
        for (const auto& [item, keyword] : conversion.psdToPpdDict()) {
            if (conversion.ppdKeyForPsdKey(item) != keyword) {
                __builtin_trap();
            }
            const auto back = conversion.psdKeyForPpdKey(keyword);
            if (!back || conversion.ppdKeyForPsdKey(*back) != keyword) {
                __builtin_trap(); // the reverse map names an item of another keyword
            }
            if (isPlainKeyword(keyword) && options.size() < 4096) {
                options += keyword + "=v ";
            }
        }
        if (conversion.ppdToPsdDict().size() > conversion.psdToPpdDict().size()) {
            __builtin_trap();
        }
    }
    {
        const char* argv[] = {"fuzzqueue", "5", "user", "title", "1", options.c_str()};
        const auto job = qz::JobInfo::createJobInfoWithPPD(6, argv, ppd);
        if (!job || !job->keyConversion()) {
            __builtin_trap();
        }
        const qz::PSDKeyConversion conversion(ppd);
        for (const auto& [item, keyword] : conversion.psdToPpdDict()) {
            const char* value = job->getCupsOption(item);
            if (isPlainKeyword(keyword) && (value == nullptr || std::string(value) != "v")) {
                __builtin_trap();
            }
        }
    }
    ppdClose(ppd);
    return 0;
}

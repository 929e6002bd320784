// Fuzz target of the driver's ini file reading: any bytes (UTF-8, UTF-16 with either mark, or
// garbage) give one of the three levels, the same one every time, without a crash.
// fuzz-deps: qzbase
#include "base/driverlog.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const int level = static_cast<int>(qz::logLevelFromIniText(bytes));
    if (level < -1 || level > 1 || static_cast<int>(qz::logLevelFromIniText(bytes)) != level) {
        __builtin_trap();
    }
    // Text that decoded keeps its level when a UTF-8 mark is put in front of it.
    if (level != -1 && bytes.rfind("\xFF\xFE", 0) != 0 && bytes.rfind("\xFE\xFF", 0) != 0 &&
        bytes.rfind("\xEF\xBB\xBF", 0) != 0 && size < (1u << 20) - 3 &&
        static_cast<int>(qz::logLevelFromIniText("\xEF\xBB\xBF" + bytes)) != level) {
        __builtin_trap();
    }
    return 0;
}

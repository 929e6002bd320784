// Fuzz target of the special-pages exchange: the input is read as a StoreSpecialPages command
// text and as a special-pages property list; the records read are dictionaries of strings, and
// written again they read back to the same records.
// fuzz-deps: qzmodel qzfoundation
#include "model/ppd/specialpagesplist.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

void readList(std::string_view text) {
    const auto content = qz::readSpecialPagesPropertyList(text);
    if (!content) {
        return;
    }
    for (const auto& record : content->records) {
        for (const auto& [key, value] : record) {
            if (value.string() == nullptr) {
                __builtin_trap();
            }
        }
    }
    const auto written = qz::specialPagesPropertyListText(content->records);
    if (!written) {
        return;
    }
    const auto again = qz::readSpecialPagesPropertyList(*written);
    if (!again || !again->complete || again->records.size() != content->records.size()) {
        __builtin_trap();
    }
    for (std::size_t i = 0; i < again->records.size(); ++i) {
        if (!(again->records[i] == content->records[i])) {
            __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    readList(input);
    if (const auto command = qz::parseStoreSpecialPagesCommand(input)) {
        readList(command->fileContent);
    }
    return 0;
}

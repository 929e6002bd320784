// Fuzz target for the textual conditions: every line of the input is a condition text, parsed
// and evaluated against a small item dictionary without crashing.
#include "model/items/commonitem.h"
#include "model/constraints/conditioncheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\n', start);
        lines.push_back(
            input.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    static qz::PSDItemDict items = [] {
        qz::PSDItemDict dict;
        for (const char* name : {"duplex", "staple", "empty"}) {
            dict.setObject(
                qz::CommonItem::commonItemWithName(
                    name, qz::Value::valueWithString(name[0] == 'e' ? "" : "off"), true, false, 1),
                name);
        }
        return dict;
    }();
    for (const std::string& line : lines) {
        auto parsed = qz::ConditionCheck::QV_parseExpression(line);
        if (parsed && (parsed->name.empty() || parsed->name.find(' ') != std::string::npos ||
                       parsed->value.find(' ') != std::string::npos ||
                       (parsed->op != "==" && parsed->op != "!="))) {
            std::abort();
        }
    }
    (void)qz::ConditionCheck::isSatisfyConditions(lines, items);
    // A whole input as one text through the wrapper's own NUL and newline handling.
    (void)qz::ConditionCheck::QV_parseExpression(input);
    return 0;
}

// Textual conditions: the POSIX extended expression that splits them (compiled once) and their
// evaluation against item values.
#include "model/constraints/conditioncheck.h"

#include "platform/foundation/regex.h"

#include <memory>

namespace qz {
namespace {

const platform::Regex* conditionPattern() {
    // Compiled at the first call and kept until the program ends, so callers may hold the pointer
    // but must not delete it.
    static const std::unique_ptr<platform::Regex> pattern =
        platform::Regex::compile("^[ ]*([^ ]+)[ ]*(==|!=)[ ]*([^ ]*)[ ]*$");
    return pattern.get();
}

} // namespace

std::optional<ConditionCheck::Expression>
ConditionCheck::QV_parseExpression(const std::string& text) {
    const platform::Regex* pattern = conditionPattern();
    if (pattern == nullptr) {
        return std::nullopt;
    }
    std::optional<std::vector<std::string>> groups = pattern->match(text);
    // Group 0 is the whole match, so three captures make four entries. " size == A4 " gives
    // "size", "==" and "A4"; a name or value with a space inside does not match.
    if (!groups || groups->size() < 4) {
        return std::nullopt;
    }
    return Expression{(*groups)[1], (*groups)[2], (*groups)[3]};
}

bool ConditionCheck::isSatisfyConditions(const std::vector<std::string>& conditions,
                                         const ItemLookup& item) {
    for (const std::string& text : conditions) {
        std::optional<Expression> expression = QV_parseExpression(text);
        if (!expression) {
            continue;
        }
        // An empty lookup function would throw when called, so it is treated as a database without
        // items.
        PSDItemPtr found = item ? item(expression->name) : nullptr;
        std::optional<std::string> current;
        if (found && found->value()) {
            current = found->value()->stringValue();
        }
        // A missing value is not the same as an empty one: "name==" holds only for an item whose
        // text is empty, and fails when the item or its value is absent.
        bool same = current && *current == expression->value;
        if (expression->op == "==" ? !same : same) {
            return false;
        }
    }
    return true;
}

bool ConditionCheck::isSatisfyConditions(const std::vector<std::string>& conditions,
                                         const PSDItemDict& items) {
    return isSatisfyConditions(conditions, ItemLookup([&items](const std::string& name) {
                                   return items.objectForKey(name);
                               }));
}

} // namespace qz

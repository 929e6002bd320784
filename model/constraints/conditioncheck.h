// Conditions written as text ("name==value", "name!=value") evaluated against the current
// values of a settings database; the summary tree, table filters and value chains use them.
#pragma once

#include "model/items/psditem.h"

#include <concepts>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qz {

class ConditionCheck {
public:
    // One condition text split into item name, operator ("==" or "!=") and value text.
    struct Expression {
        std::string name;
        std::string op;
        std::string value;
    };

    // Looks an item up by name; answers nullptr when the database has no such item.
    using ItemLookup = std::function<PSDItemPtr(const std::string& name)>;

    // True when every text holds, checked in order and stopping at the first that does not;
    // malformed texts count as holding; "==" on a missing item fails, "!=" holds.
    [[nodiscard]] static bool isSatisfyConditions(const std::vector<std::string>& conditions,
                                                  const ItemLookup& item);
    // The same against a live item dictionary.
    [[nodiscard]] static bool isSatisfyConditions(const std::vector<std::string>& conditions,
                                                  const PSDItemDict& items);
    // The same against a settings database: anything with item(name) -> PSDItemPtr.
    template <typename Database>
    requires requires(const Database& db, const std::string& name) {
        { db.item(name) } -> std::convertible_to<PSDItemPtr>;
    }
    [[nodiscard]] static bool isSatisfyConditions(const std::vector<std::string>& conditions,
                                                  const Database& capsDB) {
        return isSatisfyConditions(conditions,
                                   ItemLookup([&capsDB](const std::string& name) -> PSDItemPtr {
                                       return capsDB.item(name);
                                   }));
    }

    // The parts of one condition text, or nothing when it does not have the form
    // "^[ ]*([^ ]+)[ ]*(==|!=)[ ]*([^ ]*)[ ]*$".
    static std::optional<Expression> QV_parseExpression(const std::string& text);
};

} // namespace qz

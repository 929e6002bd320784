// String items: free text limited in UTF-8 byte length and in the characters it may hold
// ("numeric", "alphanumeric;2d,5f", ...), as the dialog's text fields edit it.
#pragma once

#include "model/items/commonitem.h"
#include "platform/foundation/characterset.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qz {

class StringItem;
using StringItemPtr = std::shared_ptr<StringItem>;

class StringItem : public CommonItem {
public:
    StringItem(std::string name, ValuePtr defaultValue, bool restorable, bool defaultHidden,
               std::int32_t priority, std::int64_t min, std::int64_t max, std::string acceptable,
               bool masked, bool required);
    static StringItemPtr stringItemWithName(std::string name, ValuePtr defaultValue,
                                            bool restorable, bool defaultHidden,
                                            std::int32_t priority, std::int64_t min,
                                            std::int64_t max, std::string acceptable, bool masked,
                                            bool required);

    std::string className() const override { return "QZ52M7K4_CLS_StringItem"; }

    PSDItemPtr copy() const override;
    [[nodiscard]] bool isEqual(const PSDItem* other) const override;
    using PSDItem::isEqual;

    // Keeps a value equal to the default, or one whose text passes the character check and
    // whose byte length lies in [min, max] (compared unsigned); ignores every other value.
    void setValue(const ValuePtr& value) override;
    // The stored text itself.
    std::string localizeValue(const ValuePtr& value, const platform::Bundle* bundle) const override;
    // Whether the text passes the item's character check.
    [[nodiscard]] bool isAcceptableCharTypesInString(const std::string& text) const;

    // Whether every character of text is in the set of the character-type text; an empty text
    // always passes; a type text without a set accepts only the empty text.
    [[nodiscard]] static bool QV_isValidString(const std::string& text,
                                               const std::string& charType);
    // The set of a character-type text "<base>[;<hex>,<hex>...]"; nothing for an unknown base.
    static std::optional<platform::CharacterSet>
    QV_characterSetWithCharType(const std::string& charType);
    // The base sets "nocheck", "numeric", "alphabet", "alphanumeric", "printableascii",
    // "validpjl"; nothing for any other name.
    static std::optional<platform::CharacterSet> QV_characterSetWithType(const std::string& type);

    std::int64_t min() const { return min_; }
    std::int64_t max() const { return max_; }
    const std::string& acceptable() const { return acceptable_; }
    [[nodiscard]] bool masked() const { return masked_; }
    [[nodiscard]] bool required() const { return required_; }

protected:
    StringItem(const StringItem& other) = default;

private:
    std::int64_t min_;
    std::int64_t max_;
    std::string acceptable_;
    bool masked_;
    bool required_;
};

} // namespace qz

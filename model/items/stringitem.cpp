// String items: byte-length and character-type checks of set values, and the character sets
// of the character-type texts.
#include "model/items/stringitem.h"

#include "platform/foundation/textnumbers.h"
#include "platform/foundation/textparts.h"

#include <vector>

namespace qz {
namespace {

// A code point written in hexadecimal with an optional "0x"; nothing unless all of it reads.
std::optional<char32_t> hexCodePoint(const std::string& text) {
    std::string digits = text;
    // The size test leaves a bare "0x" unstripped; its x is then no hex digit and the text gives
    // nothing.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.erase(0, 2);
    }
    // Eight hex digits fit in 32 bits, so the sum below cannot overflow even where unsigned long
    // is that narrow.
    if (digits.empty() || digits.size() > 8) {
        return std::nullopt;
    }
    unsigned long cp = 0;
    for (char c : digits) {
        const int d = platform::hexDigitValue(c);
        if (d < 0) {
            return std::nullopt;
        }
        // For "2d" the value goes from 2 to 2 * 16 + 13 = 45, the hyphen.
        cp = cp * 16 + static_cast<unsigned long>(d);
    }
    // 0x10FFFF is the last Unicode code point.
    if (cp > 0x10FFFF) {
        return std::nullopt;
    }
    return static_cast<char32_t>(cp);
}

} // namespace

StringItem::StringItem(std::string name, ValuePtr defaultValue, bool restorable, bool defaultHidden,
                       std::int32_t priority, std::int64_t min, std::int64_t max,
                       std::string acceptable, bool masked, bool required)
    : CommonItem(std::move(name), std::move(defaultValue), restorable, defaultHidden, priority),
      min_(min), max_(max), acceptable_(std::move(acceptable)), masked_(masked),
      required_(required) {}

StringItemPtr StringItem::stringItemWithName(std::string name, ValuePtr defaultValue,
                                             bool restorable, bool defaultHidden,
                                             std::int32_t priority, std::int64_t min,
                                             std::int64_t max, std::string acceptable, bool masked,
                                             bool required) {
    return std::make_shared<StringItem>(std::move(name), std::move(defaultValue), restorable,
                                        defaultHidden, priority, min, max, std::move(acceptable),
                                        masked, required);
}

PSDItemPtr StringItem::copy() const {
    // Uses new because make_shared cannot call the protected copy constructor.
    return std::shared_ptr<StringItem>(new StringItem(*this));
}

bool StringItem::isEqual(const PSDItem* other) const {
    if (other == this) {
        return true;
    }
    // The cast gives null for a null pointer and for an item of another kind, so the member
    // comparisons run only on a string item.
    auto item = dynamic_cast<const StringItem*>(other);
    return item && compare(*item) && min_ == item->min_ && max_ == item->max_ &&
           acceptable_ == item->acceptable_ && masked_ == item->masked_ &&
           required_ == item->required_;
}

void StringItem::setValue(const ValuePtr& value) {
    if (!value) {
        return;
    }
    // The default is accepted ahead of the checks, so an item can go back to it even when it
    // breaks the item's own length or character rule.
    if (valuesEqual(value, defaultValue())) {
        CommonItem::setValue(value);
        return;
    }
    // A value without text is checked as the empty text. That passes the character check, so the
    // length decides: min 0 lets it in, min 1 keeps it out.
    std::string text = value->stringValue().value_or(std::string());
    std::uint64_t length = text.size();
    // The length counts bytes, so an accented letter that takes two bytes in UTF-8 uses up two of
    // max. The casts make the comparison unsigned: a max of -1 turns into the largest 64-bit
    // number and sets no upper limit.
    if (isAcceptableCharTypesInString(text) && static_cast<std::uint64_t>(min_) <= length &&
        length <= static_cast<std::uint64_t>(max_)) {
        CommonItem::setValue(value);
    }
}

std::string StringItem::localizeValue(const ValuePtr& value, const platform::Bundle*) const {
    return value ? value->stringValue().value_or(std::string()) : std::string();
}

bool StringItem::isAcceptableCharTypesInString(const std::string& text) const {
    return QV_isValidString(text, acceptable_);
}

bool StringItem::QV_isValidString(const std::string& text, const std::string& charType) {
    if (text.empty()) {
        return true;
    }
    std::optional<platform::CharacterSet> set = QV_characterSetWithCharType(charType);
    return set && set->containsAllCharactersOf(text);
}

std::optional<platform::CharacterSet>
StringItem::QV_characterSetWithCharType(const std::string& charType) {
    // Traced for "alphanumeric; 2d,5f;": the space goes, then the outer semicolon, and the split
    // gives "alphanumeric" and "2d,5f". The result is the letters and digits plus hyphen and
    // underscore.
    std::string spec;
    for (char c : charType) {
        if (c != ' ') {
            spec += c;
        }
    }
    std::size_t first = spec.find_first_not_of(';');
    std::size_t last = spec.find_last_not_of(';');
    spec = first == std::string::npos ? std::string() : spec.substr(first, last - first + 1);
    std::vector<std::string> parts = platform::splitAt(spec, ";");
    // The first part is read without a size test, which relies on splitAt returning at least one
    // part even for an empty text.
    std::optional<platform::CharacterSet> set = QV_characterSetWithType(parts[0]);
    // Extra characters are read only when there are exactly two parts. With a third part the base
    // set is returned without additions.
    if (set && parts.size() == 2) {
        for (const std::string& code : platform::splitAt(parts[1], ",")) {
            // A code that does not read is skipped on its own; the other codes of the list still
            // count.
            if (std::optional<char32_t> cp = hexCodePoint(code)) {
                set->addCharacter(*cp);
            }
        }
    }
    return set;
}

std::optional<platform::CharacterSet> StringItem::QV_characterSetWithType(const std::string& type) {
    using platform::CharacterSet;
    if (type == "nocheck") {
        return CharacterSet::all();
    }
    if (type == "numeric") {
        return CharacterSet::withCharacters("0123456789");
    }
    if (type == "alphabet") {
        return CharacterSet::withCharacters("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    }
    if (type == "alphanumeric") {
        return CharacterSet::withCharacters(
            "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    }
    if (type == "printableascii") {
        // From the space to the tilde, so tab and line breaks are refused.
        return CharacterSet::withRange(0x20, 0x7E);
    }
    if (type == "validpjl") {
        // Together with the three additions this takes tab and everything from 0x20 to 0xFF except
        // 0x22, the double quote. Other control characters below 0x20 and code points above 0xFF
        // are refused.
        CharacterSet set = CharacterSet::withRange(0x23, 0xFF);
        set.addCharacter(0x09);
        set.addCharacter(0x20);
        set.addCharacter(0x21);
        return set;
    }
    return std::nullopt;
}

} // namespace qz

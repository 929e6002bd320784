// Builds the ticket key table from the rows generated out of ticketkeys.tsv; the generator has
// already checked their syntax, so reading them cannot fail.
#include "platform/tqg/keytable.h"

#include "platform/tqg/textconversion.h"

#include <algorithm>
#include <sstream>

namespace quorvane_driver::detail {
namespace {

// One generated row as plain texts, which makeRow takes apart. An empty mask means no mask rule
// and an empty home means the value stays private; values and homeValues are lists separated by
// blanks.
struct RawRow {
    const char* item;
    const char* ticketKey;
    const char* values;
    const char* mask;
    const char* home;
    const char* homeValues;
};

constexpr RawRow kRawRows[] = {
#include "platform/tqg/keytable-rows.inc"
};

// Runs of blanks count as one separator, so no empty words arise and an empty text gives an empty
// list.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        out.push_back(word);
    }
    return out;
}

// Splits at the first separator and leaves later ones in the second part. Without a separator the
// whole text is the first part and the second is empty.
std::pair<std::string, std::string> splitAt(const std::string& text, char separator) {
    const auto at = text.find(separator);
    if (at == std::string::npos) {
        return {text, ""};
    }
    return {text.substr(0, at), text.substr(at + 1)};
}

// "Name:Text,Name:Text" ("+" in a text stands for a blank).
std::vector<JdfAttribute> attributes(const std::string& text) {
    std::vector<JdfAttribute> out;
    std::string rest = text;
    while (!rest.empty()) {
        auto [one, more] = splitAt(rest, ',');
        auto [name, value] = splitAt(one, ':');
        // The row has already been split at blanks by words, so a text cannot carry a blank
        // itself. "A:x+y,B:z" becomes A with "x y" and B with "z".
        std::replace(value.begin(), value.end(), '+', ' ');
        out.push_back({name, value});
        rest = more;
    }
    return out;
}

// The comparison depends on order: the same attributes listed in another order count as different.
// Lists of unequal length are unequal.
bool sameAttributes(const std::vector<JdfAttribute>& a, const std::vector<JdfAttribute>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const JdfAttribute& x, const JdfAttribute& y) {
                          return x.name == y.name && x.text == y.text;
                      });
}

// One "value=form" entry; for a process home the form names a resource, else attributes.
HomeValue homeValue(const std::string& pair, bool process) {
    // An entry without "=", or with nothing after it, keeps the default NoForm; "-" stands for
    // NoProcess.
    auto [value, formText] = splitAt(pair, '=');
    HomeValue home;
    home.value = toWideString(value);
    if (formText == "-") {
        home.form = HomeForm::NoProcess;
    } else if (!formText.empty()) {
        home.form = HomeForm::Standard;
        if (process) {
            home.resource = formText;
        } else {
            home.attributes = attributes(formText);
        }
    }
    return home;
}

void markSharedForms(std::vector<HomeValue>& values) {
    for (HomeValue& one : values) {
        // The count includes the value itself, hence the test for more than 1. With forms X, X and
        // Y the first two become shared and the third does not. Resource and attributes are both
        // compared, so one test serves Process and Mapped homes.
        one.shared = one.form == HomeForm::Standard &&
                     std::count_if(values.begin(), values.end(), [&](const HomeValue& other) {
                         return other.form == HomeForm::Standard &&
                                other.resource == one.resource &&
                                sameAttributes(other.attributes, one.attributes);
                     }) > 1;
    }
}

KeyRow makeRow(const RawRow& raw) {
    KeyRow row;
    row.item = toWideString(raw.item);
    row.ticketKey = toWideString(raw.ticketKey);
    for (const std::string& pair : words(raw.values)) {
        auto [itemValue, ticketValue] = splitAt(pair, '=');
        // Both emplace calls keep the first pair. For "a=X b=X" both a and b convert to X, but X
        // converts back to a, so the order of pairs in a row decides the way back.
        row.toTicket.emplace(toWideString(itemValue), toWideString(ticketValue));
        row.toItem.emplace(toWideString(ticketValue), toWideString(itemValue));
    }
    // Without a mask, maskKey stays empty, which is how the masker recognises a row without a
    // rule.
    if (*raw.mask != '\0') {
        auto [key, value] = splitAt(raw.mask, '=');
        row.maskKey = toWideString(key);
        row.maskValue = toWideString(value);
    }
    if (*raw.home != '\0') {
        auto [resource, attribute] = splitAt(raw.home, '@');
        row.homeResource = resource;
        row.homeAttribute = attribute;
        // A std::string is needed so that the comparisons below look at the characters and not at
        // the pointers.
        const std::string homeValues = raw.homeValues;
        if (homeValues == "*int") {
            row.home = HomeKind::Integer;
        } else if (homeValues == "*real") {
            row.home = HomeKind::Real;
        } else if (homeValues == "*nmtoken") {
            row.home = HomeKind::NmToken;
        } else {
            const bool process = row.homeResource == "Process";
            row.home = process ? HomeKind::Process : HomeKind::Mapped;
            for (const std::string& pair : words(homeValues)) {
                row.homeValues.push_back(homeValue(pair, process));
            }
            // Has to follow the loop, since a value can be compared with the others of its row
            // once all of them are present.
            markSharedForms(row.homeValues);
        }
    }
    return row;
}

KeyTable build() {
    KeyTable table;
    for (const RawRow& raw : kRawRows) {
        table.rows.push_back(makeRow(raw));
        // The indexes hold positions rather than pointers, because rows may reallocate while it
        // grows. If an item or ticket key repeats, emplace keeps the first row.
        const std::size_t index = table.rows.size() - 1;
        table.byItem.emplace(table.rows.back().item, index);
        table.byTicketKey.emplace(table.rows.back().ticketKey, index);
    }
    return table;
}

} // namespace

// The language guarantees that the static is initialised once, even when several threads make the
// first call together; the table is constant afterwards.
const KeyTable& keyTable() {
    static const KeyTable table = build();
    return table;
}

} // namespace quorvane_driver::detail

// Line-by-line editing of PPD keyword entries, aware of quoted values that span lines.
#include "tests/rig/testppd.h"

#include "tests/rig/rigsupport.h"

#include <algorithm>
#include <sstream>

namespace qz::rig {

namespace {

// Edits PPD text as a list of entries, each a keyword line together with its continuation lines,
// so that replacing or removing one never leaves half of a quoted value behind. The first line of
// an entry carries the key that lookups compare. editPpdText splits the text, applies the edits in
// order, so a later edit sees the result of earlier ones, then swaps the filter entries and joins
// the lines again. Because filters come last, they override edits made to the same keywords.
struct Line {
    std::string text; // without the line end
    std::string key;  // "" for comments, blank lines, *End and continuation lines
};

// "Keyword Option" of a "*Keyword Option/Translation: value" line, "" for other lines.
std::string keyOf(const std::string& line) {
    if (line.size() < 2 || line[0] != '*' || line[1] == '%' || line.rfind("*End", 0) == 0)
        return {};
    size_t colon = line.find(':');
    if (colon == std::string::npos)
        return {};
    // Drops the asterisk, then the translation: "*PageSize A4/ISO A4: ..." gives "PageSize A4".
    std::string left = line.substr(1, colon - 1);
    size_t slash = left.find('/');
    if (slash != std::string::npos)
        left.erase(slash);
    while (!left.empty() && (left.back() == ' ' || left.back() == '\t'))
        left.pop_back();
    return left;
}

// Brings an edit's key to the form keyOf returns, so that "PageSize A4/ISO A4" finds the entry
// whatever translation the PPD has.
std::string normalisedKey(std::string key) {
    if (!key.empty() && key[0] == '*')
        key.erase(0, 1);
    size_t slash = key.find('/');
    if (slash != std::string::npos)
        key.erase(slash);
    return key;
}

// Splits the PPD into entries: every keyword line owns its continuation lines (an open quoted
// value up to its closing quote, and a following *End).
std::vector<std::vector<Line>> entries(const std::string& ppd) {
    std::vector<std::vector<Line>> result;
    std::istringstream in(ppd);
    std::string text;
    bool openQuote = false;
    bool afterMultiLine = false;
    while (std::getline(in, text)) {
        // Parsing uses a copy without the carriage return, while the stored text keeps it, so
        // untouched lines of a CRLF file come out as they were.
        std::string bare = text;
        if (!bare.empty() && bare.back() == '\r')
            bare.pop_back();
        if (openQuote) {
            result.back().push_back({text, ""});
            // An odd number of quotes closes the value; a line with none or two leaves it open.
            if (std::count(bare.begin(), bare.end(), '"') % 2 == 1) {
                openQuote = false;
                afterMultiLine = true;
            }
            continue;
        }
        // Only an *End directly after a multi-line value joins that entry; elsewhere it becomes an
        // entry of its own with an empty key.
        if (afterMultiLine && bare.rfind("*End", 0) == 0) {
            result.back().push_back({text, ""});
            afterMultiLine = false;
            continue;
        }
        afterMultiLine = false;
        std::string key = keyOf(bare);
        result.push_back({{text, key}});
        if (!key.empty()) {
            std::string value = bare.substr(bare.find(':') + 1);
            // Only quotes after the colon count: a value with a single quote opens a continuation,
            // one with two is complete on its line.
            openQuote = std::count(value.begin(), value.end(), '"') % 2 == 1;
        }
    }
    return result;
}

void checkKey(const std::string& key) {
    // These characters would make the written line split differently when it is read back.
    if (key.empty() || key.find_first_of(":\r\n\"") != std::string::npos)
        throw RigError("not a PPD keyword: " + key);
}

void checkValue(const std::string& value) {
    if (value.find_first_of("\r\n") == std::string::npos)
        return;
    // Exactly two quotes, at both ends, make the lines read back as one entry.
    bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"' &&
                  std::count(value.begin(), value.end(), '"') == 2;
    if (!quoted)
        throw RigError("a PPD value over several lines must be one quoted string");
}

} // namespace

std::string ppdQuoted(const std::string& text) {
    if (text.find('"') != std::string::npos)
        throw RigError("a PPD string cannot hold a double quote: " + text);
    return "\"" + text + "\"";
}

std::string editPpdText(const std::string& ppd, const TestPpdSpec& spec) {
    std::vector<std::vector<Line>> parts = entries(ppd);

    for (const auto& edit : spec.edits) {
        checkKey(edit.key);
        if (edit.value)
            checkValue(*edit.value);
        std::string key = normalisedKey(edit.key);
        bool placed = false;
        for (auto it = parts.begin(); it != parts.end();) {
            if (it->front().key != key) {
                ++it;
                continue;
            }
            // The first match is replaced where it stands, including its continuation lines;
            // further matches are erased, as are all of them when the edit has no value. Only the
            // erase branch takes its next iterator from the vector.
            if (edit.value && !placed) {
                *it = {{"*" + edit.key + ": " + *edit.value, key}};
                placed = true;
                ++it;
            } else {
                it = parts.erase(it);
            }
        }
        if (edit.value && !placed)
            parts.push_back({{"*" + edit.key + ": " + *edit.value, key}});
    }

    // Setting either list replaces both kinds: with only cupsFilters given, existing cupsFilter2
    // entries go too. A list that is set but empty just removes.
    if (spec.cupsFilters || spec.cupsFilter2s) {
        std::vector<std::vector<Line>> filters;
        for (const auto& text : spec.cupsFilters.value_or(std::vector<std::string>{}))
            filters.push_back({{"*cupsFilter: " + ppdQuoted(text), "cupsFilter"}});
        for (const auto& text : spec.cupsFilter2s.value_or(std::vector<std::string>{}))
            filters.push_back({{"*cupsFilter2: " + ppdQuoted(text), "cupsFilter2"}});
        auto isFilter = [](const std::vector<Line>& part) {
            return part.front().key == "cupsFilter" || part.front().key == "cupsFilter2";
        };
        auto first = std::find_if(parts.begin(), parts.end(), isFilter);
        // Nothing before the first filter is erased, so its index stays valid: A, filter, B,
        // filter gives 1, and the new ones land between A and B. Without filters they go to the
        // end.
        size_t at = first == parts.end() ? parts.size() : first - parts.begin();
        parts.erase(std::remove_if(parts.begin(), parts.end(), isFilter), parts.end());
        parts.insert(parts.begin() + static_cast<long>(std::min(at, parts.size())), filters.begin(),
                     filters.end());
    }

    std::string out;
    for (const auto& part : parts)
        for (const auto& line : part)
            out += line.text + "\n";
    return out;
}

void writeTestPpd(const std::string& sourcePath, const std::string& destPath,
                  const TestPpdSpec& spec) {
    // Reading and editing finish before the destination is opened, so a rejected edit leaves an
    // existing file there untouched.
    writeFile(destPath, editPpdText(readFile(sourcePath), spec), 0644);
}

} // namespace qz::rig

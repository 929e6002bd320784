// POSIX extended regular expressions of the C library, owned by one object (compiled once,
// freed with it); the textual conditions of the settings model are matched through it.
#pragma once

#include <memory>
#include <optional>
#include <regex.h>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A compiled POSIX extended expression; newlines end a line (REG_NEWLINE).
class Regex {
public:
    // The compiled expression, or nullptr when the pattern does not compile.
    static std::unique_ptr<Regex> compile(const std::string& pattern, int extraFlags = 0);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // The whole match followed by the text of each group (empty for a group that took no part),
    // or nothing when the text does not match or holds a NUL character.
    std::optional<std::vector<std::string>> match(std::string_view text) const;
    // Number of parenthesised groups of the expression.
    std::size_t groupCount() const { return compiled_.re_nsub; }

private:
    Regex() = default;
    regex_t compiled_{};
    bool compiledOk_ = false;
};

} // namespace platform

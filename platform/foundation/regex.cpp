// The regcomp/regexec wrapper: compile once, match many times, free in the destructor.
#include "platform/foundation/regex.h"

namespace platform {

// Compiles a POSIX pattern once and hands the caller sole ownership, so that many match calls can
// use the compiled form until the destructor frees it. compiledOk_ is set only after regcomp
// succeeds, which keeps the destructor from freeing an expression that was never built.
std::unique_ptr<Regex> Regex::compile(const std::string& pattern, int extraFlags) {
    std::unique_ptr<Regex> regex(new Regex());
    if (regcomp(&regex->compiled_, pattern.c_str(), REG_EXTENDED | REG_NEWLINE | extraFlags) != 0) {
        return nullptr; // regcomp leaves nothing to free when it fails
    }
    regex->compiledOk_ = true;
    return regex;
}

Regex::~Regex() {
    if (compiledOk_) {
        regfree(&compiled_);
    }
}

std::optional<std::vector<std::string>> Regex::match(std::string_view text) const {
    // regexec reads a C string and would stop at the first NUL, judging only the text before it.
    if (text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    std::string subject(text);
    std::vector<regmatch_t> groups(compiled_.re_nsub + 1);
    if (regexec(&compiled_, subject.c_str(), groups.size(), groups.data(), 0) != 0) {
        return std::nullopt;
    }
    std::vector<std::string> parts;
    parts.reserve(groups.size());
    for (const regmatch_t& group : groups) {
        // An unused group has offsets of -1; its empty string keeps later groups at their own
        // index.
        if (group.rm_so < 0 || group.rm_eo < group.rm_so) {
            parts.emplace_back();
        } else {
            parts.push_back(subject.substr(static_cast<std::size_t>(group.rm_so),
                                           static_cast<std::size_t>(group.rm_eo - group.rm_so)));
        }
    }
    return parts;
}

} // namespace platform

// How the scheduler applies capsquery's "PPD: keyword=value" status lines to a queue's PPD, for
// the tests and fuzz targets that store values the way capsquery does: header-only, so that
// users need not link the rig library.
#pragma once

#include <optional>
#include <sstream>
#include <string>
#include <utility>

namespace qz::rig {

// The keyword and value of one "PPD: keyword=value" status line; nullopt for any other line
// (also one without "=").
inline std::optional<std::pair<std::string, std::string>>
ppdStatusKeyword(const std::string& line) {
    if (line.rfind("PPD: ", 0) != 0) {
        return std::nullopt;
    }
    const std::size_t equals = line.find('=', 5);
    if (equals == std::string::npos) {
        return std::nullopt;
    }
    return std::make_pair(line.substr(5, equals - 5), line.substr(equals + 1));
}

// The PPD lines ("*keyword: value", each ended by "\n") the scheduler writes for the
// "PPD: keyword=value" lines of a status text, in order; other lines give nothing.
inline std::string schedulerPPDLines(const std::string& status) {
    std::istringstream in(status);
    std::string lines;
    for (std::string line; std::getline(in, line);) {
        if (const auto keyword = ppdStatusKeyword(line)) {
            lines += "*" + keyword->first + ": " + keyword->second + "\n";
        }
    }
    return lines;
}

} // namespace qz::rig

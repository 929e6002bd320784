// Helpers of the capsquery tests: decoding the "PPD: " status lines the filter prints back into
// property lists, applying them to a PPD text the way the scheduler does, and small files.
#pragma once

#include "model/ppd/dynamicppdreader.h"
#include "platform/foundation/plist.h"
#include "tests/rig/filetext.h"
#include "tests/rig/tempfolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace qztest {

// The "PPD: name=value" lines of a status text as (name, value) pairs, in order.
inline std::vector<std::pair<std::string, std::string>> ppdLines(const std::string& status) {
    std::vector<std::pair<std::string, std::string>> lines;
    std::istringstream in(status);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("PPD: ", 0) != 0) {
            continue;
        }
        const std::string rest = line.substr(5);
        const std::size_t equals = rest.find('=');
        lines.emplace_back(rest.substr(0, equals),
                           equals == std::string::npos ? "" : rest.substr(equals + 1));
    }
    return lines;
}

// The "ERROR: " lines of a status text, in order, without their line ends.
inline std::vector<std::string> errorLines(const std::string& status) {
    std::vector<std::string> lines;
    std::istringstream in(status);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("ERROR: ", 0) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

// The "PPD: Default..." lines, in order, as "Option=Choice".
inline std::vector<std::string> defaultLines(const std::string& status) {
    std::vector<std::string> out;
    for (const auto& [name, value] : ppdLines(status)) {
        if (name.rfind("Default", 0) == 0) {
            out.push_back(name.substr(7) + "=" + value);
        }
    }
    return out;
}

// How many times a status text stores the key (count of its "K.num" lines).
inline int storeCount(const std::string& status, const std::string& key) {
    int count = 0;
    for (const auto& line : ppdLines(status)) {
        count += line.first == key + ".num" ? 1 : 0;
    }
    return count;
}

// The property list the last store of key in the status text carries; nullopt when none.
inline std::optional<platform::PropertyList> storedValue(const std::string& status,
                                                         const std::string& key) {
    std::optional<std::string> joined;
    std::string current;
    for (const auto& [name, value] : ppdLines(status)) {
        if (name.rfind(key + ".", 0) != 0 || name == key + ".num") {
            continue;
        }
        if (name == key + ".0") {
            current.clear();
        }
        if (value.empty()) {
            joined = current;
        }
        current += value;
    }
    if (!joined) {
        return std::nullopt;
    }
    const auto data =
        qz::DynamicPPDReader::decompressByteData(qz::DynamicPPDReader::decodeBase64String(*joined));
    if (!data) {
        return std::nullopt;
    }
    return platform::propertyListFromXML(std::string(data->begin(), data->end()));
}

// The PPD text after the scheduler applied the status lines: a "DefaultX" line replaces the
// "*DefaultX:" line, any other keyword replaces its old line or is appended.
inline std::string appliedPpd(const std::string& ppd, const std::string& status) {
    std::map<std::string, std::string> keywords;
    std::vector<std::string> order;
    for (const auto& [name, value] : ppdLines(status)) {
        if (!keywords.count(name)) {
            order.push_back(name);
        }
        keywords[name] = value;
    }
    std::ostringstream out;
    std::istringstream in(ppd);
    std::string line;
    while (std::getline(in, line)) {
        bool replaced = false;
        for (const auto& [name, value] : keywords) {
            if (line.rfind("*" + name + ":", 0) == 0) {
                replaced = true;
            }
        }
        if (!replaced) {
            out << line << "\n";
        }
    }
    for (const std::string& name : order) {
        out << "*" << name << ": " << keywords[name] << "\n";
    }
    return out.str();
}

using qz::rig::fileText;

// Writes a file (replacing it).
inline void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A fresh folder under /tmp, removed with its content at the end of the scope.
class ScratchFolder {
public:
    const std::string& path() const { return folder_.path(); }
    std::string file(const std::string& name) const { return folder_.file(name); }

private:
    qz::rig::TempFolder folder_{"qzdevquery"};
};

} // namespace qztest

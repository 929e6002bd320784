// Reading a whole file for a test's comparison: the bytes as they are, or "" when the file is
// missing or unreadable, so that a check on the text fails with what was there. Header-only, so
// tests that do not link the rig can use it too.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace qz::rig {

// The whole content of the file at path; "" when it cannot be read.
inline std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace qz::rig

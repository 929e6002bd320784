// Reading the test fixtures: the bytes of a file under the fixtures folder, for tests that take
// their input texts from there. Header-only, so tests that do not link the rig can use it.
#pragma once

#include "tests/rig/filetext.h"

#include <string>

namespace qz::rig {

// The whole content of the fixture at name (relative to the fixtures folder); "" when it cannot
// be read.
inline std::string fixtureText(const std::string& name) {
    return fileText(std::string(QZ_FIXTURES_DIR) + "/" + name);
}

} // namespace qz::rig

// Test helper: validates XML text against the CIP4 JDF schema kept with the test fixtures.
#pragma once

#include "tests/rig/schemacheck.h"

#include <string>

namespace qztest {

// Empty when text validates, else the first complaints of the validator.
inline std::string schemaErrors(const std::string& text) {
    static xmlSchemaPtr schema = qz::rig::loadSchema(QZ_FIXTURES_DIR "/jdf-schema/JDF.xsd");
    return qz::rig::schemaErrors(schema, text);
}

} // namespace qztest

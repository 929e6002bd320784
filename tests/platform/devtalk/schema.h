// Test helper: validates XML text against the CIP4 JDF schema kept with the test fixtures.
#pragma once

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <string>

namespace qztest {

// Empty when text validates, else the first complaints of the validator.
inline std::string schemaErrors(const std::string& text) {
    static xmlSchemaPtr schema = [] {
        xmlSchemaParserCtxtPtr parser =
            xmlSchemaNewParserCtxt(QZ_FIXTURES_DIR "/jdf-schema/JDF.xsd");
        xmlSchemaPtr parsed = xmlSchemaParse(parser);
        xmlSchemaFreeParserCtxt(parser);
        return parsed;
    }();
    if (schema == nullptr) {
        return "the schema did not load";
    }
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                  XML_PARSE_NONET);
    if (doc == nullptr) {
        return "not well-formed";
    }
    std::string errors;
    xmlSchemaValidCtxtPtr validator = xmlSchemaNewValidCtxt(schema);
    xmlSchemaSetValidStructuredErrors(
        validator,
        [](void* out, xmlErrorPtr error) {
            if (error != nullptr && error->message != nullptr) {
                *static_cast<std::string*>(out) += error->message;
            }
        },
        &errors);
    const int status = xmlSchemaValidateDoc(validator, doc);
    xmlSchemaFreeValidCtxt(validator);
    xmlFreeDoc(doc);
    if (status != 0 && errors.empty()) {
        errors = "invalid (status " + std::to_string(status) + ")";
    }
    return errors;
}

} // namespace qztest

// Schema validation of XML texts for the tests and the demo: loads an XSD with libxml2 and
// answers the validator's complaints about a text ("" when it validates). Network access stays
// off while parsing the text.
#pragma once

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <string>

namespace qz::rig {

// The schema at path, parsed; nullptr when it does not load. The caller frees it with
// xmlSchemaFree.
inline xmlSchemaPtr loadSchema(const std::string& path) {
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(path.c_str());
    xmlSchemaPtr schema = xmlSchemaParse(parser);
    xmlSchemaFreeParserCtxt(parser);
    return schema;
}

// Complaints of the validator about text against a loaded schema: "" when it validates,
// "the schema did not load" for a null schema, "not well-formed", else the messages.
inline std::string schemaErrors(xmlSchemaPtr schema, const std::string& text) {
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

// The same against the schema file at schemaPath, loaded for this one check and freed.
inline std::string schemaErrors(const std::string& schemaPath, const std::string& text) {
    xmlSchemaPtr schema = loadSchema(schemaPath);
    std::string errors = schemaErrors(schema, text);
    if (schema != nullptr) {
        xmlSchemaFree(schema);
    }
    return errors;
}

} // namespace qz::rig

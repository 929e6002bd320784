// Fuzz target of the PSD definition loader: the input is a model id and up to three definition
// documents separated by NUL bytes (base, a normally merged file, an inner file); they are read,
// merged and turned into settings items as the settings database does with a folder.
#include "model/database/capsdb.h"
#include "model/psd/psdparser.h"
#include "model/psd/psdxmlmerge.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    while (parts.size() < 4) {
        auto end = input.find('\0');
        parts.push_back(input.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        input.remove_prefix(end + 1);
    }
    if (parts.size() < 2) {
        return 0;
    }
    const std::string modelName(parts[0]);
    qz::XmlDocPtr base = qz::readPSDMemory(parts[1], "base.psd");
    if (!base) {
        return 0;
    }
    for (size_t i = 2; i < parts.size(); ++i) {
        if (qz::XmlDocPtr doc = qz::readPSDMemory(parts[i], "incoming.psd")) {
            qz::PSDXMLMerge::QV_mergePSDXml(base.get(), doc.get(), i == 3, modelName);
        }
    }
    // The database's own steps on what the reader makes of the merged document.
    qz::CapsDB db;
    for (const auto& item : qz::PSDParser::parser()->QV_parseNode(base.get(), nullptr)) {
        db.addItem(item);
    }
    db.validate();
    for (const auto& item : db.itemList()) {
        db.setValue(item->defaultValue(), item->name());
    }
    db.restoreDefaults();
    return 0;
}

// The definition reader: turns the merged PSD definition document of a folder into the list of
// settings items that the settings database loads, with the queue's PPD defaults taking the
// place of the definitions' defaults for items the PPD has an option for.
// Private to the model: only the model, its tests and its fuzz target include this header.
#pragma once

#include "model/items/psditem.h"
#include "model/psd/psdxml.h"

#include <cups/ppd.h>
#include <libxml/tree.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Bundle;
}

namespace qz {

class PSDKeyConversion;

// Settings items in definition order.
using PSDItemList = std::vector<PSDItemPtr>;

// The PPD's default choices of the options mapped to item names, read once.
class PPDDefaultValue : public platform::Object {
public:
    // The defaults of the PPD (which may be null: no defaults).
    explicit PPDDefaultValue(ppd_file_t* ppd);
    ~PPDDefaultValue() override;

    std::string className() const override { return "QZ52M7K4_CLS_PPDDefaultValue"; }

    ppd_file_t* ppd() const { return ppd_; }
    const std::shared_ptr<PSDKeyConversion>& psdPpdConversion() const { return psdPpdConversion_; }
    // Item name to the PPD's default choice text.
    const std::map<std::string, std::string>& defaultValues() const { return defaultValues_; }

    // For each private ("QZ") option the conversion maps to an item name, the option's default
    // choice under that name (a later option of the same name wins); empty without a PPD.
    static std::map<std::string, std::string>
    QV_defaultValuesInPPD(ppd_file_t* ppd, const PSDKeyConversion* psdPpdConversion);

private:
    ppd_file_t* ppd_;
    std::shared_ptr<PSDKeyConversion> psdPpdConversion_;
    std::map<std::string, std::string> defaultValues_;
};

// Reads the "item" elements of one model element.
class ItemElement : public platform::Object {
public:
    // Keeps the PPD (may be null) and reads its defaults.
    explicit ItemElement(ppd_file_t* ppd);

    std::string className() const override { return "QZ52M7K4_CLS_ItemElement"; }

    // The item of an "item" element ("none" when it has no type); nullptr for an unknown type.
    PSDItemPtr parseXmlNode(const xmlNode* xmlNode) const;

    ppd_file_t* ppd() const { return ppd_; }
    void setPpd(ppd_file_t* ppd) { ppd_ = ppd; }
    const std::shared_ptr<PPDDefaultValue>& ppdDefaultValue() const { return ppdDefaultValue_; }
    void setPpdDefaultValue(std::shared_ptr<PPDDefaultValue> value) {
        ppdDefaultValue_ = std::move(value);
    }

private:
    ppd_file_t* ppd_;
    std::shared_ptr<PPDDefaultValue> ppdDefaultValue_;
};

// Reads the items of a "model" element, in order; elements that yield no item are skipped.
class ModelElement {
public:
    ModelElement() = delete;
    static PSDItemList parseXmlNode(const xmlNode* xmlNode, ppd_file_t* ppd);
};

// Reads the items of every "model" child of a "psd" element, in order.
class PSDElement {
public:
    PSDElement() = delete;
    static PSDItemList parseXmlNode(const xmlNode* xmlNode, ppd_file_t* ppd);
};

// Drives the definition reader over a folder of definition files.
class PSDParser : public platform::Object {
public:
    PSDParser() = default;
    // A new parser; never fails.
    static std::shared_ptr<PSDParser> parser();

    std::string className() const override { return "QZ52M7K4_CLS_PSDParser"; }

    // Merges the folder's files for the model id and reads them into items; empty when there
    // is no document.
    PSDItemList psdItemListForDirectory(const std::string& directory, ppd_file_t* ppd,
                                        const std::string& modelName) const;
    // The same for the bundle's resource folder; empty without a bundle.
    PSDItemList psdItemListForBundle(const platform::Bundle* bundle, ppd_file_t* ppd,
                                     const std::string& modelName) const;

    // Reads a merged document (comments and text nodes are removed from it first).
    PSDItemList QV_psdItemListWithFilePath(xmlDoc* document, ppd_file_t* ppd) const;
    // Removes comment and text nodes, then reads every top-level "psd" element.
    PSDItemList QV_parseNode(xmlDoc* doc, ppd_file_t* ppd) const;

    // Removes and frees every node of the libxml2 node type at any depth of the document.
    static void QV_removeNodesFromXmlDoc(xmlDoc* doc, xmlElementType elementType);
    // The same below one node.
    static void QV_removeNodesFromXmlNode(xmlNode* node, xmlElementType elementType);
};

} // namespace qz

// The definition reader: walks the merged definition document from the "psd" element through
// its models to the items, and reads the PPD's default choices of the options mapped to items.
#include "model/psd/psdparser.h"

#include "model/psd/psdform.h"
#include "model/psd/psditemfactory.h"
#include "model/ppd/psdkeyconversion.h"
#include "model/psd/psdxmlmerge.h"
#include "platform/foundation/bundle.h"

// The PPD calls are libcups's PPD API, which libcups marks as deprecated; this driver is a PPD
// driver and uses it on purpose.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace qz {

// The initialisers run in the order the members are declared in the header, so the converter is
// ready when the defaults are read through it; reordering those members would hand over an unset
// pointer. With a null PPD there is no converter either, and the map stays empty.
PPDDefaultValue::PPDDefaultValue(ppd_file_t* ppd)
    : ppd_(ppd),
      psdPpdConversion_(ppd != nullptr ? PSDKeyConversion::converterWithPPDFile(ppd) : nullptr),
      defaultValues_(QV_defaultValuesInPPD(ppd, psdPpdConversion_.get())) {}

PPDDefaultValue::~PPDDefaultValue() = default;

std::map<std::string, std::string>
PPDDefaultValue::QV_defaultValuesInPPD(ppd_file_t* ppd, const PSDKeyConversion* psdPpdConversion) {
    std::map<std::string, std::string> defaults;
    if (ppd == nullptr || psdPpdConversion == nullptr) {
        return defaults;
    }
    // libcups keeps the position of this walk inside the PPD, not in `option`, so nothing in the
    // body may start another walk over the options of the same PPD.
    for (ppd_option_t* option = ppdFirstOption(ppd); option != nullptr;
         option = ppdNextOption(ppd)) {
        const std::string keyword = option->keyword;
        if (!psdPpdConversion->isPPDKey(keyword)) {
            continue;
        }
        if (auto itemName = psdPpdConversion->psdKeyForPpdKey(keyword)) {
            // The choice text is copied out of the option, so the map does not point into the PPD.
            // Assigning through the index lets the option visited last win when two keywords map
            // to one item name.
            defaults[*itemName] = option->defchoice;
        }
    }
    return defaults;
}

// The defaults are read once here and shared by all items this reader builds. `setPpd` replaces
// only the PPD pointer; the defaults change only through `setPpdDefaultValue`.
ItemElement::ItemElement(ppd_file_t* ppd)
    : ppd_(ppd), ppdDefaultValue_(std::make_shared<PPDDefaultValue>(ppd)) {}

PSDItemPtr ItemElement::parseXmlNode(const xmlNode* xmlNode) const {
    const std::string type =
        xmlAttribute(xmlNode, PSDFORM_ITEM_ATTR_TYPE).value_or(PSDFORM_NONE_ELEMENT);
    // The factory is a shared instance and must not be deleted here. Unknown types end in nullptr,
    // which `ModelElement` skips.
    PSDItemFactory* factory = PSDItemFactory::psdItemFactoryWithItemType(type);
    if (factory == nullptr) {
        return nullptr;
    }
    return factory->parseXmlNode(xmlNode, ppd_, ppdDefaultValue_.get());
}

PSDItemList ModelElement::parseXmlNode(const xmlNode* xmlNode, ppd_file_t* ppd) {
    PSDItemList items;
    // Created outside the loop because its constructor walks all options of the PPD: a model with
    // 200 items costs one walk, not 200.
    const ItemElement itemElement(ppd);
    for (const auto* child = xmlNode->children; child != nullptr; child = child->next) {
        if (!isXmlElementNamed(child, PSDFORM_ITEM_ELEMENT)) {
            continue;
        }
        // The null test keeps empty pointers out of the list, so one unreadable item does not cost
        // the model its other items.
        if (auto item = itemElement.parseXmlNode(child)) {
            items.push_back(std::move(item));
        }
    }
    return items;
}

PSDItemList PSDElement::parseXmlNode(const xmlNode* xmlNode, ppd_file_t* ppd) {
    PSDItemList items;
    for (const auto* child = xmlNode->children; child != nullptr; child = child->next) {
        if (!isXmlElementNamed(child, PSDFORM_MODEL_ELEMENT)) {
            continue;
        }
        auto modelItems = ModelElement::parseXmlNode(child, ppd);
        items.insert(items.end(), std::make_move_iterator(modelItems.begin()),
                     std::make_move_iterator(modelItems.end()));
    }
    return items;
}

std::shared_ptr<PSDParser> PSDParser::parser() {
    return std::make_shared<PSDParser>();
}

PSDItemList PSDParser::psdItemListForDirectory(const std::string& directory, ppd_file_t* ppd,
                                               const std::string& modelName) const {
    // The document is owned by this scope and freed on return, so the items built from it must
    // hold copies and never pointers to its nodes.
    XmlDocPtr doc = PSDXMLMerge::createMergedXMLForDirectory(directory, modelName);
    if (!doc) {
        return {};
    }
    return QV_psdItemListWithFilePath(doc.get(), ppd);
}

PSDItemList PSDParser::psdItemListForBundle(const platform::Bundle* bundle, ppd_file_t* ppd,
                                            const std::string& modelName) const {
    if (bundle == nullptr) {
        return {};
    }
    return psdItemListForDirectory(bundle->resourcePath(), ppd, modelName);
}

PSDItemList PSDParser::QV_psdItemListWithFilePath(xmlDoc* document, ppd_file_t* ppd) const {
    // Blank text was already dropped when the files were read, per parse; the global parser
    // defaults are never switched and libxml2 is never cleaned up here.
    return QV_parseNode(document, ppd);
}

PSDItemList PSDParser::QV_parseNode(xmlDoc* doc, ppd_file_t* ppd) const {
    PSDItemList items;
    if (doc == nullptr) {
        return items;
    }
    // This changes the caller's document, and must come before the walk below, which holds
    // pointers to nodes. Attribute values survive although libxml2 stores them as text nodes too,
    // because the removal follows child lists and not attribute lists.
    QV_removeNodesFromXmlDoc(doc, XML_COMMENT_NODE);
    QV_removeNodesFromXmlDoc(doc, XML_TEXT_NODE);
    for (const auto* node = doc->children; node != nullptr; node = node->next) {
        if (!isXmlElementNamed(node, PSDFORM_PSD_ELEMENT)) {
            continue;
        }
        auto psdItems = PSDElement::parseXmlNode(node, ppd);
        items.insert(items.end(), std::make_move_iterator(psdItems.begin()),
                     std::make_move_iterator(psdItems.end()));
    }
    return items;
}

void PSDParser::QV_removeNodesFromXmlDoc(xmlDoc* doc, xmlElementType elementType) {
    if (doc == nullptr) {
        return;
    }
    // A libxml2 document starts with the same fields as a node, among them `type` and `children`,
    // so the walk can treat it as the topmost parent. Only those shared fields may be touched
    // through this pointer.
    QV_removeNodesFromXmlNode(reinterpret_cast<xmlNode*>(doc), elementType);
}

void PSDParser::QV_removeNodesFromXmlNode(xmlNode* node, xmlElementType elementType) {
    // Iterative walk, so that deeply nested documents cannot exhaust the stack.
    std::vector<xmlNode*> pending{node};
    while (!pending.empty()) {
        xmlNode* parent = pending.back();
        pending.pop_back();
        xmlNode* child = parent->children;
        while (child != nullptr) {
            // The successor is fetched first because `child` may be freed in this pass.
            xmlNode* next = child->next;
            if (child->type == elementType) {
                // Freeing a node does not detach it, so without the unlink its parent and siblings
                // would keep pointers to freed memory.
                xmlUnlinkNode(child);
                xmlFreeNode(child);
            } else if (child->type == XML_ELEMENT_NODE) {
                // Only elements that stay in the tree are queued, so the list never holds a freed
                // node. The last queued element is visited first, which does not matter because
                // the order of the remaining nodes is unchanged.
                pending.push_back(child);
            }
            child = next;
        }
    }
}

} // namespace qz

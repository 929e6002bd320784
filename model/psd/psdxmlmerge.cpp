// Merge of the PSD definition files: the merge list, the model file search, the model filter and
// the attribute and child rules by which earlier files win over later ones.
#include "model/psd/psdxmlmerge.h"

#include "base/driverlog.h"
#include "model/psd/psdform.h"

#include <algorithm>
#include <filesystem>
#include <libxml/xpath.h>
#include <memory>
#include <unordered_map>

namespace qz {

namespace {

// Marks the place of the model's file in the merge list; `mergeNames` swaps it for the file found
// by the model search, or drops it when there is none.
constexpr const char* kModelPlaceholder = "MODEL_PSD_DUMMY.psd";
// Used both in the merge list and in the comparison that selects the inner merge rules, so the two
// must stay the same text.
constexpr const char* kInnerPsdName = "innerdata.psd";

const xmlChar* xmlText(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}

// These two deleters release the XPath objects on each return path. Freeing a result releases its
// node list but not the elements in it, which belong to the document.
struct XPathContextFree {
    void operator()(xmlXPathContext* ctxt) const { xmlXPathFreeContext(ctxt); }
};
struct XPathObjectFree {
    void operator()(xmlXPathObject* object) const { xmlXPathFreeObject(object); }
};

void logXPathError(void* userData, xmlErrorPtr error) {
    const auto* expression = static_cast<const std::string*>(userData);
    writeLog(LogLevel::Full, "ERROR: PSD XPath \"%s\": %s",
             expression != nullptr ? expression->c_str() : "",
             error != nullptr && error->message != nullptr ? error->message : "unknown error");
}

// The returned nodes are borrowed from `doc` and are valid until they or the document are freed.
// Failures and an empty match look the same to the caller: an empty list, with errors in the log.
std::vector<xmlNode*> evaluateXPath(const std::string& xpath, xmlDoc* doc, xmlNode* contextNode) {
    std::vector<xmlNode*> nodes;
    if (doc == nullptr) {
        return nodes;
    }
    std::unique_ptr<xmlXPathContext, XPathContextFree> ctxt(xmlXPathNewContext(doc));
    if (!ctxt) {
        writeLog(LogLevel::Full, "ERROR: PSD XPath \"%s\": no memory", xpath.c_str());
        return nodes;
    }
    ctxt->error = logXPathError;
    // The handler casts this back to the expression. The caller's string outlives the evaluation,
    // so the pointer stays valid for each error reported during it.
    ctxt->userData = const_cast<std::string*>(&xpath);
    if (contextNode != nullptr) {
        ctxt->node = contextNode;
    }
    std::unique_ptr<xmlXPathObject, XPathObjectFree> result(
        xmlXPathEvalExpression(xmlText(xpath.c_str()), ctxt.get()));
    // An expression that yields a number, text or truth value, such as a count, is answered with
    // an empty list as well.
    if (!result || result->type != XPATH_NODESET || result->nodesetval == nullptr) {
        return nodes;
    }
    const xmlNodeSet* set = result->nodesetval;
    nodes.reserve(static_cast<size_t>(set->nodeNr));
    for (int i = 0; i < set->nodeNr; ++i) {
        nodes.push_back(set->nodeTab[i]);
    }
    return nodes;
}

// Element children of `node` with the local name `name`, in document order.
std::vector<xmlNode*> elementChildrenNamed(xmlNode* node, const xmlChar* name) {
    std::vector<xmlNode*> children;
    for (xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && xmlStrEqual(child->name, name)) {
            children.push_back(child);
        }
    }
    return children;
}

// Same-named lookup among a model's items; the first item of a name is the one found. Items
// without a "name" attribute never match.
class ItemIndex {
public:
    // Indexes only direct "item" children. The map holds plain pointers, so no indexed item may be
    // freed while the index is in use; the merge functions only add to the model.
    explicit ItemIndex(xmlNode* modelNode) {
        for (xmlNode* item : elementChildrenNamed(modelNode, xmlText(PSDFORM_ITEM_ELEMENT))) {
            add(item);
        }
    }

    xmlNode* find(const xmlNode* incoming) const {
        auto name = xmlAttribute(incoming, PSDFORM_ITEM_ATTR_NAME);
        if (!name) {
            return nullptr;
        }
        auto found = byName_.find(*name);
        return found == byName_.end() ? nullptr : found->second;
    }

    void add(xmlNode* item) {
        if (auto name = xmlAttribute(item, PSDFORM_ITEM_ATTR_NAME)) {
            // `emplace` leaves an existing entry alone, which is what makes the first item of a
            // name win.
            byName_.emplace(std::move(*name), item);
        }
    }

private:
    std::unordered_map<std::string, xmlNode*> byName_;
};

// Appends a deep copy of `node` to `parent`, in the parent's document; answers the copy.
xmlNode* appendCopy(xmlNode* parent, const xmlNode* node) {
    // The copy is made for the target's document because the source document is freed after its
    // merge step; the 1 asks for attributes and descendants too.
    xmlNode* copy = xmlDocCopyNode(const_cast<xmlNode*>(node), parent->doc, 1);
    if (copy == nullptr) {
        writeLog(LogLevel::Full, "ERROR: PSD merge: no memory to copy a node");
        return nullptr;
    }
    if (xmlAddChild(parent, copy) == nullptr) {
        // A copy that could not be attached still belongs to this function and would leak
        // otherwise.
        xmlFreeNode(copy);
        return nullptr;
    }
    return copy;
}

// Only the presence of the attribute counts: an item whose marker reads "false" is marked too.
bool hasInnerItemMarker(const xmlNode* item) {
    return xmlHasNsProp(item, xmlText(PSDFORM_ITEM_ATTR_INNERITEM), nullptr) != nullptr;
}

// The merge list with the model's file name in place of the placeholder; a name that occurs
// twice (the model file is also one of the fixed names) is merged once, at its first place.
std::vector<std::string> mergeNames(const std::optional<std::string>& modelFileName) {
    std::vector<std::string> names;
    for (auto& name : PSDXMLMerge::QV_psdFileNameList()) {
        if (name == kModelPlaceholder) {
            if (!modelFileName) {
                continue;
            }
            name = *modelFileName;
        }
        // For a model found in "qv_special_page.psd", that name takes the third place and its
        // later fixed entry is skipped, leaving 7 names. Without a model file there are also 7,
        // since the placeholder is dropped.
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

// Documents read during the model search, by file name, so that the merge reads no file twice.
using ParsedFiles = std::unordered_map<std::string, XmlDocPtr>;

bool definesModel(xmlDoc* doc, const std::string& modelName) {
    for (const xmlNode* model : PSDXMLMerge::QV_nodesForXPath("/psd/model", doc)) {
        // The comparison is exact, and a model without an id matches no name at all.
        if (xmlAttribute(model, PSDFORM_MODEL_ATTR_ID) == modelName) {
            return true;
        }
    }
    return false;
}

// The model search, keeping every document it read in `parsed`.
std::optional<std::string> findModelFile(const std::vector<std::string>& psdFiles,
                                         const std::string& modelName, ParsedFiles& parsed) {
    for (const auto& path : psdFiles) {
        XmlDocPtr doc = readPSDFile(path);
        if (!doc) {
            continue;
        }
        const bool found = definesModel(doc.get(), modelName);
        // Stored by bare file name, since the merge looks documents up by the names in its list.
        // `found` is computed before this line because the move empties `doc`.
        parsed[std::filesystem::path(path).filename().string()] = std::move(doc);
        if (found) {
            // The search ends at the first match, so with the sorted paths from
            // `QV_findPSDFilePathsInDirectory` the first file in sort order supplies the model if
            // several define it.
            return path;
        }
    }
    return std::nullopt;
}

} // namespace

XmlDocPtr PSDXMLMerge::createMergedXMLForDirectory(const std::string& directory,
                                                   const std::string& modelName) {
    ensureXmlParserInitialised();
    std::optional<std::string> modelFileName;
    ParsedFiles parsed;
    // The search covers each ".psd" file in the folder, so the model's file need not be among the
    // fixed names.
    if (auto modelPath =
            findModelFile(QV_findPSDFilePathsInDirectory(directory), modelName, parsed)) {
        modelFileName = std::filesystem::path(*modelPath).filename().string();
    } else {
        writeLog(LogLevel::Full,
                 "ERROR: no PSD file in %s defines the model \"%s\"; merging without it",
                 directory.c_str(), modelName.c_str());
    }

    XmlDocPtr base;
    for (const auto& name : mergeNames(modelFileName)) {
        XmlDocPtr doc;
        if (auto found = parsed.find(name); found != parsed.end()) {
            // Moving the document out leaves a null entry behind; that is harmless because
            // `mergeNames` lists each name once.
            doc = std::move(found->second);
        } else {
            doc = readPSDFile((std::filesystem::path(directory) / name).string());
        }
        if (!doc) {
            continue;
        }
        if (!base) {
            // The first readable file becomes the base as it stands: the model filter and the
            // inner rules apply only to the files merged into it. If no file can be read, the
            // result is null.
            base = std::move(doc);
        } else {
            QV_mergePSDXml(base.get(), doc.get(), name == kInnerPsdName, modelName);
        }
    }
    return base;
}

// The order is the priority: values already in the base are kept, so moving a name forward lets
// its file override more of the others.
std::vector<std::string> PSDXMLMerge::QV_psdFileNameList() {
    return {"mac_original.psd", "missing.psd",         kModelPlaceholder,     kInnerPsdName,
            "actiondata.psd",   "qv_special_page.psd", "PluginInnerData.psd", "win_hardcoding.psd"};
}

std::vector<std::string> PSDXMLMerge::QV_findPSDFilePathsInDirectory(const std::string& directory) {
    std::vector<std::string> paths;
    std::error_code ec;
    // The error-code forms avoid exceptions: a missing or unreadable folder gives an empty list,
    // and an error during the walk ends it with the paths gathered so far.
    std::filesystem::directory_iterator it(directory, ec);
    if (ec) {
        return paths;
    }
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) {
            break;
        }
        // The comparison is case-sensitive, so "A.PSD" is passed over.
        if (it->path().extension() == ".psd") {
            paths.push_back(it->path().string());
        }
    }
    // Directory order is unspecified; sorting makes the model search repeatable. Capitals sort
    // first, so "PluginInnerData.psd" precedes "actiondata.psd".
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::optional<std::string>
PSDXMLMerge::QV_findModelPSDInPSDFiles(const std::vector<std::string>& psdFiles,
                                       const std::string& modelName) {
    ParsedFiles unused;
    return findModelFile(psdFiles, modelName, unused);
}

std::vector<xmlNode*> PSDXMLMerge::QV_nodesForXPath(const std::string& xpath, xmlDoc* xmlDocument) {
    return evaluateXPath(xpath, xmlDocument, nullptr);
}

std::vector<xmlNode*> PSDXMLMerge::QV_nodesForXPath(const std::string& xpath,
                                                    xmlNode* xmlNodeContext) {
    if (xmlNodeContext == nullptr) {
        return {};
    }
    // A relative expression starts at the context node, while one beginning with "/" still starts
    // at the document root.
    return evaluateXPath(xpath, xmlNodeContext->doc, xmlNodeContext);
}

void PSDXMLMerge::QV_removeUnmatchedModelNodesByName(const std::string& modelName,
                                                     xmlDoc* fromDoc) {
    // Models without an id are not selected, so they stay and their items are merged for whichever
    // model is asked for. The matches are siblings, so freeing one cannot free another in the
    // list.
    for (xmlNode* model : QV_nodesForXPath("/psd/model[@id]", fromDoc)) {
        if (xmlAttribute(model, PSDFORM_MODEL_ATTR_ID) != modelName) {
            xmlUnlinkNode(model);
            xmlFreeNode(model);
        }
    }
}

void PSDXMLMerge::QV_mergePSDXml(xmlDoc* baseDoc, xmlDoc* xmlDocument, bool isInnerPsd,
                                 const std::string& modelName) {
    auto targets = QV_nodesForXPath("/psd/model", baseDoc);
    // A base without a model has nowhere to put items, so the incoming document is ignored.
    if (targets.empty()) {
        return;
    }
    // The filter must run before the items are collected; otherwise the list would contain items
    // of other models and, after the filter, pointers to freed nodes.
    QV_removeUnmatchedModelNodesByName(modelName, xmlDocument);
    // Items are taken from any depth of the document, but all go to the first model of the base.
    auto items = QV_nodesForXPath("//item", xmlDocument);
    if (isInnerPsd) {
        QV_addOrMergeInnerItemNodeset(items, targets.front());
    } else {
        QV_addOrMergeItemNodeset(items, targets.front());
    }
}

void PSDXMLMerge::QV_addOrMergeItemNodeset(const std::vector<xmlNode*>& itemNodes,
                                           xmlNode* toModelNode) {
    ItemIndex index(toModelNode);
    for (const xmlNode* incoming : itemNodes) {
        if (xmlNode* existing = index.find(incoming)) {
            QV_mergeItemNode(existing, incoming);
        } else if (xmlNode* copy = appendCopy(toModelNode, incoming)) {
            // Indexing the copy at once makes a second incoming item of the same name merge into
            // it instead of being appended again. Items without a name are never found and so are
            // appended each time.
            index.add(copy);
        }
    }
}

// The marker decides how much an item may contribute. A marked item is merged in full or appended
// when new; an unmarked one only fills in missing attributes of an existing item, and is dropped
// when the model has no item of that name.
void PSDXMLMerge::QV_addOrMergeInnerItemNodeset(const std::vector<xmlNode*>& itemNodes,
                                                xmlNode* toModelNode) {
    ItemIndex index(toModelNode);
    for (const xmlNode* incoming : itemNodes) {
        const bool inner = hasInnerItemMarker(incoming);
        if (xmlNode* existing = index.find(incoming)) {
            if (inner) {
                QV_mergeItemNode(existing, incoming);
            } else {
                QV_mergeAttributes(existing, incoming);
            }
        } else if (inner) {
            if (xmlNode* copy = appendCopy(toModelNode, incoming)) {
                index.add(copy);
            }
        }
    }
}

void PSDXMLMerge::QV_mergeItemNode(xmlNode* itemNode, const xmlNode* anotherItemNode) {
    QV_mergeAttributes(itemNode, anotherItemNode);
    QV_mergeChildNodes(itemNode, anotherItemNode);
}

void PSDXMLMerge::QV_mergeAttributes(xmlNode* itemNode, const xmlNode* anotherItemNode) {
    for (const xmlAttr* attr = anotherItemNode->properties; attr != nullptr; attr = attr->next) {
        // Attributes in a namespace are outside the format and are not merged.
        if (attr->ns != nullptr || attr->name == nullptr) {
            continue;
        }
        // The earlier file wins: if the target has default="1" and the incoming item default="2"
        // and priority="5", the result keeps "1" and gains the priority.
        if (xmlHasNsProp(itemNode, attr->name, nullptr) != nullptr) {
            continue;
        }
        // The returned text is allocated and must be freed here. It is null for an attribute
        // without content, which is still set, as empty text, so that its presence carries over.
        xmlChar* value = xmlNodeListGetString(anotherItemNode->doc, attr->children, 1);
        xmlSetProp(itemNode, attr->name, value != nullptr ? value : xmlText(""));
        xmlFree(value);
    }
}

void PSDXMLMerge::QV_mergeChildNodes(xmlNode* itemNode, const xmlNode* anotherItemNode) {
    // The incoming children are collected first: appending to the target never touches them,
    // but the list keeps the walk independent of the target's growth.
    std::vector<const xmlNode*> incomingChildren;
    for (const xmlNode* child = anotherItemNode->children; child != nullptr; child = child->next) {
        incomingChildren.push_back(child);
    }
    for (const xmlNode* child : incomingChildren) {
        // Answers no value for nodes that are not elements, so text and comments fall through to
        // being appended.
        auto childName = xmlAttribute(child, PSDFORM_PICKONE_ATTR_NAME);
        bool append = true;
        if (child->type == XML_ELEMENT_NODE && childName) {
            // A match needs the same element name and the same "name" attribute. With choices A
            // and B in the target and A and C incoming, only C is added, and the existing A keeps
            // its content unmerged. The target is scanned afresh each time, so a repeated incoming
            // C is added once.
            for (const xmlNode* existing : elementChildrenNamed(itemNode, child->name)) {
                if (xmlAttribute(existing, PSDFORM_PICKONE_ATTR_NAME) == childName) {
                    append = false;
                    break;
                }
            }
        }
        if (append) {
            // Children without a name are appended even if the target has one of that kind. They
            // come after the existing ones, so a reader that takes the first "range" child still
            // gets the earlier file's.
            appendCopy(itemNode, child);
        }
    }
}

} // namespace qz

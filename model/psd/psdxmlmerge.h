// Merge of the printer's PSD definition files for one model id into one XML document, which the
// definition reader turns into settings items. Earlier files of the merge list win.
// Private to the model: only the model, its tests and its fuzz target include this header.
#pragma once

#include "model/psd/psdxml.h"

#include <libxml/tree.h>
#include <optional>
#include <string>
#include <vector>

namespace qz {

// Merges the definition files of a folder (class operations only).
class PSDXMLMerge {
public:
    PSDXMLMerge() = delete;

    // The merged document of the folder's files for the model id; nullptr when no file of the
    // merge list could be read.
    static XmlDocPtr createMergedXMLForDirectory(const std::string& directory,
                                                 const std::string& modelName);

    // The merge list in order; "MODEL_PSD_DUMMY.psd" stands for the model's own file.
    static std::vector<std::string> QV_psdFileNameList();

    // Paths of the folder's entries whose extension is exactly "psd", sorted by name; empty
    // when the folder cannot be listed.
    static std::vector<std::string> QV_findPSDFilePathsInDirectory(const std::string& directory);

    // The first of the files whose "/psd/model" elements include one with "id" equal to the
    // model id; nullopt when none does (unreadable files are passed over).
    static std::optional<std::string>
    QV_findModelPSDInPSDFiles(const std::vector<std::string>& psdFiles,
                              const std::string& modelName);

    // Nodes selected by an XPath expression on the document (empty on a bad expression).
    static std::vector<xmlNode*> QV_nodesForXPath(const std::string& xpath, xmlDoc* xmlDocument);
    // Nodes selected by an XPath expression with `xmlNodeContext` as the context node.
    static std::vector<xmlNode*> QV_nodesForXPath(const std::string& xpath,
                                                  xmlNode* xmlNodeContext);

    // Removes and frees every "/psd/model" element whose "id" exists and differs from the model
    // id (compared in code, never pasted into an expression); models without "id" stay.
    static void QV_removeUnmatchedModelNodesByName(const std::string& modelName, xmlDoc* fromDoc);

    // Merges the items of `xmlDocument` for the model id into the first model of `baseDoc`; a
    // base without a model element receives nothing.
    static void QV_mergePSDXml(xmlDoc* baseDoc, xmlDoc* xmlDocument, bool isInnerPsd,
                               const std::string& modelName);

    // Normal rules: same-named items are merged, new ones appended as deep copies.
    static void QV_addOrMergeItemNodeset(const std::vector<xmlNode*>& itemNodes,
                                         xmlNode* toModelNode);
    // Inner rules of "innerdata.psd": only items marked "inneritem" bring children or new names.
    static void QV_addOrMergeInnerItemNodeset(const std::vector<xmlNode*>& itemNodes,
                                              xmlNode* toModelNode);

    // Merges the attributes, then the children of `anotherItemNode` into `itemNode`.
    static void QV_mergeItemNode(xmlNode* itemNode, const xmlNode* anotherItemNode);
    // Adds the attributes `itemNode` lacks; attributes it has stay unchanged.
    static void QV_mergeAttributes(xmlNode* itemNode, const xmlNode* anotherItemNode);
    // Appends copies of the children that `itemNode` has no same-named counterpart for.
    static void QV_mergeChildNodes(xmlNode* itemNode, const xmlNode* anotherItemNode);
};

} // namespace qz

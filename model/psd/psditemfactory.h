// Builders of settings items from the elements of the merged PSD definition document: one
// process-wide factory per item kind, and the readers of constraints and conditions.
// Private to the model: only the model, its tests and its fuzz target include this header.
#pragma once

#include "model/constraints/constraint.h"
#include "model/items/pickoneitem.h"
#include "model/items/psditem.h"
#include "model/items/value.h"

#include <cstdint>
#include <cups/ppd.h>
#include <libxml/tree.h>
#include <string>

namespace qz {

class PPDDefaultValue;

// Common part of every kind factory; the kind factories answer their own items.
class PSDItemFactory {
public:
    PSDItemFactory(const PSDItemFactory&) = delete;
    PSDItemFactory& operator=(const PSDItemFactory&) = delete;
    virtual ~PSDItemFactory() = default;

    // The shared factory of an item type ("pickone", "range", "string", "table", "none"; exact
    // text); nullptr for any other type.
    static PSDItemFactory* psdItemFactoryWithItemType(const std::string& itemType);

    // The item of an "item" element: name, default (the PPD's when it has one), hidden flag,
    // priority (1000 when absent), the kind's fields, then the item's constraints. nullptr when
    // the kind builds nothing.
    PSDItemPtr parseXmlNode(const xmlNode* itemNode, ppd_file_t* ppd,
                            const PPDDefaultValue* ppdDefaultValue) const;

    // The kind's new item; the base answers nullptr.
    virtual PSDItemPtr createPSDItemFromItemNode(const xmlNode* itemNode, const std::string& name,
                                                 const ValuePtr& defaultValue, bool restorable,
                                                 bool defaultHidden, std::int32_t priority) const;

    // The first child element named `elementName`, or nullptr.
    static const xmlNode* findChildFromXmlNode(const xmlNode* xmlNode, const char* elementName);
    // One constraint per "constraint" child, in order (constraints that cannot be read are left
    // out and logged).
    static ConstraintList createConstraintList(const xmlNode* xmlNode);

protected:
    PSDItemFactory() = default;
};

// Builds `PickOneItem`s with one choice per "pickone" child.
class PickOneItemFactory : public PSDItemFactory {
public:
    // The one instance, created on first use and never destroyed.
    static PickOneItemFactory* sharedInstance();
    PSDItemPtr createPSDItemFromItemNode(const xmlNode* itemNode, const std::string& name,
                                         const ValuePtr& defaultValue, bool restorable,
                                         bool defaultHidden, std::int32_t priority) const override;
    // The choices of an item element: value = "name" ("" when absent), their own constraints.
    static ElementList QV_createPickOneElementListFromXmlNode(const xmlNode* xmlNode);

private:
    PickOneItemFactory() = default;
};

// Builds `RangeItem`s from the first "range" child (min, max, magnification; step 1).
class RangeItemFactory : public PSDItemFactory {
public:
    static RangeItemFactory* sharedInstance();
    PSDItemPtr createPSDItemFromItemNode(const xmlNode* itemNode, const std::string& name,
                                         const ValuePtr& defaultValue, bool restorable,
                                         bool defaultHidden, std::int32_t priority) const override;

private:
    RangeItemFactory() = default;
};

// Builds `StringItem`s from the first "string" child (min, max, chartype, required).
class StringItemFactory : public PSDItemFactory {
public:
    static StringItemFactory* sharedInstance();
    PSDItemPtr createPSDItemFromItemNode(const xmlNode* itemNode, const std::string& name,
                                         const ValuePtr& defaultValue, bool restorable,
                                         bool defaultHidden, std::int32_t priority) const override;

private:
    StringItemFactory() = default;
};

// Builds `TableItem`s from the first "table" child (columns).
class TableItemFactory : public PSDItemFactory {
public:
    static TableItemFactory* sharedInstance();
    PSDItemPtr createPSDItemFromItemNode(const xmlNode* itemNode, const std::string& name,
                                         const ValuePtr& defaultValue, bool restorable,
                                         bool defaultHidden, std::int32_t priority) const override;

private:
    TableItemFactory() = default;
};

// Builds plain `CommonItem`s (type "none" or no type).
class CommonItemFactory : public PSDItemFactory {
public:
    static CommonItemFactory* sharedInstance();
    PSDItemPtr createPSDItemFromItemNode(const xmlNode* itemNode, const std::string& name,
                                         const ValuePtr& defaultValue, bool restorable,
                                         bool defaultHidden, std::int32_t priority) const override;

private:
    CommonItemFactory() = default;
};

// Reads "constraint" elements.
class ConstraintElement {
public:
    ConstraintElement() = delete;
    // The constraint: fixed value from "fixvalue" when present (also empty), not hidden, one
    // condition per "condition" child. nullptr when a condition cannot be read, so that a
    // constraint never becomes active on fewer conditions than it was written with.
    static ConstraintPtr parseXmlNode(const xmlNode* xmlNode);
};

// Reads "condition" elements.
class ConditionElement {
public:
    ConditionElement() = delete;
    // The condition of the "expression" text ("!=" wins when both operators split it in two);
    // nullptr without an expression or when neither operator splits it into exactly two parts.
    static ConditionPtr parseXmlNode(const xmlNode* xmlNode);
    // `Equal` for "==", `NotEqual` for "!=", nullptr for any other operator.
    static ConditionPtr conditionWithItemName(const std::string& itemName, const ValuePtr& value,
                                              const std::string& op);
};

// The platform's yes/no reading of a text: YES when, after leading blanks, an optional sign and
// leading zeros, it begins with "Y", "y", "T", "t" or a digit 1 to 9.
[[nodiscard]] bool platformBoolValue(const std::string& text);

} // namespace qz

// Builders of settings items from "item" elements: the common part (name, default, hidden flag,
// priority, constraints), the five kind factories and the constraint and condition readers.
#include "model/psd/psditemfactory.h"

#include "base/driverlog.h"
#include "model/items/commonitem.h"
#include "model/psd/psdform.h"
#include "model/psd/psdparser.h"
#include "model/psd/psdxml.h"
#include "model/items/rangeitem.h"
#include "model/items/stringitem.h"
#include "model/items/tableitem.h"
#include "platform/foundation/textnumbers.h"
#include "platform/foundation/textparts.h"

#include <array>
#include <utility>

namespace qz {

namespace {

// Turns an "item" element of the definition XML into a settings item. The type string selects one
// of five shared factories, whose common parseXmlNode reads the name, default, hidden flag and
// priority and then calls the virtual createPSDItemFromItemNode for the part that depends on the
// kind. Constraints are attached last, once the item exists. They are read from the direct
// children of a node, so those of an item and those of its pick-one elements stay apart. A
// condition that cannot be read makes its whole constraint disappear, but the item is still built.
constexpr std::int32_t kDefaultPriority = 1000;

std::string attributeOrEmpty(const xmlNode* node, const char* name) {
    return xmlAttribute(node, name).value_or(std::string());
}

} // namespace

// Skips leading white space, one sign and any zeros, then lets a single character decide. " +007"
// is true because of the 7 and "yes" because of the y, while "no", "-0" and an empty text are
// false.
bool platformBoolValue(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                               text[i] == '\r' || text[i] == '\f' || text[i] == '\v')) {
        ++i;
    }
    // At most one sign is skipped, so "+-1" stops at the minus and is false.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    while (i < text.size() && text[i] == '0') {
        ++i;
    }
    // Nothing is left to decide on, as with an empty text, blanks only or "000".
    if (i >= text.size()) {
        return false;
    }
    const char c = text[i];
    // Whatever follows this character is ignored, so "true" and "tx" give the same answer.
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// The type must match exactly; any other text gives nullptr, which the caller has to check. The
// result is a shared instance that the caller must not delete.
PSDItemFactory* PSDItemFactory::psdItemFactoryWithItemType(const std::string& itemType) {
    using FactoryGetter = PSDItemFactory* (*)();
    // The table holds getters instead of instances, so a factory is created only when its type is
    // first asked for. The casts give all the lambdas the same return type, which their conversion
    // to FactoryGetter needs.
    static const std::array<std::pair<const char*, FactoryGetter>, 5> kFactories = {{
        {PSDFORM_PICKONE_ELEMENT,
         [] { return static_cast<PSDItemFactory*>(PickOneItemFactory::sharedInstance()); }},
        {PSDFORM_RANGE_ELEMENT,
         [] { return static_cast<PSDItemFactory*>(RangeItemFactory::sharedInstance()); }},
        {PSDFORM_STRING_ELEMENT,
         [] { return static_cast<PSDItemFactory*>(StringItemFactory::sharedInstance()); }},
        {PSDFORM_TABLE_ELEMENT,
         [] { return static_cast<PSDItemFactory*>(TableItemFactory::sharedInstance()); }},
        {PSDFORM_NONE_ELEMENT,
         [] { return static_cast<PSDItemFactory*>(CommonItemFactory::sharedInstance()); }},
    }};
    for (const auto& [type, factory] : kFactories) {
        if (itemType == type) {
            return factory();
        }
    }
    return nullptr;
}

// Fixed sequence for all kinds: common attributes, creation by the derived factory, then
// constraints. The result is nullptr when the derived factory creates nothing.
PSDItemPtr PSDItemFactory::parseXmlNode(const xmlNode* itemNode, ppd_file_t* /*ppd*/,
                                        const PPDDefaultValue* ppdDefaultValue) const {
    const std::string name = attributeOrEmpty(itemNode, PSDFORM_ITEM_ATTR_NAME);

    std::string defaultText;
    // A flag records the match because an empty default from the PPD is still a match and must not
    // fall back to the attribute of the definition.
    bool fromPPD = false;
    if (ppdDefaultValue != nullptr) {
        const auto& defaults = ppdDefaultValue->defaultValues();
        // A default found under the item's name takes precedence over the one in the XML.
        if (auto found = defaults.find(name); found != defaults.end()) {
            defaultText = found->second;
            fromPPD = true;
        }
    }
    if (!fromPPD) {
        defaultText = attributeOrEmpty(itemNode, PSDFORM_ITEM_ATTR_DEFAULTVALUE);
    }

    // Only the exact text "yes" hides the item. A missing attribute compares unequal, so the item
    // is then visible.
    const bool defaultHidden = xmlAttribute(itemNode, PSDFORM_ITEM_ATTR_HIDDEN) == "yes";
    const auto priorityText = xmlAttribute(itemNode, PSDFORM_ITEM_ATTR_PRIORITY);
    // The default of 1000 applies only when the attribute is missing; a priority that is present,
    // even an empty one, goes through intValue.
    const std::int32_t priority =
        priorityText ? platform::intValue(*priorityText) : kDefaultPriority;

    // The call is virtual and reaches the factory of the item's kind. The literal true is the
    // restorable argument, so every item read here is created as restorable.
    PSDItemPtr item = createPSDItemFromItemNode(itemNode, name, Value::valueWithString(defaultText),
                                                true, defaultHidden, priority);
    // Checked before the loop below, which calls addConstraint on the item.
    if (!item) {
        return nullptr;
    }
    for (auto& constraint : createConstraintList(itemNode)) {
        item->addConstraint(std::move(constraint));
    }
    return item;
}

// A factory that does not override this creates no item, and parseXmlNode then returns nullptr.
PSDItemPtr PSDItemFactory::createPSDItemFromItemNode(const xmlNode*, const std::string&,
                                                     const ValuePtr&, bool, bool,
                                                     std::int32_t) const {
    return nullptr;
}

// Looks at direct children only and returns the first match in document order, so further elements
// of the same name are ignored. The node still belongs to the XML document and must not be freed
// by the caller.
const xmlNode* PSDItemFactory::findChildFromXmlNode(const xmlNode* xmlNode,
                                                    const char* elementName) {
    if (xmlNode == nullptr) {
        return nullptr;
    }
    // The parameter has the same name as the libxml2 type and hides it in this function, which is
    // why the child is declared with auto.
    for (const auto* child = xmlNode->children; child != nullptr; child = child->next) {
        if (isXmlElementNamed(child, elementName)) {
            return child;
        }
    }
    return nullptr;
}

// Returns the readable constraints in document order; a null node or one without constraints gives
// an empty list.
ConstraintList PSDItemFactory::createConstraintList(const xmlNode* xmlNode) {
    ConstraintList constraints;
    if (xmlNode == nullptr) {
        return constraints;
    }
    for (const auto* child = xmlNode->children; child != nullptr; child = child->next) {
        // The child list also holds text nodes and elements of other kinds, such as the item's
        // "range", and these are passed over.
        if (!isXmlElementNamed(child, PSDFORM_CONSTRAINT_ELEMENT)) {
            continue;
        }
        // A constraint that could not be read comes back as null and is left out, while its
        // siblings are kept.
        if (auto constraint = ConstraintElement::parseXmlNode(child)) {
            constraints.push_back(std::move(constraint));
        }
    }
    return constraints;
}

PickOneItemFactory* PickOneItemFactory::sharedInstance() {
    // The local static is initialised once, even with several threads calling. The object is
    // allocated with new and not deleted here, so the returned pointer stays valid until the
    // process ends. The other factories follow the same pattern.
    static PickOneItemFactory* instance = new PickOneItemFactory();
    return instance;
}

PSDItemPtr PickOneItemFactory::createPSDItemFromItemNode(const xmlNode* itemNode,
                                                         const std::string& name,
                                                         const ValuePtr& defaultValue,
                                                         bool restorable, bool defaultHidden,
                                                         std::int32_t priority) const {
    auto item =
        PickOneItem::pickOneItemWithName(name, defaultValue, restorable, defaultHidden, priority);
    // The elements are added in the order of the XML, each moved out of the temporary list.
    for (auto& element : QV_createPickOneElementListFromXmlNode(itemNode)) {
        item->addElement(std::move(element));
    }
    return item;
}

// Collects the "pickone" children of the item node. The element name is the same text that serves
// as the item type in psdItemFactoryWithItemType.
ElementList PickOneItemFactory::QV_createPickOneElementListFromXmlNode(const xmlNode* xmlNode) {
    ElementList elements;
    if (xmlNode == nullptr) {
        return elements;
    }
    for (const auto* child = xmlNode->children; child != nullptr; child = child->next) {
        if (!isXmlElementNamed(child, PSDFORM_PICKONE_ELEMENT)) {
            continue;
        }
        auto value = Value::valueWithString(attributeOrEmpty(child, PSDFORM_PICKONE_ATTR_NAME));
        // The constraints come from the children of this "pickone" node, so they belong to the
        // single element; those directly under the item are added later by parseXmlNode.
        elements.push_back(
            std::make_shared<Element>(std::move(value), false, createConstraintList(child)));
    }
    return elements;
}

RangeItemFactory* RangeItemFactory::sharedInstance() {
    static RangeItemFactory* instance = new RangeItemFactory();
    return instance;
}

PSDItemPtr RangeItemFactory::createPSDItemFromItemNode(const xmlNode* itemNode,
                                                       const std::string& name,
                                                       const ValuePtr& defaultValue,
                                                       bool restorable, bool defaultHidden,
                                                       std::int32_t priority) const {
    // The limits are attributes of the "range" child, not of the item itself; the name, default
    // and priority arrive already read.
    const xmlNode* range = findChildFromXmlNode(itemNode, PSDFORM_RANGE_ELEMENT);
    const std::int32_t min = platform::intValue(attributeOrEmpty(range, PSDFORM_RANGE_ATTR_MIN));
    const std::int32_t max = platform::intValue(attributeOrEmpty(range, PSDFORM_RANGE_ATTR_MAX));
    const std::int32_t exponent =
        platform::intValue(attributeOrEmpty(range, PSDFORM_RANGE_ATTR_MAGNIFICATION));
    // The 1 before the exponent is fixed and cannot be set from the XML, whereas the exponent
    // comes from the "magnification" attribute.
    return RangeItem::rangeItemWithName(name, defaultValue, restorable, defaultHidden, priority,
                                        min, max, 1, exponent);
}

StringItemFactory* StringItemFactory::sharedInstance() {
    static StringItemFactory* instance = new StringItemFactory();
    return instance;
}

PSDItemPtr StringItemFactory::createPSDItemFromItemNode(const xmlNode* itemNode,
                                                        const std::string& name,
                                                        const ValuePtr& defaultValue,
                                                        bool restorable, bool defaultHidden,
                                                        std::int32_t priority) const {
    const xmlNode* string = findChildFromXmlNode(itemNode, PSDFORM_STRING_ELEMENT);
    // The limits go through integerValue, not the intValue used for ranges. The false before the
    // last argument is fixed. The "required" flag is read with platformBoolValue, so "1" or "true"
    // works as well as "yes", unlike the item's "hidden" attribute.
    return StringItem::stringItemWithName(
        name, defaultValue, restorable, defaultHidden, priority,
        platform::integerValue(attributeOrEmpty(string, PSDFORM_STRING_ATTR_MIN)),
        platform::integerValue(attributeOrEmpty(string, PSDFORM_STRING_ATTR_MAX)),
        attributeOrEmpty(string, PSDFORM_STRING_ATTR_CHARTYPE), false,
        platformBoolValue(attributeOrEmpty(string, PSDFORM_STRING_ATTR_REQUIRED)));
}

TableItemFactory* TableItemFactory::sharedInstance() {
    static TableItemFactory* instance = new TableItemFactory();
    return instance;
}

PSDItemPtr TableItemFactory::createPSDItemFromItemNode(const xmlNode* itemNode,
                                                       const std::string& name,
                                                       const ValuePtr& defaultValue,
                                                       bool restorable, bool defaultHidden,
                                                       std::int32_t priority) const {
    const xmlNode* table = findChildFromXmlNode(itemNode, PSDFORM_TABLE_ELEMENT);
    // The column list is handed over as the raw attribute text; nothing is split or checked here.
    return TableItem::tableItemWithName(name, defaultValue, restorable, defaultHidden, priority,
                                        attributeOrEmpty(table, PSDFORM_TABLE_ATTR_COLUMNS));
}

CommonItemFactory* CommonItemFactory::sharedInstance() {
    static CommonItemFactory* instance = new CommonItemFactory();
    return instance;
}

// This kind has no data beyond the common part, so the node is not read and the parameter has no
// name.
PSDItemPtr CommonItemFactory::createPSDItemFromItemNode(const xmlNode*, const std::string& name,
                                                        const ValuePtr& defaultValue,
                                                        bool restorable, bool defaultHidden,
                                                        std::int32_t priority) const {
    return CommonItem::commonItemWithName(name, defaultValue, restorable, defaultHidden, priority);
}

// Builds the constraint first and then adds its conditions one by one. Without any "condition"
// child it is returned with no conditions. The node must not be null, since its children are read
// directly.
ConstraintPtr ConstraintElement::parseXmlNode(const xmlNode* xmlNode) {
    // Stays null when the attribute is missing, which keeps that case apart from an empty
    // "fixvalue", where a value with an empty text is created.
    ValuePtr fixedValue;
    if (auto text = xmlAttribute(xmlNode, PSDFORM_CONSTRAINT_ATTR_FIXVALUE)) {
        fixedValue = Value::valueWithString(*text);
    }
    auto constraint = Constraint::constraintWithFixedValue(fixedValue, false);
    for (const auto* child = xmlNode->children; child != nullptr; child = child->next) {
        if (!isXmlElementNamed(child, PSDFORM_CONDITION_ELEMENT)) {
            continue;
        }
        auto condition = ConditionElement::parseXmlNode(child);
        if (!condition) {
            // The line number and expression are those of the failing condition, not of the
            // constraint element; a missing expression is logged as an empty text.
            writeLog(LogLevel::Full,
                     "ERROR: PSD constraint at line %ld dropped: condition \"%s\" not readable",
                     static_cast<long>(xmlGetLineNo(child)),
                     attributeOrEmpty(child, PSDFORM_CONDITION_ATTR_EXPRESSION).c_str());
            // The constraint is given up as a whole instead of being kept with fewer conditions
            // than the definition states. createConstraintList skips the null.
            return nullptr;
        }
        constraint->addCondition(std::move(condition));
    }
    return constraint;
}

// Reads an expression made of an item name, an operator and a value. For "A == B" the split at
// "==" gives "A " and " B", which are trimmed to "A" and "B" and become an Equal condition.
ConditionPtr ConditionElement::parseXmlNode(const xmlNode* xmlNode) {
    const auto expression = xmlAttribute(xmlNode, PSDFORM_CONDITION_ATTR_EXPRESSION);
    // A condition without an expression is unreadable, so the caller drops the constraint.
    if (!expression) {
        return nullptr;
    }
    ConditionPtr condition;
    for (const char* op : {"==", "!="}) {
        auto parts = platform::splitAt(*expression, op);
        // Only a split into exactly two parts is accepted. An operator that does not occur leaves
        // the condition as it is.
        if (parts.size() == 2) {
            // Trimming both sides makes "A==B" and "A == B" equivalent. Both name and value are
            // taken as plain text, and the item name is not looked up here.
            condition = conditionWithItemName(
                platform::trimSpacesAndTabs(parts[0]),
                Value::valueWithString(platform::trimSpacesAndTabs(parts[1])), op);
        }
    }
    // Still null when neither operator split the expression in two, which the caller treats like a
    // missing expression.
    return condition;
}

// Maps the operator text to the condition class. A further operator needs a branch here and an
// entry in the loop of parseXmlNode, because any other text gives nullptr.
ConditionPtr ConditionElement::conditionWithItemName(const std::string& itemName,
                                                     const ValuePtr& value, const std::string& op) {
    if (op == "==") {
        return Equal::equalWithName(itemName, value);
    }
    if (op == "!=") {
        return NotEqual::notEqualWithName(itemName, value);
    }
    return nullptr;
}

} // namespace qz

// The menu list, the fully opening outline view, multi-line text sizes and the settings
// summary tree.
#include "dialog/controls/qvmenulist.h"

#include "dialog/controls/debugaids.h"
#include "dialog/controls/displaytexts.h"
#include "dialog/controls/zadilocalizer.h"
#include "model/constraints/conditioncheck.h"
#include "platform/appkit/registration.h"
#include "platform/foundation/bundle.h"
#include "platform/graphics/text.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>

namespace qz {

namespace {

// An empty path or a file that can't be opened gives nullopt, while an existing empty file gives
// an empty string. Callers can therefore pass a resource path straight in and test only the
// result.
std::optional<std::string> readFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (path.empty() || !in) {
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Gives null alike for a list that is no dictionary, a key that is absent and a value that is no
// string, so callers need one test. The text still belongs to the property list, so use the
// pointer only while that list lives.
const std::string* stringEntry(const platform::PropertyList& dict, const char* key) {
    const auto* d = dict.dictionary();
    const auto* value = d ? d->find(key) : nullptr;
    return value ? value->string() : nullptr;
}

// The item never shown in the summary: the panel of the driver's own options.
constexpr const char* kNeverSummarised = "screen_driveroptions";

} // namespace

// ---- menu list

QVMenuList::QVMenuList() : capsDB_(QVDisplayTexts::capsDB()) {}

// The order matters: the rows come first because the target names and the cells are both built
// from them, and the data source is set before QV_loadCapsDB reloads the table and selects a row.
void QVMenuList::awakeFromNib() {
    capsDB_ = QVDisplayTexts::capsDB();
    QV_assertUserDefinedRuntimeAttributes();
    rowSettings_ = QV_loadPlist();
    targetItemNames_ = QV_targetItemNames();
    QV_loadTableData();
    if (const auto self = sharedAs<QVMenuList>()) {
        setDelegate(self);
        setDataSource(self);
    }
    // The initial value is written before the selection is worked out, so the list opens on the
    // row of that value. Observing starts after both.
    QV_loadInitialMenu();
    QV_loadCapsDB();
    QV_observeDatabase(capsDB_, *this, &QVMenuList::QV_onPSDItemValueChanged);
    DebugToolTip::addDebugToolTipToView(this);
}

// Each step passes its failure on as null or nullopt, so a missing file, unreadable data, a root
// that is no dictionary and a "rows" entry that is no array all end in the same empty list. The
// rows are returned as a copy because the parsed list is local.
platform::PropertyList::Array QVMenuList::QV_loadPlist() const {
    const auto bundle = QVDisplayTexts::bundle();
    const auto text = readFileText(bundle->pathForResource(plistName_, "plist"));
    const auto list = text ? platform::propertyListFromData(*text) : std::nullopt;
    const auto* dict = list ? list->dictionary() : nullptr;
    const auto* rows = dict ? dict->find("rows") : nullptr;
    if (rows == nullptr || rows->array() == nullptr) {
        return {};
    }
    return *rows->array();
}

// These names are the filter for QV_onPSDItemValueChanged. Items named inside cells belong here
// because their value texts are part of the cells, which go stale when such an item changes.
// Duplicates are kept and do no harm to a membership test.
std::vector<std::string> QVMenuList::QV_targetItemNames() const {
    std::vector<std::string> names{itemName_, initialItemName};
    for (const auto& row : rowSettings_) {
        for (const auto& cell : row.array() ? *row.array() : platform::PropertyList::Array{}) {
            if (const std::string* item = stringEntry(cell, "item")) {
                names.push_back(*item);
            }
        }
    }
    return names;
}

// Builds the shown cells only; the raw "text" entries stay in rowSettings_, where QV_loadCapsDB
// and the selection handler read them. The shown text may be translated and have a value appended,
// so it must not be compared with the stored value.
void QVMenuList::QV_loadTableData() {
    const auto bundle = QVDisplayTexts::bundle();
    std::vector<std::vector<std::shared_ptr<QVCustomCell>>> rows;
    for (const auto& row : rowSettings_) {
        std::vector<std::shared_ptr<QVCustomCell>> cells;
        for (const auto& cell : row.array() ? *row.array() : platform::PropertyList::Array{}) {
            const std::string* key = stringEntry(cell, "text");
            std::string text = QVDisplayTexts::localizedString(key ? *key : "");
            // The item's value text is joined directly to the localized text with no separator, so
            // a "text" of "Size " and a value shown as "Large" give "Size Large". An unknown item
            // leaves the text alone.
            if (const std::string* itemName = stringEntry(cell, "item"); itemName && capsDB_) {
                if (const PSDItemPtr item = capsDB_->item(*itemName)) {
                    text += item->localizeValue(item->value(), bundle.get());
                }
            }
            std::vector<std::shared_ptr<platform::NSImage>> images;
            const auto* dict = cell.dictionary();
            const auto* names = dict ? dict->find("images") : nullptr;
            for (const auto& name :
                 names && names->array() ? *names->array() : platform::PropertyList::Array{}) {
                // Entries that are no string and images that can't be found are left out, so a
                // cell can hold fewer images than its "images" array names.
                if (name.string() != nullptr) {
                    if (auto image = QV_bundleImageNamed(*name.string())) {
                        images.push_back(std::move(image));
                    }
                }
            }
            cells.push_back(std::make_shared<QVCustomCell>(std::move(text), std::move(images)));
        }
        rows.push_back(std::move(cells));
    }
    // The finished rows replace the old ones in one step, and rowList_ keeps one entry for each
    // entry of rowSettings_, so a row index means the same row in both.
    rowList_ = std::move(rows);
}

// Overwrites the current value of itemName_ whenever the initial item has a value; without that
// item or its value, nothing changes. A copy is stored so that the two items don't share one value
// object.
void QVMenuList::QV_loadInitialMenu() {
    const PSDItemPtr initial = capsDB_ ? capsDB_->item(initialItemName) : nullptr;
    if (initial && initial->value()) {
        (void)capsDB_->setValue(initial->value()->copy(), itemName_);
    }
}

// A cell without a "text" adds an empty string, so each cell keeps its position. Rows [[A, B],
// [C]] give A, B, C, where index 1 is B of row 0 and not a text of row 1.
std::vector<std::string> QVMenuList::createTextList(const platform::PropertyList::Array& rows) {
    std::vector<std::string> texts;
    for (const auto& row : rows) {
        for (const auto& cell : row.array() ? *row.array() : platform::PropertyList::Array{}) {
            const std::string* text = stringEntry(cell, "text");
            texts.push_back(text ? *text : "");
        }
    }
    return texts;
}

// Wraps the one row in an array to reuse createTextList. The result is empty for an index past the
// end or a row that is no array, and otherwise has one text for each cell.
std::vector<std::string> QVMenuList::rowTexts(std::size_t row) const {
    std::vector<std::string> texts;
    if (row < rowSettings_.size() && rowSettings_[row].array() != nullptr) {
        texts = createTextList(platform::PropertyList::Array{rowSettings_[row]});
    }
    return texts;
}

// Selecting a row here would reach tableViewSelectionDidChange and write to the database as if the
// user had chosen it. loading_ blocks that, so it must stay set until the selection is done.
void QVMenuList::QV_loadCapsDB() {
    loading_ = true;
    QV_loadTableData();
    reloadData();
    const PSDItemPtr item = capsDB_ ? capsDB_->item(itemName_) : nullptr;
    const std::string stored =
        item && item->value() ? item->value()->stringValue().value_or("") : "";
    // A row of several cells is chosen by any of its own cells' texts, not by the entry of
    // the flat text list at the row's index (which belongs to another row's cell).
    long chosen = 0;
    // The first matching row wins, so rows should not share texts. With rows [[A, B], [C]], a
    // stored B selects row 0 and C selects row 1. A missing value counts as "" and so matches a
    // cell that has no "text".
    for (std::size_t row = 0; row < rowSettings_.size(); ++row) {
        const auto texts = rowTexts(row);
        if (std::find(texts.begin(), texts.end(), stored) != texts.end()) {
            chosen = static_cast<long>(row);
            break;
        }
    }
    // chosen stays 0 when nothing matches, which is a valid row only if the table has rows, hence
    // the check.
    if (numberOfRows() > 0) {
        selectRowIndexes(platform::IndexSet(static_cast<std::uint64_t>(chosen)), false);
    }
    loading_ = false;
}

// Writes the raw "text" of the row's first cell, not the localized text shown. For a row [A, B]
// the click stores A, even though QV_loadCapsDB would also select that row for a stored B.
void QVMenuList::tableViewSelectionDidChange(const platform::Notification&) {
    const long row = selectedRow();
    if (loading_ || row < 0 || !capsDB_) {
        return;
    }
    const auto texts = rowTexts(static_cast<std::size_t>(row));
    // A row that is no array, or an empty one, has no text to store and leaves the item unchanged.
    if (texts.empty()) {
        return;
    }
    (void)capsDB_->setValue(Value::valueWithString(texts.front()), itemName_);
}

// itemName_ is among the target names, so a change of the list's own item also comes through here.
// The reload then selects under loading_, which keeps it from writing the value again.
void QVMenuList::QV_onPSDItemValueChanged(const PSDItemList& items) {
    if (containsPSDItemNames(items, targetItemNames_)) {
        QV_loadCapsDB();
    }
}

// Only the first column is tested: if it has an identifier, those from the nib are all kept; if
// not, every column is renumbered, so three columns become "0", "1" and "2".
void QVMenuList::QV_setColumnIndentifiers(platform::NSTableView& table) {
    const auto& columns = table.tableColumns();
    if (columns.empty() || !columns.front()->identifier().empty()) {
        return;
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        columns[i]->setIdentifier(std::to_string(i));
    }
}

long QVMenuList::numberOfRowsInTableView(platform::NSTableView& tableView) {
    QV_setColumnIndentifiers(tableView);
    return static_cast<long>(rowList_.size());
}

// Finds a cell by the column's position in this table, not by its identifier. Null covers a
// missing column, a column of another table and a row with fewer cells than the table has columns,
// so rows may differ in length.
std::shared_ptr<QVCustomCell> QVMenuList::cellAt(platform::NSTableColumn* column, long row) const {
    if (column == nullptr || row < 0 || static_cast<std::size_t>(row) >= rowList_.size()) {
        return nullptr;
    }
    const long index = indexOfTableColumn(column);
    const auto& cells = rowList_[static_cast<std::size_t>(row)];
    if (index < 0 || static_cast<std::size_t>(index) >= cells.size()) {
        return nullptr;
    }
    return cells[static_cast<std::size_t>(index)];
}

platform::ObjectValue
QVMenuList::tableViewObjectValueForTableColumn(platform::NSTableView&,
                                               platform::NSTableColumn* tableColumn, long row) {
    // A place without a cell gives an empty object value, not an empty string.
    const auto cell = cellAt(tableColumn, row);
    return cell ? platform::ObjectValue(cell->stringValue()) : platform::ObjectValue();
}

std::shared_ptr<platform::NSCell>
QVMenuList::tableViewDataCellForTableColumn(platform::NSTableView&,
                                            platform::NSTableColumn* tableColumn, long row) {
    // Hands out the very cell kept in rowList_, with its text and images, so changing it changes
    // the list's own data until the next rebuild.
    return cellAt(tableColumn, row);
}

// ---- outline view

std::vector<std::shared_ptr<platform::Object>> DefaultExpandTreeView::rootItems() {
    std::vector<std::shared_ptr<platform::Object>> items;
    const auto source = outlineDataSource();
    if (!source) {
        return items;
    }
    // A null item stands for the invisible root, so this asks for the top level only; deeper
    // levels are reached by the recursive expand and collapse calls.
    const long count = source->outlineViewNumberOfChildrenOfItem(*this, nullptr);
    for (long i = 0; i < count; ++i) {
        items.push_back(source->outlineViewChildOfItem(*this, i, nullptr));
    }
    return items;
}

// Opening happens at the first draw only, so items the user closes later stay closed. The data
// source must be set before that draw, because the flag is used up even when there are no root
// items.
void DefaultExpandTreeView::viewWillDraw() {
    if (!expandedOnce_) {
        expandedOnce_ = true;
        for (const auto& item : rootItems()) {
            expandItem(item, true);
        }
    }
    // The base class runs last so that it prepares the drawing with the items already opened.
    platform::NSOutlineView::viewWillDraw();
}

// Works whatever the state of expandedOnce_, so it can reopen a tree that was closed after its
// first draw.
void DefaultExpandTreeView::expandAll(const std::shared_ptr<platform::Object>&) {
    for (const auto& item : rootItems()) {
        expandItem(item, true);
    }
    setNeedsDisplay(true);
}

// The nested items are closed as well, so opening a root item again shows its children closed.
void DefaultExpandTreeView::collapseAll(const std::shared_ptr<platform::Object>&) {
    for (const auto& item : rootItems()) {
        collapseItem(item, true);
    }
    setNeedsDisplay(true);
}

// ---- text sizes

platform::NSSize QV_lineSizeWithMultilineText(const std::string& text,
                                              const platform::NSFont& font) {
    const double largest = std::numeric_limits<float>::max();
    const auto used = [&font, largest](const std::string& t) {
        platform::TextAttributes attributes;
        attributes.font = font;
        return platform::usedSizeInContainer(platform::AttributedString(t, attributes),
                                             platform::NSMakeSize(largest, largest), 0);
    };
    if (text.empty()) {
        return platform::NSMakeSize(0, used("a\n\na").height - used("a\na").height);
    }
    return used(text);
}

platform::NSSize drawingSizeForFont(const std::string& text, const platform::NSFont& font) {
    return QV_lineSizeWithMultilineText(text, font);
}

// ---- settings summary tree

ConfigTreeItem::ConfigTreeItem(std::optional<std::string> stringValue, List children)
    : stringValue_(std::move(stringValue)), childList_(std::move(children)) {}

std::shared_ptr<ConfigTreeItem>
ConfigTreeItem::configTreeItemWithStringValue(std::optional<std::string> stringValue,
                                              List children) {
    return std::make_shared<ConfigTreeItem>(std::move(stringValue), std::move(children));
}

// find gives npos, the largest size, when a colon is absent, so min picks the earlier colon, or
// the whole text when there is none. "Size: big" becomes "Size:", and "Size" becomes "Size:" too.
// The cut falls before the full-width colon's first byte, so no character is split.
std::string ConfigTreeItem::QV_colonWithString(const std::string& text) {
    const std::size_t ascii = text.find(':');
    const std::size_t fullWidth = text.find("\uFF1A");
    return text.substr(0, std::min(ascii, fullWidth)) + ":";
}

std::string ConfigTreeItem::QV_localizedItemNameWithPSDItem(const PSDItem& item,
                                                            const platform::Bundle& bundle) {
    const std::string key = item.name() + "_detail";
    const std::string detail = bundle.localizedString(key, "");
    // A lookup without a translation gives the key back, so a result equal to the key means there
    // is no detail text. A detail text is used exactly as it stands, with no colon added.
    if (detail != key) {
        return detail;
    }
    return QV_colonWithString(ZADILocalizer::localizedNameForItem(item));
}

std::optional<ConfigTreeItem::List>
ConfigTreeItem::itemsWithJsonName(const std::string& name, const CapsDB& capsDB,
                                  const platform::Bundle& bundle) {
    const auto text = readFileText(bundle.pathForResource(name, "json"));
    const auto json = text ? platform::propertyListFromJSON(*text) : std::nullopt;
    if (!json) {
        return std::nullopt;
    }
    return QV_parseJsonList(*json, capsDB, bundle);
}

// An element is either a plain item name or an object, which can add conditions and children.
// Elements that yield no node are dropped, and a list left with none gives nullopt, so callers
// never receive an empty list.
std::optional<ConfigTreeItem::List>
ConfigTreeItem::QV_parseJsonList(const platform::PropertyList& list, const CapsDB& capsDB,
                                 const platform::Bundle& bundle) {
    const auto* elements = list.array();
    if (elements == nullptr || elements->empty()) {
        return std::nullopt;
    }
    List nodes;
    for (const auto& element : *elements) {
        if (const std::string* itemName = element.string()) {
            // The driver's own options are never summarised, listed by name or in an object.
            const PSDItemPtr item =
                *itemName == kNeverSummarised ? nullptr : capsDB.item(*itemName);
            if (item) {
                // A plain name makes a two-level branch: the item's name with a colon, and below
                // it a single leaf with the value text. The "_detail" text is not looked up here,
                // only for objects.
                nodes.push_back(configTreeItemWithStringValue(
                    QV_colonWithString(ZADILocalizer::localizedNameForItem(*item)),
                    {configTreeItemWithStringValue(item->localizeValue(item->value(), &bundle))}));
            }
        } else if (auto node = QV_parseJsonDict(element, capsDB, bundle)) {
            nodes.push_back(std::move(node));
        }
    }
    if (nodes.empty()) {
        return std::nullopt;
    }
    return nodes;
}

// Null means that the whole branch is left out, nested children included, since they are parsed
// only after the conditions and the item have passed.
std::shared_ptr<ConfigTreeItem> ConfigTreeItem::QV_parseJsonDict(const platform::PropertyList& dict,
                                                                 const CapsDB& capsDB,
                                                                 const platform::Bundle& bundle) {
    const auto* object = dict.dictionary();
    if (object == nullptr) {
        return nullptr;
    }
    // An object without a "conditions" array is shown unconditionally. Entries that are no string
    // are ignored rather than failing the check.
    if (const auto* conditions = object->find("conditions");
        conditions != nullptr && conditions->array() != nullptr) {
        std::vector<std::string> texts;
        for (const auto& condition : *conditions->array()) {
            if (condition.string() != nullptr) {
                texts.push_back(*condition.string());
            }
        }
        if (!ConditionCheck::isSatisfyConditions(texts, capsDB)) {
            return nullptr;
        }
    }
    const std::string* itemName = stringEntry(dict, "item");
    const PSDItemPtr item = itemName ? capsDB.item(*itemName) : nullptr;
    if (!item || item->name() == kNeverSummarised) {
        return nullptr;
    }
    std::optional<std::string> valueText = item->localizeValue(item->value(), &bundle);
    // Items named in this list show the value's own localized text instead of the one the item
    // makes with the bundle. If such an item has no value, the leaf has no text. The file is read
    // again for each object that gets this far.
    const auto listed =
        readFileText(bundle.pathForResource("configlist_localizestringitem", "plist"));
    const auto names = listed ? platform::propertyListFromData(*listed) : std::nullopt;
    if (names && names->array() != nullptr) {
        for (const auto& name : *names->array()) {
            if (name.string() != nullptr && *name.string() == item->name()) {
                valueText = item->value() ? item->value()->localizedValue() : std::nullopt;
                break;
            }
        }
    }
    // The value leaf comes first and is present even without a text; nested nodes follow it. An
    // object for "Size" with one child entry gives "Size:" over the value leaf and then the
    // child's branch.
    List children{configTreeItemWithStringValue(valueText)};
    if (const auto* nested = object->find("children")) {
        if (auto more = QV_parseJsonList(*nested, capsDB, bundle)) {
            children.insert(children.end(), more->begin(), more->end());
        }
    }
    return configTreeItemWithStringValue(QV_localizedItemNameWithPSDItem(*item, bundle),
                                         std::move(children));
}

// A successful build is kept, so the tree shows the values of that moment and later changes don't
// alter it. If there is no database or no node, rootList_ stays unset and the next call tries
// again.
void ConfigTreeDataSource::prepareRootList() {
    if (rootList_) {
        return;
    }
    const auto capsDB = QVDisplayTexts::capsDB();
    if (capsDB) {
        rootList_ =
            ConfigTreeItem::itemsWithJsonName("configlist", *capsDB, *QVDisplayTexts::bundle());
    }
}

// Anything that is no ConfigTreeItem, null included, counts as the root. The list is prepared here
// and in outlineViewChildOfItem, so the outline view may call either one first.
long ConfigTreeDataSource::outlineViewNumberOfChildrenOfItem(
    platform::NSOutlineView&, const std::shared_ptr<platform::Object>& item) {
    prepareRootList();
    if (const auto node = std::dynamic_pointer_cast<ConfigTreeItem>(item)) {
        return static_cast<long>(node->childList().size());
    }
    return rootList_ ? static_cast<long>(rootList_->size()) : 0;
}

std::shared_ptr<platform::Object>
ConfigTreeDataSource::outlineViewChildOfItem(platform::NSOutlineView&, long index,
                                             const std::shared_ptr<platform::Object>& item) {
    prepareRootList();
    const auto node = std::dynamic_pointer_cast<ConfigTreeItem>(item);
    // Points into the node's own list or into rootList_ without copying; node keeps the former
    // alive until the return.
    const ConfigTreeItem::List* list =
        node ? &node->childList() : (rootList_ ? &*rootList_ : nullptr);
    if (list == nullptr || index < 0 || static_cast<std::size_t>(index) >= list->size()) {
        return nullptr;
    }
    return (*list)[static_cast<std::size_t>(index)];
}

// The root counts as expandable even when it has no nodes, while a node needs at least one child,
// so value leaves don't open.
bool ConfigTreeDataSource::outlineViewIsItemExpandable(
    platform::NSOutlineView&, const std::shared_ptr<platform::Object>& item) {
    const auto node = std::dynamic_pointer_cast<ConfigTreeItem>(item);
    return !node || !node->childList().empty();
}

platform::ObjectValue ConfigTreeDataSource::outlineViewObjectValueForTableColumnByItem(
    platform::NSOutlineView&, platform::NSTableColumn*,
    const std::shared_ptr<platform::Object>& item) {
    const auto node = std::dynamic_pointer_cast<ConfigTreeItem>(item);
    if (!node) {
        return platform::ObjectValue(std::string());
    }
    // A node without a text gives an empty object value, whereas the root above gives an empty
    // string. The column is not consulted, so every column shows the same text.
    return node->stringValue() ? platform::ObjectValue(*node->stringValue())
                               : platform::ObjectValue();
}

// ---- registrations

namespace {

// Registered while the program's static objects are set up. Beyond the properties shared by bound
// views, initialItemName is made settable by name, and it must be set before awakeFromNib, which
// reads it.
const platform::ClassRegistrar kQVMenuList(platform::describeClass<QVMenuList>(
    "QZ52M7K4_CLS_QVMenuList", "NSTableView",
    boundViewProperties<QVMenuList>() +
        std::vector<platform::PropertyDescriptor>{platform::property<QVMenuList>(
            "initialItemName", [](const QVMenuList& m) { return m.initialItemName; },
            [](QVMenuList& m, std::string name) { m.initialItemName = std::move(name); })}));

// Ties the action names to the methods, so a control can send them by name. Renaming a method is
// harmless, but the strings must stay in step with whatever sends them.
const platform::ClassRegistrar
    kDefaultExpandTreeView(platform::describeClass<DefaultExpandTreeView>(
        "QZ52M7K4_CLS_DefaultExpandTreeView", "NSOutlineView", {},
        {platform::action<DefaultExpandTreeView>("expandAll:", &DefaultExpandTreeView::expandAll),
         platform::action<DefaultExpandTreeView>("collapseAll:",
                                                 &DefaultExpandTreeView::collapseAll)}));

// Adds no properties or actions, as the data source takes its resource name from the code and
// builds its tree on demand.
const platform::ClassRegistrar kConfigTreeDataSource(platform::describeClass<ConfigTreeDataSource>(
    "QZ52M7K4_CLS_ConfigTreeDataSource", platform::RootClassName));

} // namespace

} // namespace qz

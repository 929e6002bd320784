// The table view bound to a table item, its cell values and the image-and-text cell.
#include "dialog/controls/qvtableview.h"

#include "base/driverlog.h"
#include "dialog/controls/debugaids.h"
#include "dialog/controls/displaytexts.h"
#include "model/constraints/conditioncheck.h"
#include "platform/appkit/registration.h"
#include "platform/appkit/window.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/notificationcenter.h"
#include "platform/foundation/plist.h"
#include "platform/graphics/graphicscontext.h"
#include "platform/graphics/image.h"
#include "platform/graphics/text.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

namespace qz {

namespace {

// Shows a table item of the database as rows of cell objects that can be filtered, sorted and
// edited. QV_loadCapsDB builds tableData_ from the item and the data source methods serve it;
// filtering and sorting change these shown rows, not the item, and keep the earlier ones in
// tableDataBackup_. Each shown row carries modelIndex, its row in the item, through which the edit
// actions change the item before they write its value to the database. A change notification for
// the item loads the rows again. ImageTextCell draws a cell object as an image, a text and an
// optional line.
constexpr const char* kDidLoadNotification = "TableViewDidLoadFromDBNotification";

const platform::PropertyList* entry(const platform::PropertyList::Dictionary& dict,
                                    const char* key) {
    return dict.find(key);
}

// An absent entry and one that is not a string both give nullopt, which stays distinct from an
// empty string. The filter code relies on this: an empty "searchKey" is a fixed key, and only an
// absent one makes it look at "searchKeyItem".
std::optional<std::string> stringEntry(const platform::PropertyList::Dictionary& dict,
                                       const char* key) {
    const auto* value = entry(dict, key);
    if (value == nullptr || value->string() == nullptr) {
        return std::nullopt;
    }
    return *value->string();
}

// A boolean entry read as the platform reads a boolean value (absent: false).
bool boolEntry(const platform::PropertyList::Dictionary& dict, const char* key) {
    const auto* value = entry(dict, key);
    if (value == nullptr) {
        return false;
    }
    if (const auto flag = value->boolean()) {
        return *flag;
    }
    if (const auto number = value->integer()) {
        return *number != 0;
    }
    // Only the first character of a string counts: "YES", "true" and "1" are true, while "NO",
    // "01" and an empty string are false.
    if (const auto* text = value->string()) {
        const char c = text->empty() ? '\0' : (*text)[0];
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    return false;
}

// The decimal number at the start of the text (leading blanks skipped), 0 without one.
double leadingNumber(const std::string& text) {
    // Text after the number is ignored, so "210 mm" gives 210 and "A4" gives 0. The decimal
    // separator is that of the current C locale.
    return std::strtod(text.c_str(), nullptr);
}

std::optional<platform::PropertyList> readPlist(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (path.empty() || !in) {
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return platform::propertyListFromData(bytes.str());
}

} // namespace

// ---- cell values

ImageTextCellObject::ImageTextCellObject(std::string value, std::optional<std::string> localized,
                                         std::shared_ptr<platform::NSImage> image, bool isDrawLine)
    : stringValue_(std::move(value)), localizedValue_(localized.value_or(stringValue_)),
      image_(std::move(image)), isDrawLine_(isDrawLine) {}

std::shared_ptr<ImageTextCellObject> ImageTextCellObject::cellWithValue(std::string value) {
    return std::make_shared<ImageTextCellObject>(std::move(value));
}

// Orders by the stored string, character by character, and not by the localized text, so "10"
// comes before "9".
platform::ComparisonResult ImageTextCellObject::compare(const CellObjectIF& other) const {
    const int order = stringValue_.compare(other.stringValue());
    if (order < 0) {
        return platform::ComparisonResult::OrderedAscending;
    }
    return order > 0 ? platform::ComparisonResult::OrderedDescending
                     : platform::ComparisonResult::OrderedSame;
}

std::shared_ptr<ImageTextCellObject> ImageTextCellObject::copy() const {
    return std::make_shared<ImageTextCellObject>(stringValue_, localizedValue_, image_,
                                                 isDrawLine_);
}

ImageTextTreeObject::ImageTextTreeObject(std::string value, std::optional<std::string> localized,
                                         std::shared_ptr<platform::NSImage> image, bool isDrawLine,
                                         const std::shared_ptr<ImageTextTreeObject>& parent)
    : ImageTextCellObject(std::move(value), std::move(localized), std::move(image), isDrawLine),
      parent_(parent) {}

// ---- the image-and-text cell

std::shared_ptr<platform::NSCell> ImageTextCell::copy() const {
    return std::make_shared<ImageTextCell>(*this);
}

platform::NSSize ImageTextCell::cellSize() const {
    platform::NSSize size = platform::NSTextFieldCell::cellSize();
    // Only the height takes the cell's image into account; the width stays that of the base class.
    if (const auto image = this->image()) {
        size.height = std::max(size.height, image->size().height);
    }
    return size;
}

// Scales the image to a height of 16 and keeps its proportions, so 64 by 32 becomes 32 by 16. The
// returned size tells QV_drawText how far to move the text to the right. No image, or one without
// height, gives 0 by 0, which also keeps the division from having a zero divisor.
platform::NSSize ImageTextCell::QV_drawImage(platform::NSRect rect, platform::NSView&,
                                             const std::shared_ptr<platform::NSImage>& image) {
    if (!image || image->size().height <= 0) {
        return platform::NSMakeSize(0, 0);
    }
    const platform::NSSize size =
        platform::NSMakeSize(image->size().width * 16 / image->size().height, 16);
    if (platform::GraphicsContext* context = platform::GraphicsContext::currentContext()) {
        context->drawImage(
            image, platform::NSMakeRect(rect.origin.x + 3, rect.origin.y, size.width, size.height));
    }
    return size;
}

platform::NSRect ImageTextCell::QV_drawText(platform::NSRect rect, platform::NSView& view,
                                            const std::string& text,
                                            platform::NSSize imageSize) const {
    // In a cell at x 100, an image 32 wide is drawn from 103 and the text starts at 100 + 3 + 32 +
    // 3 = 138. Without an image the text starts at 103.
    double left = rect.origin.x + 3;
    if (imageSize.width > 0) {
        left += imageSize.width + 3;
    }
    // The lower bound of 0 keeps the width from turning negative in a column narrower than the
    // image and its gaps.
    const platform::NSRect textRect = platform::NSMakeRect(
        left, rect.origin.y, std::max(0.0, rect.origin.x + rect.size.width - left),
        rect.size.height);
    // The highlight colour is used only while this view has the focus in the key window. A
    // selected row elsewhere keeps the normal text colour.
    const auto window = view.window();
    const bool active = isHighlighted() && window && window->isKeyWindow() &&
                        window->firstResponder().get() == &view;
    platform::TextAttributes attributes;
    attributes.foregroundColor =
        active ? platform::NSColor::highlightColor() : platform::NSColor::textColor();
    if (platform::GraphicsContext* context = platform::GraphicsContext::currentContext()) {
        context->drawAttributedStringInRect(platform::AttributedString(text, attributes), textRect);
    }
    return textRect;
}

platform::NSRect ImageTextCell::drawLine(platform::NSRect, platform::NSView&,
                                         platform::NSRect textRect, const std::string& text) {
    platform::TextAttributes attributes;
    attributes.foregroundColor = platform::NSColor::blueColor();
    const double textWidth =
        platform::sizeOfAttributedString(platform::AttributedString(text, attributes)).width;
    const double y = textRect.origin.y + textRect.size.height / 2;
    const double x = textRect.origin.x + textWidth + 3;
    const platform::NSRect line = platform::NSMakeRect(x, y, 300, 0);
    if (platform::GraphicsContext* context = platform::GraphicsContext::currentContext()) {
        // Saving and restoring the state keeps the blue stroke and the line width from reaching
        // whatever is drawn next in the same context.
        context->saveGraphicsState();
        context->setStrokeColor(platform::NSColor::blueColor());
        context->setLineWidth(1);
        platform::BezierPath path;
        path.moveTo(platform::NSMakePoint(x, y));
        path.lineTo(platform::NSMakePoint(x + 300, y));
        context->strokePath(path);
        context->restoreGraphicsState();
    }
    return line;
}

void ImageTextCell::drawInteriorWithFrame(platform::NSRect cellFrame,
                                          platform::NSView& controlView) {
    // Any other kind of object value is left to the standard text cell.
    const auto object = std::dynamic_pointer_cast<ImageTextCellObject>(objectValue().object());
    if (!object) {
        platform::NSTextFieldCell::drawInteriorWithFrame(cellFrame, controlView);
        return;
    }
    // The order matters: the image's size places the text, and the text's rectangle places the
    // line.
    const platform::NSSize imageSize = QV_drawImage(cellFrame, controlView, object->image());
    const platform::NSRect textRect =
        QV_drawText(cellFrame, controlView, object->localizedValue(), imageSize);
    if (object->isDrawLine()) {
        (void)drawLine(cellFrame, controlView, textRect, object->localizedValue());
    }
}

// ---- the table view

QVTableView::QVTableView() : capsDB_(QVDisplayTexts::capsDB()) {}

void QVTableView::initWithCoder(platform::NSCoder& coder) {
    platform::NSTableView::initWithCoder(coder);
    capsDB_ = QVDisplayTexts::capsDB();
}

void QVTableView::awakeFromNib() {
    // A second call would observe the database twice and build the columns anew. The flag is set
    // before the setup starts, so a call made during the setup returns here too.
    if (awoken_) {
        return;
    }
    awoken_ = true;
    QV_assertUserDefinedRuntimeAttributes();
    const auto self = sharedAs<QVTableView>();
    // A data source or delegate that is already connected takes precedence; the table serves
    // itself only where there is none.
    if (!dataSource() && self) {
        setDataSource(self);
    }
    if (!delegate() && self) {
        setDelegate(self);
    }
    // Without automatic resizing the columns keep the widths that QV_initView gives them when the
    // table changes its size.
    setColumnAutoresizingStyle(platform::NSTableViewColumnAutoresizingStyle::None);
    // The columns must exist before the load, because QV_updateColumnOrder, which the load calls,
    // only rearranges columns already in the table.
    QV_initView();
    QV_observeDatabase(capsDB_, *this, &QVTableView::QV_onPSDItemValueChanged);
    QV_loadCapsDB();
    DebugToolTip::addDebugToolTipToView(this);
}

// An empty name, a missing database and an item that is not a table all give nullptr, so callers
// need a single check. Callers that change the returned item must hand its value to capsDB_
// afterwards, as the edit actions do.
TableItemPtr QVTableView::tableItemCopy(const std::string& name) const {
    if (!capsDB_ || name.empty()) {
        return nullptr;
    }
    return std::dynamic_pointer_cast<TableItem>(capsDB_->item(name));
}

void QVTableView::QV_initView() {
    // The loop runs over a copy of the list, since each removal changes the table's own.
    for (const auto& column : std::vector(tableColumns())) {
        removeTableColumn(column);
    }
    const TableItemPtr item = tableItemCopy(itemName_);
    if (!item) {
        return;
    }
    const auto bundle = QVDisplayTexts::bundle();
    for (const std::string& name : item->columnNameList()) {
        auto column = std::make_shared<platform::NSTableColumn>(name);
        column->setHeaderCell(
            std::make_shared<platform::NSTableHeaderCell>(bundle->localizedString(name, "")));
        // The header text sets the width, with 80 as the minimum: a header 120 wide gives 120, one
        // 45 wide gives 80.
        const double natural = column->headerCell()->cellSize().width;
        column->setWidth(std::max(natural, 80.0));
        // The column name doubles as the sort key, which lets the sort look it up directly in a
        // row's cells.
        if (sortable) {
            column->setSortDescriptorPrototype(platform::SortDescriptor{name, true});
        }
        addTableColumn(column);
    }
}

void QVTableView::QV_loadCapsDB() {
    const TableItemPtr item = tableItemCopy(itemName_);
    if (!item) {
        return;
    }
    // The enabled state comes before the comparison of values, because a constraint can change
    // while the value stays the same.
    const bool enabled = !item->isConstrained();
    if (isEnabled() != enabled) {
        setEnabled(enabled);
    }
    // An unchanged value leaves the rows alone, and with them any filter or sort order in effect.
    if (currentValue_ && currentValue_->isEqual(item->value())) {
        return;
    }
    std::vector<QVTableRow> rows;
    long index = 0;
    for (const TableRow& row : item->rowList()) {
        QVTableRow shown;
        // The index is counted in item order, before filtering and sorting, so it stays the way
        // back from a shown row to its item row.
        shown.modelIndex = index++;
        for (const std::string& column : item->columnNameList()) {
            const auto found = row.find(column);
            // A row without an entry for the column gets a cell object with empty stored text, so
            // each loaded row has an object for each of the item's columns.
            const TableItemCellPtr cell = found == row.end() ? nullptr : found->second;
            const std::string stored = cell ? cell->stringValue().value_or("") : "";
            const auto display = cell ? cell->localizedValue() : std::nullopt;
            // The stored text serves sorting and equality; the localized text is what gets drawn
            // and what the numeric operators read.
            shown.cells[column] = std::make_shared<ImageTextCellObject>(
                stored,
                QVDisplayTexts::choiceTextOfValue(column, Value::valueWithString(stored, display)));
        }
        rows.push_back(std::move(shown));
    }
    tableData_ = std::move(rows);
    // The backup belongs to the former rows. If it were kept, restoreFiltering would bring back
    // outdated data, and backupUnFilteredData would not save the new rows.
    tableDataBackup_.reset();
    // A copy is kept because the edit actions change the item in place. A shared value could
    // change along with it, and the comparison above would then miss the edit.
    currentValue_ = item->value() ? item->value()->copy() : nullptr;
    QV_updateColumnOrder();
    if (!filterConfig.empty()) {
        // False, because nobody pressed a search button here: a blank search key must not raise an
        // alert during a load.
        filtering(false);
    }
    reloadData();
    // Posted last, so observers find the rows, the column order and the filter already in place.
    platform::NotificationCenter::defaultCenter().postNotificationName(
        kDidLoadNotification, sharedAs<platform::Object>());
}

// Puts the always-displayed columns first, then those named by the order item, and hides the rest
// behind them. With "name" always displayed, the order "size:type;name" and the columns type,
// name, size, color, the result is name, size, type and a hidden color. The second "name" finds
// its column already added and has no effect.
void QVTableView::QV_updateColumnOrder() {
    if (columnOrderItem.empty() || !capsDB_) {
        return;
    }
    const PSDItemPtr orderItem = capsDB_->item(columnOrderItem);
    const std::string order =
        orderItem && orderItem->value() ? orderItem->value()->stringValue().value_or("") : "";
    std::vector<std::string> shown;
    if (const auto always = QV_loadFilterConfigWithPlist("always_display_column")) {
        for (const auto& name : *always) {
            if (name.string() != nullptr) {
                shown.push_back(*name.string());
            }
        }
    }
    std::string piece;
    // The appended ":" closes the last piece, which would otherwise never be stored. Empty pieces,
    // as in "a::b", are dropped.
    for (const char c : order + ":") {
        if (c == ':' || c == ';' || c == ',') {
            if (!piece.empty()) {
                shown.push_back(piece);
            }
            piece.clear();
        } else {
            piece += c;
        }
    }
    // This copy keeps the column objects alive while the table holds none of them, so they return
    // with their widths and sort settings.
    const std::vector<std::shared_ptr<platform::NSTableColumn>> former = tableColumns();
    for (const auto& column : former) {
        removeTableColumn(column);
    }
    std::vector<bool> added(former.size(), false);
    for (const std::string& name : shown) {
        for (std::size_t i = 0; i < former.size(); ++i) {
            if (!added[i] && former[i]->identifier() == name) {
                addTableColumn(former[i]);
                added[i] = true;
                break;
            }
        }
    }
    // Columns that no list names are added back as well, since a later call can only show what is
    // still in the table.
    for (std::size_t i = 0; i < former.size(); ++i) {
        if (!added[i]) {
            addTableColumn(former[i]);
        }
    }
    for (const auto& column : tableColumns()) {
        column->setHidden(std::find(shown.begin(), shown.end(), column->identifier()) ==
                          shown.end());
    }
}

// Items other than the bound one are ignored. A repeated entry costs little, because the load
// returns early on an unchanged value.
void QVTableView::QV_onPSDItemValueChanged(const PSDItemList& items) {
    for (const auto& item : items) {
        if (item && item->name() == itemName_) {
            QV_loadCapsDB();
        }
    }
}

std::optional<platform::PropertyList::Array>
QVTableView::QV_loadFilterConfigWithPlist(const std::string& name) {
    const auto bundle = QVDisplayTexts::bundle();
    const auto list = readPlist(bundle->pathForResource(name, "plist"));
    if (!list || list->array() == nullptr) {
        return std::nullopt;
    }
    return *list->array();
}

// Only a filter run with isCheck set complains about a blank key; the load and restoreThenFilter
// pass false.
bool QVTableView::isShowErrorMessage(const std::optional<std::string>& key, bool isCheck) {
    return isCheck && (!key || key->empty());
}

void QVTableView::showErrorMessage(const std::string& messageKey) {
    QV_showWarningAlert(QVDisplayTexts::localizedString(messageKey));
}

void QVTableView::backupUnFilteredData() {
    // Only the first call after a load or a restore saves the rows. After two filters and a sort
    // the backup still holds the rows from before the first filter, so one restore undoes all
    // three.
    if (!tableDataBackup_) {
        tableDataBackup_ = tableData_;
    }
}

// Applies the configured filters one after the other, each to the rows the previous one left, so a
// row must survive all of them to stay.
void QVTableView::filtering(bool isCheck) {
    const auto filters = QV_loadFilterConfigWithPlist(filterConfig);
    for (const auto& filterValue : filters.value_or(platform::PropertyList::Array{})) {
        const auto* filterDict = filterValue.dictionary();
        if (filterDict == nullptr) {
            continue;
        }
        const auto condition = stringEntry(*filterDict, "condition");
        // A filter whose condition does not hold is skipped; one without a condition always takes
        // part.
        if (condition && !condition->empty() && capsDB_ &&
            !ConditionCheck::isSatisfyConditions(std::vector<std::string>{*condition}, *capsDB_)) {
            continue;
        }
        // A key fixed in the configuration wins over the item named by "searchKeyItem". The blank
        // check covers only the item's key.
        std::optional<std::string> key = stringEntry(*filterDict, "searchKey");
        if (!key) {
            const auto searchItem = stringEntry(*filterDict, "searchKeyItem");
            const PSDItemPtr item = searchItem && capsDB_ ? capsDB_->item(*searchItem) : nullptr;
            key = item && item->value() ? item->value()->stringValue() : std::nullopt;
            if (isShowErrorMessage(key, isCheck)) {
                showErrorMessage("wrn_media_search_blank");
                // The rows narrowed so far stay; the view shows what the data says.
                reloadData();
                return;
            }
        }
        const std::string searchKey = key.value_or("");
        const std::string op = stringEntry(*filterDict, "operator").value_or("");
        // An empty key switches a filter off, except with "==", where it stands for the rows whose
        // stored text is empty.
        if (!searchKey.empty() || op == "==") {
            backupUnFilteredData();
            tableData_ = QV_filteredTableData(
                tableData_, stringEntry(*filterDict, "column").value_or(""), searchKey, op,
                boolEntry(*filterDict, "reverse"), boolEntry(*filterDict, "searchByPSD"));
        }
    }
    reloadData();
}

std::vector<QVTableRow> QVTableView::QV_filteredTableData(const std::vector<QVTableRow>& rows,
                                                          const std::string& columnName,
                                                          const std::string& searchKey,
                                                          const std::string& op, bool reverse,
                                                          bool searchByPSD) {
    std::vector<QVTableRow> kept;
    for (const QVTableRow& row : rows) {
        const auto found = row.cells.find(columnName);
        const ImageTextCellObject* cell = found == row.cells.end() ? nullptr : found->second.get();
        const bool matched = isMatched(cell, searchKey, op, searchByPSD);
        // The operator describes the rows to drop: without reverse a matching row is left out,
        // with reverse only matching rows stay. With "!=" and the key "A4", a row showing "A4
        // Rotated" does not match and stays, while a row "B5" matches and goes. A text search is
        // therefore written with "!=".
        if (matched == reverse) {
            kept.push_back(row);
        }
    }
    return kept;
}

// A missing cell counts as empty text. The operators ">" and "<" compare the leading numbers of
// the displayed text, so "210 mm" is greater than "200". An unknown operator matches nothing,
// which keeps all rows without reverse and drops them all with it.
bool QVTableView::isMatched(const ImageTextCellObject* cell, const std::string& searchKey,
                            const std::string& op, bool searchByPSD) {
    const std::string display = cell ? cell->localizedValue() : "";
    if (op == "==") {
        return isEqual(cell, searchKey, searchByPSD);
    }
    if (op == "!=") {
        return isNotEqual(cell, searchKey, searchByPSD);
    }
    if (op == ">") {
        return leadingNumber(display) > leadingNumber(searchKey);
    }
    if (op == "<") {
        return leadingNumber(display) < leadingNumber(searchKey);
    }
    return false;
}

// Compares the whole stored text, case included; the searchByPSD flag makes no difference here.
bool QVTableView::isEqual(const ImageTextCellObject* cell, const std::string& searchKey, bool) {
    return (cell ? cell->stringValue() : std::string()) == searchKey;
}

// True only if the stored text differs from the key and the searched text does not contain it. For
// the stored text "iso_a4" shown as "A4" and the key "A4", the shown text contains the key and the
// answer is false. With searchByPSD only "iso_a4" is searched, and the answer is true.
bool QVTableView::isNotEqual(const ImageTextCellObject* cell, const std::string& searchKey,
                             bool searchByPSD) {
    const std::string stored = cell ? cell->stringValue() : "";
    const std::string searched = searchByPSD ? stored : (cell ? cell->localizedValue() : "");
    return stored != searchKey && searched.find(searchKey) == std::string::npos;
}

void QVTableView::filter(const std::shared_ptr<platform::Object>&) {
    filtering(true);
}

// Empties the search items first, then brings back the rows saved before the first filter or sort.
// A sort made since then is undone too. Without a backup the rows stay as they are.
void QVTableView::restoreFiltering(const std::shared_ptr<platform::Object>&) {
    const auto filters = QV_loadFilterConfigWithPlist(filterConfig);
    for (const auto& filterValue : filters.value_or(platform::PropertyList::Array{})) {
        const auto* filterDict = filterValue.dictionary();
        const auto searchItem =
            filterDict ? stringEntry(*filterDict, "searchKeyItem") : std::nullopt;
        if (searchItem && !searchItem->empty() && capsDB_) {
            (void)capsDB_->setValue(Value::valueWithString(std::string()), *searchItem);
        }
    }
    if (tableDataBackup_) {
        tableData_ = std::move(*tableDataBackup_);
        tableDataBackup_.reset();
        reloadData();
    }
}

void QVTableView::restoreThenFilter(const std::shared_ptr<platform::Object>& sender) {
    restoreFiltering(sender);
    // Passes false because the search items have just been emptied: a check would raise the
    // blank-key alert at once. Filters with a fixed key still apply.
    filtering(false);
}

// Looks only through the shown rows, so a value that a filter has removed is not found. The first
// match wins, and a failed search leaves the selection unchanged.
bool QVTableView::selectRowDataFromColumn(const std::string& value, const std::string& columnName) {
    for (std::size_t row = 0; row < tableData_.size(); ++row) {
        const auto found = tableData_[row].cells.find(columnName);
        if (found != tableData_[row].cells.end() && found->second->stringValue() == value) {
            selectRowIndexes(platform::IndexSet(static_cast<std::uint64_t>(row)), false);
            scrollRowToVisible(static_cast<long>(row));
            return true;
        }
    }
    return false;
}

std::optional<long> QVTableView::selectedModelRow(std::size_t modelRowCount) const {
    const long shown = selectedRow();
    if (shown < 0 || static_cast<std::size_t>(shown) >= tableData_.size()) {
        return std::nullopt;
    }
    // Sorting and filtering reorder and narrow the displayed rows: the row acted on is the
    // item row the selected line shows, never the line's index taken as an item row.
    const long model = tableData_[static_cast<std::size_t>(shown)].modelIndex;
    // Guards against an item that has become shorter since the rows were loaded. A count of 0,
    // which callers pass for a missing item, always ends here.
    if (model < 0 || static_cast<std::size_t>(model) >= modelRowCount) {
        return std::nullopt;
    }
    return model;
}

void QVTableView::selectModelRow(long modelRow) {
    for (std::size_t row = 0; row < tableData_.size(); ++row) {
        if (tableData_[row].modelIndex == modelRow) {
            selectRowIndexes(platform::IndexSet(static_cast<std::uint64_t>(row)), false);
            return;
        }
    }
    // The wanted row can be hidden by a filter; no selection is better than a line that shows
    // another row.
    deselectAll(nullptr);
}

void QVTableView::upSelected(const std::shared_ptr<platform::Object>&) {
    const TableItemPtr item = tableItemCopy(itemName_);
    const std::size_t n = item ? item->rowList().size() : 0;
    const auto s = selectedModelRow(n);
    if (!item || !s || *s <= 0) {
        return;
    }
    // Row 3 changes places with row 2 in the item, and model row 2 is then selected. The selection
    // comes after the write, since the write can reload the rows and move the line that shows it.
    item->swapWithIndex(static_cast<std::uint64_t>(*s), static_cast<std::uint64_t>(*s - 1));
    (void)capsDB_->setValue(item->value(), itemName_);
    selectModelRow(*s - 1);
}

void QVTableView::downSelected(const std::shared_ptr<platform::Object>&) {
    const TableItemPtr item = tableItemCopy(itemName_);
    const std::size_t n = item ? item->rowList().size() : 0;
    const auto s = selectedModelRow(n);
    // The last row has no successor: with 4 rows, model row 3 gives 3 + 1 >= 4 and stops here.
    if (!item || !s || static_cast<std::size_t>(*s) + 1 >= n) {
        return;
    }
    item->swapWithIndex(static_cast<std::uint64_t>(*s), static_cast<std::uint64_t>(*s + 1));
    (void)capsDB_->setValue(item->value(), itemName_);
    selectModelRow(*s + 1);
}

void QVTableView::passSelected(const std::shared_ptr<platform::Object>&) {
    const TableItemPtr item = tableItemCopy(itemName_);
    const TableItemPtr dest = tableItemCopy(destTableItem);
    const std::size_t n = item ? item->rowList().size() : 0;
    const auto s = selectedModelRow(n);
    if (!item || !dest || !s) {
        return;
    }
    // The row has to be read before it is removed, as its index names another row afterwards.
    dest->appendRow(item->rowAtIndex(*s));
    item->removeRowWithIndex(*s);
    // Both tables go to the database in a single call, so the move is handed over as one change
    // and not as a copy followed by a removal.
    PSDValueDict values;
    values.setObject(dest->value(), destTableItem);
    values.setObject(item->value(), itemName_);
    (void)capsDB_->setValues(values);
    // After the last row has moved away, the new last one is selected: with n = 4 and row 3 passed
    // on, that is row 2. With n = 1 nothing is left to select.
    if (static_cast<std::size_t>(*s) == n - 1 && n >= 2) {
        selectModelRow(static_cast<long>(n) - 2);
    }
}

void QVTableView::removeSelected(const std::shared_ptr<platform::Object>&) {
    const TableItemPtr item = tableItemCopy(itemName_);
    const std::size_t n = item ? item->rowList().size() : 0;
    const auto s = selectedModelRow(n);
    if (!item || !s) {
        return;
    }
    item->removeRowWithIndex(*s);
    (void)capsDB_->setValue(item->value(), itemName_);
}

void QVTableView::removeAll(const std::shared_ptr<platform::Object>&) {
    const TableItemPtr item = tableItemCopy(itemName_);
    const std::size_t n = item ? item->rowList().size() : 0;
    // Acts only while a row is selected, although it empties the whole item.
    if (!item || !selectedModelRow(n)) {
        return;
    }
    item->removeAll();
    (void)capsDB_->setValue(item->value(), itemName_);
}

long QVTableView::numberOfRowsInTableView(platform::NSTableView&) {
    return static_cast<long>(tableData_.size());
}

// Hands out the cell object itself and not its text, because drawInteriorWithFrame needs the image
// and the line flag too. A row or column without data gives an empty value.
platform::ObjectValue
QVTableView::tableViewObjectValueForTableColumn(platform::NSTableView&,
                                                platform::NSTableColumn* tableColumn, long row) {
    if (tableColumn == nullptr || row < 0 || static_cast<std::size_t>(row) >= tableData_.size()) {
        return platform::ObjectValue();
    }
    const auto& cells = tableData_[static_cast<std::size_t>(row)].cells;
    const auto found = cells.find(tableColumn->identifier());
    return found == cells.end() ? platform::ObjectValue() : platform::ObjectValue(found->second);
}

void QVTableView::tableViewSortDescriptorsDidChange(platform::NSTableView&,
                                                    const std::vector<platform::SortDescriptor>&) {
    // Saved before sorting, so that restoreFiltering can bring back the unsorted order.
    backupUnFilteredData();
    const std::vector<platform::SortDescriptor> descriptors = sortDescriptors();
    std::stable_sort(tableData_.begin(), tableData_.end(),
                     [&descriptors](const QVTableRow& a, const QVTableRow& b) {
                         // The first descriptor whose texts differ decides; later ones only break
                         // ties. Rows equal in all of them keep their order thanks to the stable
                         // sort. The comparison is by stored text, so "10" sorts before "9".
                         for (const auto& descriptor : descriptors) {
                             const auto ca = a.cells.find(descriptor.key);
                             const auto cb = b.cells.find(descriptor.key);
                             const std::string sa =
                                 ca == a.cells.end() ? "" : ca->second->stringValue();
                             const std::string sb =
                                 cb == b.cells.end() ? "" : cb->second->stringValue();
                             if (sa != sb) {
                                 return descriptor.ascending ? sa < sb : sa > sb;
                             }
                         }
                         return false;
                     });
    reloadData();
}

std::shared_ptr<platform::NSCell>
QVTableView::tableViewDataCellForTableColumn(platform::NSTableView&,
                                             platform::NSTableColumn* tableColumn, long) {
    // The platform asks with a null column for a cell spanning the whole row; nullptr declines
    // that and leaves each column its own cell.
    if (tableColumn == nullptr) {
        return nullptr;
    }
    return std::make_shared<ImageTextCell>();
}

double QVTableView::tableViewHeightOfRow(platform::NSTableView&, long) {
    return rowHeight();
}

// ---- registrations

namespace {

// Builds the getter and the setter of an attribute from a pointer to a public string field, so
// such a field needs no accessors of its own.
template <typename T>
platform::PropertyDescriptor stringAttribute(const std::string& key, std::string T::*member) {
    return platform::property<T>(
        key, [member](const T& object) { return object.*member; },
        [member](T& object, std::string value) { object.*member = std::move(value); });
}

template <typename Fn> platform::ActionDescriptor tableAction(const char* selector, Fn fn) {
    return platform::action<QVTableView>(selector, fn);
}

// The registrar is a namespace-scope constant, so its constructor runs during static
// initialization. An action that is to be found by its selector needs an entry in the list below.
const platform::ClassRegistrar kQVTableView(platform::describeClass<QVTableView>(
    "QZ52M7K4_CLS_QVTableView", "NSTableView",
    boundViewProperties<QVTableView>() +
        std::vector<platform::PropertyDescriptor>{
            stringAttribute("destTableItem", &QVTableView::destTableItem),
            stringAttribute("columnOrderItem", &QVTableView::columnOrderItem),
            stringAttribute("filterConfig", &QVTableView::filterConfig),
            platform::property<QVTableView>(
                "sortable", [](const QVTableView& t) { return t.sortable; },
                [](QVTableView& t, bool flag) { t.sortable = flag; }, "isSortable")},
    {tableAction("filter:", &QVTableView::filter),
     tableAction("restoreFiltering:", &QVTableView::restoreFiltering),
     tableAction("restoreThenFilter:", &QVTableView::restoreThenFilter),
     tableAction("upSelected:", &QVTableView::upSelected),
     tableAction("downSelected:", &QVTableView::downSelected),
     tableAction("passSelected:", &QVTableView::passSelected),
     tableAction("removeSelected:", &QVTableView::removeSelected),
     tableAction("removeAll:", &QVTableView::removeAll)}));

const platform::ClassRegistrar kImageTextCell(
    platform::describeClass<ImageTextCell>("QZ52M7K4_CLS_ImageTextCell", "NSTextFieldCell"));

} // namespace

} // namespace qz

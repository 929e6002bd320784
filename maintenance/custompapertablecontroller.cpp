// The custom paper window's start, selection, unit change, row edit and send.
#include "maintenance/custompapertablecontroller.h"

#include "maintenance/queueppd.h"
#include "model/ppd/custompaperppdstore.h"
#include "model/ppd/ppd.h"
#include "platform/appkit/alert.h"
#include "platform/appkit/registration.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/keyvalue.h"
#include "platform/foundation/systemlog.h"
#include "platform/printing/hostcallback.h"

#include <algorithm>
#include <array>

// The PPD calls are libcups's PPD API, which libcups marks as deprecated; this driver is a PPD
// driver.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace qz {

namespace {

// Connects the custom paper window to the table in memory and to the queue's PPD. At the start it
// opens the PPD, loads the table and the ranges, fills the unit pop-up and selects the first row.
// A selection copies the row's texts into the fields, a row edit writes the fields back to the
// table, and sending passes the whole table to the PPD store. The unit the fields are currently in
// is remembered, because a unit change converts their texts from it. The PPD stays open until the
// window closes or the controller is destroyed.
constexpr std::array<const char*, 3> kUnitNames = {"mm", "inch", "point"};

// Built during static initialisation, so the class is described before the program's main code
// runs. The action names are plain strings that the compiler does not check against the methods
// beside them.
const platform::ClassRegistrar registrar(platform::describeClass<CustomPaperTableController>(
    "CustomPaperTableController", "NSObject", {},
    {
        platform::action<CustomPaperTableController>("closeWindow:",
                                                     &CustomPaperTableController::closeWindow),
        platform::action<CustomPaperTableController>("modifyRow:",
                                                     &CustomPaperTableController::modifyRow),
        platform::action<CustomPaperTableController>(
            "sendPPDWriteCommand:", &CustomPaperTableController::sendPPDWriteCommand),
        platform::action<CustomPaperTableController>("updateUnit:",
                                                     &CustomPaperTableController::updateUnit),
    }));

// A missing item or one without a text gives an empty unit, which matches no known unit:
// updateUnit then changes nothing, and the table refuses the edit.
std::string unitOfItem(const std::shared_ptr<platform::NSMenuItem>& item) {
    const platform::PropertyList* value = item ? item->representedObject().propertyList() : nullptr;
    return value != nullptr && value->string() != nullptr ? *value->string() : "";
}

} // namespace

CustomPaperTableController::CustomPaperTableController(std::shared_ptr<platform::Bundle> bundle)
    : bundle_(std::move(bundle)) {
    // Without an application delegate the queue name stays empty.
    if (const auto delegate = platform::applicationDelegate()) {
        queueName_ = delegate->queueName();
    }
}

CustomPaperTableController::~CustomPaperTableController() {
    closePPD();
}

std::string CustomPaperTableController::localized(const std::string& key) const {
    return bundle_ ? bundle_->localizedString(key, "") : key;
}

void CustomPaperTableController::closePPD() {
    // The wrapper was made from the open PPD struct, so it is let go before the struct is freed.
    // Clearing the pointer makes a second call harmless, as when the window closes and the
    // destructor follows.
    ppd_.reset();
    if (ppdFile_ != nullptr) {
        ppdClose(ppdFile_);
        ppdFile_ = nullptr;
    }
}

void CustomPaperTableController::awakeFromNib() {
    if (window) {
        // shared_from_this needs a shared pointer that already owns the controller, so this step
        // cannot move into the constructor.
        window->setDelegate(shared_from_this());
    }
    ppdFile_ = openQueuePPD(queueName_);
    ppd_ = ppdFile_ != nullptr ? PPD::ppdWithPPDStruct(ppdFile_) : nullptr;
    // The order from here on matters. The current unit comes from the loaded table, the pop-up
    // selects that unit, and the first selection in QV_initializeTable runs updateUnit, which
    // needs the ranges.
    QV_loadCustomPapers();
    currentUnit_ = table_->unit(0);
    customSizeRange_ = CustomSizeRange::fromBundle(bundle_.get(), kCustomSizeRangeResource);
    QV_initializeUnitPopUp();
    QV_initializeTable();
}

void CustomPaperTableController::QV_initializeTable() {
    // Without a table view the first row still goes into the fields.
    if (!viewTable) {
        selectRow(0);
        return;
    }
    viewTable->setAllowsMultipleSelection(false);
    viewTable->setAllowsEmptySelection(false);
    viewTable->setAllowsColumnSelection(false);
    QV_initTableColumns();
    viewTable->setDataSource(shared_from_this());
    viewTable->setDelegate(shared_from_this());
    viewTable->reloadData();
    selectRow(0);
    QV_initTableColumnWidths();
}

void CustomPaperTableController::QV_initTableColumns() {
    // The list is read anew on each pass because removing a column shortens it.
    while (!viewTable->tableColumns().empty()) {
        viewTable->removeTableColumn(viewTable->tableColumns().front());
    }
    // This store has no PPD; it serves for the column keys and titles alone. Both lists are read
    // with the same index, so they must run in parallel, and each key becomes the identifier by
    // which cells are looked up later.
    const auto store = CustomPaperPPDStore::storeWithPPD(nullptr);
    for (std::size_t i = 0; i < store->orderedKeys().size(); ++i) {
        auto column = std::make_shared<platform::NSTableColumn>(store->orderedKeys()[i]);
        column->setTitle(localized(store->titleKeys()[i]));
        viewTable->addTableColumn(column);
    }
}

void CustomPaperTableController::QV_initTableColumnWidths() {
    viewTable->setColumnAutoresizingStyle(platform::NSTableViewColumnAutoresizingStyle::None);
    for (const auto& column : viewTable->tableColumns()) {
        // Each column gets the widest of its header and cells plus 10: a header of 40 and a widest
        // cell of 62 give 72. This is measured at the start and not repeated after a row edit.
        double width = column->headerCell()->cellSize().width;
        for (std::size_t row = 0; row < table_->numberOfRows(); ++row) {
            platform::NSTextFieldCell cell(tableViewObjectValue(column->identifier(), row));
            width = std::max(width, cell.cellSize().width);
        }
        column->setWidth(width + 10);
    }
}

long CustomPaperTableController::numberOfRowsInTableView(platform::NSTableView&) {
    return table_ ? static_cast<long>(table_->numberOfRows()) : 0;
}

platform::ObjectValue CustomPaperTableController::tableViewObjectValueForTableColumn(
    platform::NSTableView&, platform::NSTableColumn* tableColumn, long row) {
    // A negative row must be stopped here, since the cast below would turn it into a huge index.
    if (tableColumn == nullptr || row < 0) {
        return platform::ObjectValue();
    }
    return platform::ObjectValue(platform::PropertyList(
        tableViewObjectValue(tableColumn->identifier(), static_cast<std::size_t>(row))));
}

void CustomPaperTableController::tableViewSelectionDidChange(const platform::Notification&) {
    const long row = viewTable ? viewTable->selectedRow() : -1;
    // With no valid selection the previous row stays selected for the fields and for modifyRow.
    if (row >= 0 && table_ && static_cast<std::size_t>(row) < table_->numberOfRows()) {
        selectedRow_ = static_cast<std::size_t>(row);
        QV_onSelectionDidChange();
    }
}

void CustomPaperTableController::QV_loadCustomPapers() {
    // Replaces any table already held, along with its edits.
    table_.emplace(CustomPaperPPDStore::storeWithPPD(ppd_)->loadCustomPapers());
}

void CustomPaperTableController::QV_initializeUnitPopUp() {
    if (!viewMeasurementUnit) {
        return;
    }
    viewMeasurementUnit->removeAllItems();
    for (const char* unit : kUnitNames) {
        viewMeasurementUnit->addItemWithTitle(
            localized(std::string("custompapersize_unit_") + unit));
        // The item carries the plain unit word, so lookups do not depend on the translated title.
        viewMeasurementUnit->lastItem()->setRepresentedObject(
            platform::ObjectValue(platform::PropertyList(unit)));
    }
    viewMeasurementUnit->selectItemAtIndex(viewMeasurementUnit->indexOfItemWithRepresentedObject(
        platform::ObjectValue(platform::PropertyList(currentUnit_))));
}

std::string CustomPaperTableController::tableViewObjectValue(const std::string& columnIdentifier,
                                                             std::size_t row) const {
    return table_ ? table_->objectValue(columnIdentifier, row) : "";
}

void CustomPaperTableController::selectRow(std::size_t row) {
    if (!table_ || row >= table_->numberOfRows()) {
        return;
    }
    if (viewTable && viewTable->selectedRow() != static_cast<long>(row)) {
        // The table's selection notice fills the fields.
        viewTable->selectRowIndexes(platform::IndexSet(row), false);
        if (selectedRow_ == row) {
            return;
        }
    }
    // Reached, for example, without a table view or when the view already shows this row as
    // selected, where no selection change would fill the fields.
    selectedRow_ = row;
    QV_onSelectionDidChange();
}

void CustomPaperTableController::QV_onSelectionDidChange() {
    const std::size_t row = selectedRow_;
    if (viewName) {
        viewName->setStringValue(table_->text(kCustomPaperNameKey, row));
    }
    if (viewMeasurementUnit) {
        viewMeasurementUnit->selectItemAtIndex(
            viewMeasurementUnit->indexOfItemWithRepresentedObject(
                platform::ObjectValue(platform::PropertyList(table_->unit(row)))));
        // Must run before the sizes are set below. It converts whatever the fields hold from the
        // previous unit, and the row's own texts then overwrite that. In the other order, a 10
        // inch width selected after a millimetre row would be taken as 10 mm and shown as 0.39.
        updateUnit(viewMeasurementUnit);
    }
    if (viewWidth) {
        viewWidth->setStringValue(table_->displayWidth(row));
    }
    if (viewHeight) {
        viewHeight->setStringValue(table_->displayLength(row));
    }
}

void CustomPaperTableController::updateUnit(const std::shared_ptr<platform::Object>& sender) {
    const auto popUp = std::dynamic_pointer_cast<platform::NSPopUpButton>(sender);
    const std::string unit = unitOfItem(popUp ? popUp->selectedItem() : nullptr);
    const CustomPaperUnit* found = customPaperUnit(unit);
    if (found == nullptr) {
        return;
    }
    // The ranges call the second side "height" while its label key says length. A missing outlet
    // is a null pointer here and is skipped below.
    const struct {
        RestrictedTextField* field;
        platform::NSTextField* label;
        const char* range;
        const char* labelKey;
    } sides[] = {
        {viewWidth.get(), widthLabel.get(), "width", "custompapersize_width_"},
        {viewHeight.get(), lengthLabel.get(), "height", "custompapersize_length_"},
    };
    for (const auto& side : sides) {
        const long min = customSizeRange_.value(std::string(side.range) + ".min." + unit);
        const long max = customSizeRange_.value(std::string(side.range) + ".max." + unit);
        if (side.label != nullptr) {
            side.label->setStringValue(QV_expandMacroWithString(
                localized(side.labelKey + unit + "_register"), min, max, found->fractionDigits));
        }
        if (side.field != nullptr) {
            // The text is converted before the new rules go in and written after them, so the
            // number set is in the unit of its range. The field keeps its regex and byte limit; a
            // text that is no number becomes empty when the unit changes.
            const std::string converted =
                convertValue(side.field->stringValue(), currentUnit_, unit);
            side.field->setRules({side.field->rules().regex, side.field->rules().maxBytes, min, max,
                                  found->fractionDigits});
            side.field->setStringValue(converted);
        }
    }
    // Set last, because the conversions of both sides read the old unit as their source.
    currentUnit_ = unit;
}

void CustomPaperTableController::showModifyWarning(const char* key) {
    auto alert = std::make_shared<platform::NSAlert>();
    alert->setMessageText(localized(key));
    alert->addButtonWithTitle(localized("ok"));
    alert->setIconNamed("NSCaution");
    (void)alert->runModal();
}

void CustomPaperTableController::modifyRow(const std::shared_ptr<platform::Object>&) {
    if (!table_ || !viewName || !viewMeasurementUnit || !viewWidth || !viewHeight) {
        return;
    }
    if (viewName->stringValue().empty()) {
        showModifyWarning(kModifyWarningKey);
        return;
    }
    const CustomPaperTable::RowEdit edit{viewName->stringValue(),
                                         unitOfItem(viewMeasurementUnit->selectedItem()),
                                         viewWidth->stringValue(), viewHeight->stringValue()};
    // Changes the table in memory; the queue gets it with sendTable. The log counts rows from one,
    // the index from zero.
    if (!table_->modifyRow(selectedRow_, edit)) {
        platform::systemLog("The custom paper row %zu was not changed", selectedRow_ + 1);
    }
    if (viewTable) {
        // The view takes its cells from the data source, so it has to be told to read them again.
        viewTable->reloadData();
    }
}

bool CustomPaperTableController::sendTable() {
    // The whole table is written, not just the edited rows, and it goes through the PPD opened at
    // the start.
    return table_ &&
           CustomPaperPPDStore::storeWithPPD(ppd_)->writePPDCustomPapers(table_->dictionary());
}

void CustomPaperTableController::sendPPDWriteCommand(const std::shared_ptr<platform::Object>&) {
    if (!sendTable()) {
        // The edits stay in the window, so the user can send them again.
        showModifyWarning(kSendWarningKey);
        return;
    }
    if (window) {
        // Closing leads to windowWillClose, which frees the PPD, so the table has to be sent
        // before this.
        window->close();
    }
}

void CustomPaperTableController::closeWindow(const std::shared_ptr<platform::Object>&) {
    if (window) {
        window->close();
    }
}

void CustomPaperTableController::windowWillClose(const platform::Notification&) {
    closePPD();
}

} // namespace qz

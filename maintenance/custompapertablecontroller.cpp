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

#include <array>

// The PPD calls are libcups's PPD API, which libcups marks as deprecated; this driver is a PPD
// driver.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace qz {

namespace {

constexpr std::array<const char*, 3> kUnitNames = {"mm", "inch", "point"};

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

std::string unitOfItem(const std::shared_ptr<platform::NSMenuItem>& item) {
    const platform::PropertyList* value = item ? item->representedObject().propertyList() : nullptr;
    return value != nullptr && value->string() != nullptr ? *value->string() : "";
}

} // namespace

CustomPaperTableController::CustomPaperTableController(std::shared_ptr<platform::Bundle> bundle)
    : bundle_(std::move(bundle)) {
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
    ppd_.reset();
    if (ppdFile_ != nullptr) {
        ppdClose(ppdFile_);
        ppdFile_ = nullptr;
    }
}

void CustomPaperTableController::awakeFromNib() {
    if (window) {
        window->setDelegate(shared_from_this());
    }
    ppdFile_ = openQueuePPD(queueName_);
    ppd_ = ppdFile_ != nullptr ? PPD::ppdWithPPDStruct(ppdFile_) : nullptr;
    QV_loadCustomPapers();
    currentUnit_ = table_->unit(0);
    customSizeRange_ = CustomSizeRange::fromBundle(bundle_.get(), kCustomSizeRangeResource);
    QV_initializeUnitPopUp();
    selectRow(0);
}

void CustomPaperTableController::QV_loadCustomPapers() {
    table_.emplace(CustomPaperPPDStore::storeWithPPD(ppd_)->loadCustomPapers());
}

void CustomPaperTableController::QV_initializeUnitPopUp() {
    if (!viewMeasurementUnit) {
        return;
    }
    viewMeasurementUnit->removeAllItems();
    for (const char* unit : kUnitNames) {
        viewMeasurementUnit->addItemWithTitle(localized(std::string("custompapersize_unit_") + unit));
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
            const std::string converted = convertValue(side.field->stringValue(), currentUnit_, unit);
            side.field->setRules({side.field->rules().regex, side.field->rules().maxBytes, min, max,
                                  found->fractionDigits});
            side.field->setStringValue(converted);
        }
    }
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
    if (!table_->modifyRow(selectedRow_, edit)) {
        platform::systemLog("The custom paper row %zu was not changed", selectedRow_ + 1);
    }
}

bool CustomPaperTableController::sendTable() {
    return table_ && CustomPaperPPDStore::storeWithPPD(ppd_)->writePPDCustomPapers(table_->dictionary());
}

void CustomPaperTableController::sendPPDWriteCommand(const std::shared_ptr<platform::Object>&) {
    if (!sendTable()) {
        // The edits stay in the window, so the user can send them again.
        showModifyWarning(kSendWarningKey);
        return;
    }
    if (window) {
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

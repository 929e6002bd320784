// The custom paper window of papercabinet: the queue's ten custom paper sizes in a table, one row
// edited at a time (name, unit, width and length in range-checked number fields) and the whole
// table sent back to the queue as a command job.
#pragma once

#include "maintenance/custompapertable.h"
#include "maintenance/restrictedtextfield.h"
#include "platform/appkit/popupbutton.h"
#include "platform/appkit/tableview.h"
#include "platform/appkit/textfield.h"
#include "platform/appkit/window.h"

#include <cups/ppd.h>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class Bundle;
}

namespace qz {

class PPD;

// Localisation keys of the window's texts.
inline constexpr const char* kModifyWarningKey = "warning_custompapersize_setting_modify";
inline constexpr const char* kSendWarningKey = "warning_custompapersize_setting_send";
// Base name of the size-range resource of the application bundle.
inline constexpr const char* kCustomSizeRangeResource = "custompapersizerange";

class CustomPaperTableController : public platform::Object,
                                   public platform::NSWindowDelegate,
                                   public platform::NSTableViewDataSource,
                                   public platform::NSTableViewDelegate,
                                   public std::enable_shared_from_this<CustomPaperTableController> {
public:
    // A controller for the queue the running application was started for; texts and ranges
    // come from the bundle.
    explicit CustomPaperTableController(std::shared_ptr<platform::Bundle> bundle);
    ~CustomPaperTableController() override;
    CustomPaperTableController(const CustomPaperTableController&) = delete;
    CustomPaperTableController& operator=(const CustomPaperTableController&) = delete;
    std::string className() const override { return "CustomPaperTableController"; }

    // Opens the queue's PPD, loads its table and the ranges, fills the unit pop-up, sets the
    // table's columns up and selects the first row (the outlets must be set).
    void awakeFromNib();

    // The table's data source: ten rows, each cell the text its column shows for the row.
    long numberOfRowsInTableView(platform::NSTableView& tableView) override;
    platform::ObjectValue tableViewObjectValueForTableColumn(platform::NSTableView& tableView,
                                                             platform::NSTableColumn* tableColumn,
                                                             long row) override;
    std::string tableViewObjectValue(const std::string& columnIdentifier, std::size_t row) const;
    // The table's selection moved: the selected row's texts go into the fields.
    void tableViewSelectionDidChange(const platform::Notification& notification) override;
    // The selected row (0 after the start).
    std::size_t selectedRow() const { return selectedRow_; }
    // Selects a row of the table (as a click does): its texts go into the fields.
    void selectRow(std::size_t row);

    // Actions.
    void closeWindow(const std::shared_ptr<platform::Object>& sender);
    void modifyRow(const std::shared_ptr<platform::Object>& sender);
    void sendPPDWriteCommand(const std::shared_ptr<platform::Object>& sender);
    void updateUnit(const std::shared_ptr<platform::Object>& sender);
    // Sends the table to the queue; true only when the command job was sent.
    [[nodiscard]] bool sendTable();

    void windowWillClose(const platform::Notification& notification) override;

    // Outlets.
    std::shared_ptr<platform::NSWindow> window;
    std::shared_ptr<platform::NSTableView> viewTable;
    std::shared_ptr<platform::NSTextField> viewName;
    std::shared_ptr<platform::NSPopUpButton> viewMeasurementUnit;
    std::shared_ptr<RestrictedTextField> viewWidth;
    std::shared_ptr<RestrictedTextField> viewHeight;
    std::shared_ptr<platform::NSTextField> widthLabel;
    std::shared_ptr<platform::NSTextField> lengthLabel;

    const CustomPaperTable* tableDataDict() const { return table_ ? &*table_ : nullptr; }
    const std::string& currentUnit() const { return currentUnit_; }
    const std::string& queueName() const { return queueName_; }
    const CustomSizeRange& customSizeRange() const { return customSizeRange_; }
    const std::shared_ptr<PPD>& ppd() const { return ppd_; }

private:
    void QV_loadCustomPapers();
    void QV_initializeUnitPopUp();
    void QV_initializeTable();
    void QV_initTableColumns();
    void QV_initTableColumnWidths();
    void QV_onSelectionDidChange();
    void showModifyWarning(const char* key);
    std::string localized(const std::string& key) const;
    void closePPD();

    std::shared_ptr<platform::Bundle> bundle_;
    std::optional<CustomPaperTable> table_;
    ppd_file_t* ppdFile_ = nullptr;
    std::shared_ptr<PPD> ppd_;
    std::string currentUnit_;
    std::string queueName_;
    CustomSizeRange customSizeRange_;
    std::size_t selectedRow_ = 0;
};

} // namespace qz

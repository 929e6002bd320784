// Offers the queue's ten custom paper sizes as the choices "custompapersize1" ...
// "custompapersize10" of the twelve paper-size items and copies the table into the table item
// "custompapersize_setting"; run once when the dialog starts.
#pragma once

#include "model/items/pickoneitem.h"
#include "model/items/value.h"
#include "platform/foundation/object.h"

#include <memory>
#include <string>
#include <vector>

namespace qz {

class CapsDB;
class PPD;

// Loader of the custom paper sizes of one PPD.
class CustomPaperSizeLoader : public platform::Object {
public:
    explicit CustomPaperSizeLoader(std::shared_ptr<PPD> ppd);

    std::string className() const override { return "QZ52M7K4_CLS_CustomPaperSizeLoader"; }
    const std::shared_ptr<PPD>& ppd() const { return ppd_; }

    // Replaces the custom choices of every paper-size item the database holds (no constraint
    // pass) and sets "custompapersize_setting" to the table (with a pass and notification).
    void updateCapsDB(CapsDB& capsDB) const;

    // The twelve paper-size items, in the order they are filled.
    static const std::vector<std::string>& QV_listOfPaperSizePSDItems();
    // Removes every choice whose value is "custompapersize" followed by more text.
    static void QV_removeCustomPaperElements(PickOneItem& item);
    // Ten new choices "custompapersize<i>" shown as "name(width x length unit)" in the
    // locale's decimal separator; an entry of unknown unit is shown as "name(unit)".
    ElementList QV_customPaperElements() const;
    // The table value: one row "custompapersize<i>:unit:width:length;" per entry, cells escaped
    // as table cells; width and length empty for an entry of unknown unit.
    ValuePtr QV_valueOfCustomPaperRegisterTablePSD() const;
    // The table-cell escaping: "\" -> "\\", ":" -> "\c", ";" -> "\s".
    static std::string QV_escapeZadiTableStringValue(const std::string& text);

private:
    std::shared_ptr<PPD> ppd_;
};

} // namespace qz

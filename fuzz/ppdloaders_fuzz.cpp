// Fuzz target of the values the dialog loads back from a queue's PPD: the input is stored under
// the halftone, special-toner, generic-function-type and custom-paper keywords, and the loaders
// fill a small settings database from it. Bad shapes must leave the items with their own
// choices, never crash.
// fuzz-deps: qzmodel qzfoundation
#include "fuzz/storedppdsupport.h"
#include "model/database/capsdb.h"
#include "model/ppd/custompaperppdstore.h"
#include "model/loaders/custompapersizeloader.h"
#include "model/loaders/genericfunctiontypeloader.h"
#include "model/loaders/halftoneloader.h"
#include "model/items/pickoneitem.h"
#include "model/ppd/ppd.h"
#include "model/loaders/specialtonernameloader.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>

namespace {

qz::PickOneItemPtr pickOne(const std::string& name, std::initializer_list<const char*> choices) {
    auto item = qz::PickOneItem::pickOneItemWithName(
        name, qz::Value::valueWithString(*choices.begin()), true, false, 0);
    for (const char* choice : choices) {
        item->addElement(qz::Element::elementWithValue(qz::Value::valueWithString(choice)));
    }
    return item;
}

// The item's value must still be one of the given texts.
void checkValue(const qz::CapsDB& db, const std::string& name,
                const std::set<std::string>& allowed) {
    const qz::PSDItemPtr item = db.item(name);
    if (!item || !item->value() || !item->value()->stringValue() ||
        allowed.count(*item->value()->stringValue()) == 0) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    ppd_file_t* file = qzfuzz::openPPD(
        qzfuzz::kSmallPPD,
        qzfuzz::storedLines(input, {"QZHalftone", "QZSpecialTonerName", "QZGenericFunctionType",
                                    qz::kCustomPaperSizeKey}));
    if (file == nullptr) {
        return 0;
    }
    {
        const auto ppd = qz::PPD::ppdWithPPDStruct(file);
        qz::CapsDB db;
        db.addItem(pickOne("phlftn_set", {"auto", "175Dot"}));
        db.addItem(pickOne("specialtoner_bidistatus",
                           {"unknown", "torvawhite", "torvahighglossclear", "torvaother"}));
        for (int i = 1; i <= 9; ++i) {
            db.addItem(pickOne("genericfunctiontype" + std::to_string(i),
                               {"disable", "outsingle", "outbundle"}));
        }
        qz::HalftoneLoader(ppd).updateCapsDB(db);
        qz::QVSpecialTonerNameLoader(ppd).updateCapsDB(db);
        qz::GenericFunctionTypeLoader(ppd).updateCapsDB(db);
        checkValue(db, "specialtoner_bidistatus",
                   {"unknown", "torvawhite", "torvahighglossclear", "torvaother"});
        for (int i = 1; i <= 9; ++i) {
            checkValue(db, "genericfunctiontype" + std::to_string(i),
                       {"disable", "outsingle", "outbundle"});
        }
        const qz::CustomPaperSizeLoader papers(ppd);
        (void)papers.QV_customPaperElements();
        (void)papers.QV_valueOfCustomPaperRegisterTablePSD();
    }
    ppdClose(file);
    return 0;
}

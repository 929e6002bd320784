// One measurement unit for every bound control of a container.
#include "dialog/controls/measurementunitforall.h"

#include "dialog/controls/displaytexts.h"
#include "dialog/controls/qvviewif.h"
#include "model/database/capsdb.h"
#include "platform/appkit/registration.h"

namespace qz {

// Three actions, one for each unit, hand a fixed string to one common write path. That path walks
// the view tree below this container, gathers the item names of the bound views it finds and
// stores the same value under each name in the shared settings database. The senders are ignored,
// so the choice of action alone decides the unit.
void MeasurementUnitForAll::mmForAll(const std::shared_ptr<platform::Object>&) {
    setForAll(Value::valueWithString("mm"));
}

void MeasurementUnitForAll::inchForAll(const std::shared_ptr<platform::Object>&) {
    setForAll(Value::valueWithString("inch"));
}

void MeasurementUnitForAll::pointForAll(const std::shared_ptr<platform::Object>&) {
    setForAll(Value::valueWithString("point"));
}

void MeasurementUnitForAll::setForAll(const ValuePtr& value) {
    const auto db = QVDisplayTexts::capsDB();
    if (!db) {
        return;
    }
    // The whole name list is built before the first write, so nothing a write sets off can disturb
    // the walk over the views.
    for (const std::string& name : QV_collectItemNamesRecursively(subviews())) {
        static_cast<void>(db->setValue(value, name)); // an item that refuses the unit keeps its own
    }
}

std::vector<std::string> MeasurementUnitForAll::QV_collectItemNamesRecursively(
    const std::vector<std::shared_ptr<platform::NSView>>& views) const {
    std::vector<std::string> names;
    for (const auto& view : views) {
        if (const auto* bound = dynamic_cast<const QVViewIF*>(view.get())) {
            if (const std::string name = bound->itemName(); !name.empty()) {
                names.push_back(name);
            }
        }
        // Recursion sits outside the binding test, so controls nested in plain, unbound views are
        // found too. Two views bound to one item yield its name twice.
        const auto more = QV_collectItemNamesRecursively(view->subviews());
        names.insert(names.end(), more.begin(), more.end());
    }
    return names;
}

namespace {

const platform::ClassRegistrar
    kMeasurementUnitForAll(platform::describeClass<MeasurementUnitForAll>(
        "QZ52M7K4_CLS_MeasurementUnitForAll", "NSView", {},
        {platform::action<MeasurementUnitForAll>("mmForAll:", &MeasurementUnitForAll::mmForAll),
         platform::action<MeasurementUnitForAll>("inchForAll:", &MeasurementUnitForAll::inchForAll),
         platform::action<MeasurementUnitForAll>("pointForAll:",
                                                 &MeasurementUnitForAll::pointForAll)}));

} // namespace

} // namespace qz

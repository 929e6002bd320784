// Shared set-up of the dialog-control tests: a settings database built from the controls' PSD
// fixture, the shared context pointing at it and at the fixture bundle, a private driver log,
// a metric locale with "." as decimal separator, and a recorder of the change notifications.
#pragma once

#include "model/database/capsdb.h"
#include "model/database/metadata.h"
#include "model/items/psditem.h"
#include "platform/foundation/bundle.h"
#include "tests/model/context_testsupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace qztest {

inline std::string controlsFixture(const std::string& name) {
    return std::string(QZ_FIXTURES_DIR) + "/controls/" + name;
}

// Records every list of changed items as its item names joined by ",".
class NotificationRecorder : public platform::Object {
public:
    std::string className() const override { return "QZTestNotificationRecorder"; }
    void itemsChanged(const qz::PSDItemList& items) {
        std::string names;
        for (const auto& item : items) {
            names += (names.empty() ? "" : ",") + item->name();
        }
        lists.push_back(names);
    }
    // The lists whose first item (the one set) has the name.
    int countOf(const std::string& first) const {
        int count = 0;
        for (const auto& list : lists) {
            count += list == first || list.rfind(first + ",", 0) == 0 ? 1 : 0;
        }
        return count;
    }
    std::vector<std::string> lists;
};

// Every test gets a fresh database of the controls' fixture in the shared context.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        qz::Metadata::resetSharedInstanceForTesting();
        db = qz::CapsDB::capsDBWithDirectory(controlsFixture("psd"), nullptr, "CTL-1");
        ASSERT_GT(db->count(), 0u);
        bundle = std::make_shared<platform::Bundle>(controlsFixture("bundle"));
        qz::Metadata::sharedInstance()->initWithCapsDB(db, nullptr, bundle, nullptr, nullptr,
                                                       nullptr);
        recorder = std::make_shared<NotificationRecorder>();
        db->addItemObserver(recorder, &NotificationRecorder::itemsChanged);
    }
    void TearDown() override { qz::Metadata::resetSharedInstanceForTesting(); }

    // The stored text of the item's value.
    std::string value(const std::string& name) const { return valueText(*db, name); }
    // Sets a value as another part of the dialog would (with notification).
    bool set(const std::string& name, const std::string& text) {
        return db->setValue(qz::Value::valueWithString(text), name);
    }

    CapturedLog log_;
    platform::ScopedLocaleOverride locale_{metricPeriodLocale()};
    std::shared_ptr<qz::CapsDB> db;
    std::shared_ptr<platform::Bundle> bundle;
    std::shared_ptr<NotificationRecorder> recorder;
};

} // namespace qztest

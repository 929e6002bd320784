// The sample panel of the dialog-control tests loaded from the fixture bundle for each test,
// with the owner that records the actions its buttons send (and what the database held when
// they arrived), a UI driver on its window, and the application reset afterwards.
#pragma once

#include "controls_testsupport.h"
#include "dialog/controls/qvviewif.h"
#include "platform/appkit/appkit.h"
#include "platform/appkit/nibloader.h"
#include "platform/appkit/testing/uidriver.h"
#include "platform/foundation/classregistry.h"
#include "platform/foundation/keyvalue.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace qztest {

// The panel's owner: records every action as "<selector> <item>=<value>" with the value the
// database holds when the action arrives, for the sender's item (the job name for a sender
// bound to no item).
class PanelOwner : public platform::Object {
public:
    std::string className() const override { return "QZTestPanelOwner"; }
    void record(const std::string& selector, const std::shared_ptr<platform::Object>& sender) {
        const auto db = qz::Metadata::sharedInstance()->capsDB();
        const auto* bound = dynamic_cast<const qz::QVViewIF*>(sender.get());
        const std::string item =
            bound && !bound->itemName().empty() ? bound->itemName() : "jobname";
        actions.push_back(selector + " " + item + "=" + (db ? valueText(*db, item) : ""));
    }
    std::vector<std::string> actions;
};

inline platform::ActionDescriptor ownerAction(const std::string& selector) {
    return platform::action<PanelOwner>(
        selector, [selector](PanelOwner& o, const std::shared_ptr<platform::Object>& sender) {
            o.record(selector, sender);
        });
}

inline const platform::ClassRegistrar kPanelOwnerClass(platform::ClassDescription{
    "QZTestPanelOwner",
    platform::RootClassName,
    platform::factoryOf<PanelOwner>(),
    {},
    {ownerAction("okPressed:"), ownerAction("search:"), ownerAction("checked:"),
     ownerAction("changed:")},
    {}});

// Every test gets the sample panel, freshly loaded against a fresh database.
class PanelTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        loadPanel();
    }
    void TearDown() override {
        closePanel();
        ControlsTest::TearDown();
    }
    // Loads the panel again against the database as it is now.
    void reloadPanel() {
        closePanel();
        loadPanel();
    }

    void loadPanel() {
        owner = std::make_shared<PanelOwner>();
        platform::NibLoadOptions options;
        options.owner = owner;
        std::string error;
        nib = platform::NibLoader::loadNibNamed("SamplePanel", bundle, options, error);
        ASSERT_NE(nib, nullptr) << error;
        window = nib->window();
        ASSERT_NE(window, nullptr);
        window->makeKeyAndOrderFront(nullptr);
        ui = std::make_unique<platform::testing::UiDriver>(window);
        recorder->lists.clear();
    }
    void closePanel() {
        ui.reset();
        if (window) {
            window->close();
        }
        window.reset();
        nib.reset();
        platform::NSApplication::sharedApplication()->resetForTesting();
    }

    template <typename T> std::shared_ptr<T> view(const std::string& id) const {
        auto found = nib->view<T>(id);
        EXPECT_NE(found, nullptr) << id;
        return found;
    }
    std::shared_ptr<platform::NSTextField> field(const std::string& id) const {
        return view<platform::NSTextField>(id);
    }

    std::shared_ptr<PanelOwner> owner;
    std::shared_ptr<platform::NibInstance> nib;
    std::shared_ptr<platform::NSWindow> window;
    std::unique_ptr<platform::testing::UiDriver> ui;
};

} // namespace qztest

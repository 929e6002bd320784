// A print-dialog plug-in for the host's tests, built as a loadable module: its principal class
// gives two panels that log every host call to the system log ("stub: <panel> <call>"), and
// whose behaviour the dialog's print settings steer:
//   QZStubChoice=<key>=<choice>  panel Alpha asks the host for that PPD choice when it saves;
//   QZStubChain=<key>=<choice>   panel Beta asks for that choice when told of a change;
//   QZStubStop=<panel>           that panel answers false to shouldPrint;
//   QZStubSaved                  written by Alpha when it saves ("Alpha saved").
// Each panel's view holds a label and a button "Letter" that asks for PageSize=Letter.
#include "platform/appkit/button.h"
#include "platform/appkit/textfield.h"
#include "platform/appkit/view.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/classregistry.h"
#include "platform/foundation/systemlog.h"
#include "platform/printing/pdeplugin.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace platform;

void note(const std::string& text) {
    systemLogMessage("stub: " + text);
}

std::string setting(const HostCallback& callback, const std::string& key) {
    return PMPrintSettingsGetValue(callback.printSettings().get(), key).value_or("");
}

// Asks the host for "key=choice" (nothing for an empty text) and logs the answer.
void askChoice(HostCallback& callback, const std::string& who, const std::string& request) {
    const std::size_t equals = request.find('=');
    if (equals == std::string::npos) {
        return;
    }
    const std::string key = request.substr(0, equals);
    const std::string choice = request.substr(equals + 1);
    const bool granted = callback.willChangePPDOptionKeyValue(key, choice);
    note(who + " asked " + request + (granted ? " granted" : " refused"));
}

class StubPanel : public Object, public PDEPanel, public std::enable_shared_from_this<StubPanel> {
public:
    StubPanel(std::string name, std::vector<std::string> keys,
              std::shared_ptr<HostCallback> callback)
        : name_(std::move(name)), keys_(std::move(keys)), callback_(std::move(callback)) {}

    std::string className() const override { return "QZStubPDEPanel"; }
    std::string panelName() override { return name_; }
    std::string panelKind() override { return "org.quorvane.stub." + name_; }
    std::shared_ptr<NSView> panelView() override {
        note(name_ + " panelView");
        if (!view_) {
            view_ = std::make_shared<NSView>(NSMakeRect(0, 0, 320, 100));
            auto label = NSTextField::labelWithString(name_ + " panel");
            label->setFrame(NSMakeRect(20, 60, 200, 20));
            view_->addSubview(label);
            auto button = NSButton::buttonWithTitle(
                "Letter", std::static_pointer_cast<Object>(shared_from_this()), "chooseLetter:");
            button->setFrame(NSMakeRect(20, 20, 100, 26));
            view_->addSubview(button);
        }
        return view_;
    }
    // The button's action.
    void chooseLetter() { askChoice(*callback_, name_, "PageSize=Letter"); }
    void willShow() override { note(name_ + " willShow"); }
    bool shouldHide() override {
        note(name_ + " shouldHide");
        return true;
    }
    bool restoreValuesAndReturnError(std::string* /*error*/) override {
        note(name_ + " restoreValues");
        return true;
    }
    bool saveValuesAndReturnError(std::string* /*error*/) override {
        note(name_ + " saveValues");
        if (name_ == "Alpha") {
            (void)PMPrintSettingsSetValue(callback_->printSettings().get(), "QZStubSaved",
                                          "Alpha saved", false);
            askChoice(*callback_, name_, setting(*callback_, "QZStubChoice"));
        }
        return true;
    }
    std::optional<PropertyListDictionary> summaryInfo() override {
        return PropertyListDictionary{{name_, "summary"}};
    }
    std::vector<std::string> supportedPPDOptionKeys() override { return keys_; }
    void PPDOptionKeyValueDidChange(const std::string& key, const std::string& choice) override {
        note(name_ + " didChange " + key + "=" + choice);
        if (name_ == "Beta") {
            askChoice(*callback_, name_, setting(*callback_, "QZStubChain"));
        }
    }
    bool shouldShowHelp() override {
        note(name_ + " shouldShowHelp");
        return true;
    }
    bool shouldPrint() override {
        note(name_ + " shouldPrint");
        return setting(*callback_, "QZStubStop") != name_;
    }

private:
    std::string name_;
    std::vector<std::string> keys_;
    std::shared_ptr<HostCallback> callback_;
    std::shared_ptr<NSView> view_;
};

const ClassRegistrar panelRegistrar(ClassDescription{
    .name = "QZStubPDEPanel",
    .baseName = RootClassName,
    .factory = {},
    .properties = {},
    .actions = {ActionDescriptor{"chooseLetter:",
                                 [](Object& object, const std::shared_ptr<Object>&) {
                                     if (auto* panel = dynamic_cast<StubPanel*>(&object)) {
                                         panel->chooseLetter();
                                     }
                                 }}},
    .initialize = {}});

class StubPlugIn : public Object, public PDEPlugIn {
public:
    std::string className() const override { return "QZStubPDEPlugIn"; }

    bool initWithBundle(const std::shared_ptr<Bundle>& bundle) override {
        // The plug-in's own view of where it lives: the folder of its module.
        const auto own = Bundle::bundleForAddress(reinterpret_cast<const void*>(&note));
        note("initWithBundle " + (bundle ? bundle->bundlePath() : std::string("(none)")) + " own " +
             (own ? own->bundlePath() : std::string("(none)")));
        bundle_ = bundle;
        return bundle != nullptr;
    }

    std::vector<std::shared_ptr<PDEPanel>>
    PDEPanelsForType(const std::string& type,
                     const std::shared_ptr<HostCallback>& callback) override {
        note("PDEPanelsForType " + type);
        if (type != kPrintDialogTypeIdentifier) {
            return {};
        }
        return {
            std::make_shared<StubPanel>("Alpha", std::vector<std::string>{"PageSize", "QZFinisher"},
                                        callback),
            std::make_shared<StubPanel>("Beta", std::vector<std::string>{"PageSize"}, callback)};
    }

private:
    std::shared_ptr<Bundle> bundle_;
};

const ClassRegistrar registrar(ClassDescription{.name = "QZStubPDEPlugIn",
                                                .baseName = RootClassName,
                                                .factory = factoryOf<StubPlugIn>(),
                                                .properties = {},
                                                .actions = {},
                                                .initialize = {}});

} // namespace

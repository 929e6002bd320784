// Tests of the print-dialog host with the stub plug-in module loaded from a bundle folder: the
// bundle loader's errors, the plug-in finding its own bundle, the order of host calls at open,
// panel switch, preset change and Print, and a PPD choice change during a panel's own call that
// is never told back to that panel.
#include "platform/foundation/plist.h"
#include "platform/foundation/systemlog.h"
#include "platform/printing/joboptions.h"
#include "platform/printing/printdialoghost.h"
#include "tests/rig/filetext.h"
#include "tests/rig/tempfolder.h"

#include <cups/cups.h>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef QZ_STUB_PLUGIN_MODULE
#error "QZ_STUB_PLUGIN_MODULE must name the stub plug-in module"
#endif

namespace {

using namespace platform;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Writes a bundle folder: Info.plist with the entries, and the module copied in as "StubPlugIn".
void writeBundle(const std::string& folder, const PropertyListDictionary& info,
                 const std::string& module = QZ_STUB_PLUGIN_MODULE) {
    fs::create_directories(folder);
    // The stream is a temporary, so the property list is written out and closed within this
    // statement. The conversion result is dereferenced unchecked, so the entries must be ones that
    // can be written as XML.
    std::ofstream(folder + "/Info.plist") << *propertyListToXML(PropertyList(info));
    // An empty module name leaves a bundle with only its Info.plist, which the error cases use to
    // test a missing module or to put a bad one in its place.
    if (!module.empty()) {
        fs::copy_file(module, folder + "/StubPlugIn", fs::copy_options::overwrite_existing);
    }
}

// The executable entry must equal the file name writeBundle copies the module to. Only the
// principal class varies, so a test can name a class the module does not register.
PropertyListDictionary stubInfo(const std::string& principal = "QZStubPDEPlugIn") {
    return {{kPrincipalClassKey, principal},
            {kBundleExecutableKey, "StubPlugIn"},
            {kBundleNameKey, "Stub"},
            {kBundleVersionKey, "1.2"},
            {"CFBundleHelpBookName", "Stub Help"}};
}

// The stub's bundle of this test program, made once: a module is loaded once per path.
const std::string& stubBundlePath() {
    // Both statics are set up on the first call and last until the program ends, so the folder is
    // still there for later tests that load the module from it.
    static qz::rig::TempFolder folder("qzstub-bundle");
    static const std::string path = [] {
        writeBundle(folder.file("Stub.plugin"), stubInfo());
        // Links in the temporary path are resolved here because the tests compare this text with
        // the path the plug-in works out from its own loaded module. Two spellings of one folder
        // would fail that comparison.
        return fs::canonical(folder.file("Stub.plugin")).string();
    }();
    return path;
}

TEST(PluginBundle, LoadsTheModuleByNameAndFindsItsPrincipalClass) {
    std::string error;
    const auto plugin = PluginBundle::load(stubBundlePath(), &error);
    ASSERT_NE(plugin, nullptr) << error;
    EXPECT_EQ(plugin->info().principalClass, "QZStubPDEPlugIn");
    EXPECT_EQ(plugin->info().name, "Stub");
    EXPECT_EQ(plugin->info().version, "1.2");
    EXPECT_EQ(plugin->info().helpBookName, "Stub Help");
    EXPECT_EQ(plugin->modulePath(), stubBundlePath() + "/StubPlugIn");
    EXPECT_EQ(plugin->principalClass().name(), "QZStubPDEPlugIn");
}

TEST(PluginBundle, MissingPiecesGiveClearErrors) {
    qz::rig::TempFolder work("qzstub-broken");
    writeBundle(work.file("noclass"), {{kBundleExecutableKey, "StubPlugIn"}});
    // The module name climbs out of the bundle folder. The loader has to reject the name itself,
    // so the expected message differs from the one for a missing file.
    writeBundle(work.file("badname"),
                {{kPrincipalClassKey, "QZStubPDEPlugIn"}, {kBundleExecutableKey, "../StubPlugIn"}});
    writeBundle(work.file("nomodule"), stubInfo(), "");
    writeBundle(work.file("garbage"), stubInfo(), "");
    // The file exists but cannot be loaded, which takes this case past the missing-file check and
    // into the load step.
    std::ofstream(work.file("garbage/StubPlugIn")) << "not a module";
    writeBundle(work.file("unknownclass"), stubInfo("QZNoSuchPlugIn"));
    fs::create_directories(work.file("noplist"));
    struct Case {
        std::string folder;
        std::string message;
    };
    // The cases follow the load from its first step to its last: folder, property list, class
    // name, module name, module file, loading, and finally the class registration. Each bundle is
    // sound up to the step it tests.
    const std::vector<Case> cases = {
        {work.file("missing"), "no bundle folder"},
        {work.file("noplist"), "no readable Info.plist"},
        {work.file("noclass"), "names no principal class"},
        {work.file("badname"), "names no module file"},
        {work.file("nomodule"), "is missing"},
        {work.file("garbage"), "does not load"},
        {work.file("unknownclass"), "registers no class QZNoSuchPlugIn"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(PluginBundle::load(c.folder, &error), nullptr) << c.folder;
        EXPECT_THAT(error, HasSubstr(c.message)) << c.folder;
    }
}

// The stub's call log, read from the system log.
class StubCalls {
public:
    // The sink captures this object's address, so the object must stay where it is while the sink
    // is installed. Only messages starting with "stub: " are kept, less those six characters:
    // "stub: Alpha willShow" is stored as "Alpha willShow". Other messages are dropped, not passed
    // to the previous sink.
    StubCalls() {
        previous_ = setSystemLogSink([this](const std::string& message) {
            if (message.rfind("stub: ", 0) == 0) {
                calls_.push_back(message.substr(6));
            }
        });
    }
    // Puts back the earlier sink, so no later log message reaches a destroyed call list.
    ~StubCalls() { setSystemLogSink(previous_); }
    // The calls since the last take.
    std::vector<std::string> take() { return std::exchange(calls_, {}); }

private:
    SystemLogSink previous_;
    std::vector<std::string> calls_;
};

// The tests steer the stub panels through the callback they share with the host: a value put in
// its print settings is read by the panels when they save, are told of a change, or are asked to
// print.
class PrintDialogHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        backEnd = std::make_shared<MemoryCommandSender>();
        // The back end is in memory, so the device address is only text to hand back. The PPD
        // comes from the fixture file, and the queue has no state entries.
        backEnd->setQueue("office",
                          {"socket://127.0.0.1:9100",
                           qz::rig::fileText(std::string(QZ_FIXTURES_DIR) + "/rig/rig-test.ppd"),
                           {}});
        std::string error;
        plugin = PluginBundle::load(stubBundlePath(), &error);
        ASSERT_NE(plugin, nullptr) << error;
        callback = CupsHostCallback::open("office", backEnd, &error);
        ASSERT_NE(callback, nullptr) << error;
    }

    void setting(const std::string& key, const std::string& value) {
        ASSERT_EQ(PMPrintSettingsSetValue(callback->printSettings().get(), key, value, false),
                  kPMNoError);
    }

    std::unique_ptr<PrintDialogHost> open() {
        std::string error;
        auto host = PrintDialogHost::open(plugin, callback, &error);
        // An ASSERT cannot be used in a function that returns a value, so a failure is only
        // recorded here and the caller must check for null.
        EXPECT_NE(host, nullptr) << error;
        return host;
    }

    std::string document() {
        std::ofstream(work.file("doc.txt")) << "hello\n";
        return work.file("doc.txt");
    }

    // Declared first and so destroyed last: the log sink is still in place while the callback and
    // the plug-in are released.
    StubCalls calls;
    qz::rig::TempFolder work{"qzhost-work"};
    std::shared_ptr<MemoryCommandSender> backEnd;
    std::shared_ptr<PluginBundle> plugin;
    std::shared_ptr<CupsHostCallback> callback;
};

TEST_F(PrintDialogHostTest, OpenSwitchAndPresetCallThePanelsInTheDocumentedOrder) {
    auto host = open();
    ASSERT_NE(host, nullptr);
    // Both panels restore their values before the first view is requested, and only Alpha's view
    // is built. The two equal paths in the first entry show that the bundle handed over is the one
    // the plug-in finds from its own code.
    EXPECT_THAT(calls.take(),
                ElementsAre("initWithBundle " + stubBundlePath() + " own " + stubBundlePath(),
                            std::string("PDEPanelsForType ") + kPrintDialogTypeIdentifier,
                            "Alpha restoreValues", "Beta restoreValues", "Alpha panelView",
                            "Alpha willShow"));
    ASSERT_EQ(host->panels().size(), 2u);
    EXPECT_EQ(host->panels()[1]->panelKind(), "org.quorvane.stub.Beta");

    ASSERT_TRUE(host->showPanel(1));
    EXPECT_THAT(calls.take(), ElementsAre("Alpha shouldHide", "Beta panelView", "Beta willShow"));
    // There are two panels, so index 2 is out of range. It must be refused before the shown panel
    // is asked to hide, hence the empty call list.
    EXPECT_FALSE(host->showPanel(2));
    EXPECT_TRUE(calls.take().empty());

    PMPrintSettings preset;
    ASSERT_EQ(PMPrintSettingsSetValue(&preset, "QZPreset", "p1", false), kPMNoError);
    ASSERT_TRUE(host->applyPreset(preset, nullptr));
    // Beta is on show, yet hidden Alpha restores as well, because a preset may change values that
    // either panel displays.
    EXPECT_THAT(calls.take(), ElementsAre("Alpha restoreValues", "Beta restoreValues"));
    EXPECT_EQ(PMPrintSettingsGetValue(callback->printSettings().get(), "QZPreset"), "p1");

    EXPECT_TRUE(host->shouldShowHelp());
    // Only the panel on show is asked about help, and that is Beta since the switch above.
    EXPECT_THAT(calls.take(), ElementsAre("Beta shouldShowHelp"));
}

TEST_F(PrintDialogHostTest, PrintSavesEveryPanelThenAsksEveryPanelThenPrintsTheirOptions) {
    auto host = open();
    ASSERT_NE(host, nullptr);
    calls.take();
    std::string error;
    const int job = host->print(document(), "doc", &error);
    ASSERT_GT(job, 0) << error;
    EXPECT_THAT(calls.take(), ElementsAre("Alpha saveValues", "Beta saveValues",
                                          "Alpha shouldPrint", "Beta shouldPrint"));
    ASSERT_EQ(backEnd->printed().size(), 1u);
    EXPECT_EQ(backEnd->printed()[0].fileBytes, "hello\n");
    EXPECT_EQ(backEnd->printed()[0].jobTitle, "doc");
    EXPECT_EQ(backEnd->printed()[0].optionsText, host->jobOptions());
    // The value "Alpha saved" contains a blank, which the option text escapes with one backslash.
    // Alpha writes it while saving, so finding it here shows that the options are put together
    // after the panels have saved.
    EXPECT_THAT(host->jobOptions(), HasSubstr("QZStubSaved=Alpha\\ saved"));

    // Alpha now answers false to shouldPrint. Both panels have saved by then, but Beta is no
    // longer asked, print returns 0 and the back end's count stays at one.
    setting("QZStubStop", "Alpha");
    EXPECT_EQ(host->print(document(), "doc", &error), 0);
    EXPECT_THAT(error, HasSubstr("Alpha stops the job"));
    EXPECT_THAT(calls.take(),
                ElementsAre("Alpha saveValues", "Beta saveValues", "Alpha shouldPrint"));
    EXPECT_EQ(backEnd->printed().size(), 1u) << "no job";
}

TEST_F(PrintDialogHostTest, AChoiceChangeDuringAPanelsOwnCallIsNeverToldBackToIt) {
    // Alpha reads the first setting when it saves, and Beta reads the second when it is told of a
    // change, so one print sets off a change within a change.
    setting("QZStubChoice", "PageSize=Letter");
    setting("QZStubChain", "QZFinisher=Staple");
    auto host = open();
    ASSERT_NE(host, nullptr);
    calls.take();
    std::string error;
    ASSERT_GT(host->print(document(), "doc", &error), 0) << error;
    // Alpha's request for PageSize is told to Beta, which lists that key, and not back to Alpha.
    // Beta then asks for QZFinisher, which only Alpha lists, but Alpha is still inside its own
    // save and is not told. The stub logs a request after its answer, so the inner one, Beta's,
    // comes first.
    EXPECT_THAT(calls.take(), ElementsAre("Alpha saveValues", "Beta didChange PageSize=Letter",
                                          "Beta asked QZFinisher=Staple granted",
                                          "Alpha asked PageSize=Letter granted", "Beta saveValues",
                                          "Alpha shouldPrint", "Beta shouldPrint"));
    const std::string options = backEnd->printed().at(0).optionsText;
    EXPECT_THAT(options, HasSubstr("PageSize=Letter"));
    EXPECT_THAT(options, HasSubstr("QZFinisher=Staple"));
}

TEST_F(PrintDialogHostTest, ClosingLetsGoOfThePanelsAndThePPDWithTheLastHolder) {
    auto host = open();
    ASSERT_NE(host, nullptr);
    // Weak pointers watch the panel and the PPD without keeping them alive.
    std::weak_ptr<PDEPanel> panel = host->panels()[0];
    std::weak_ptr<ppd_file_t> ppd = callback->ppdHandle();
    host.reset();
    EXPECT_TRUE(panel.expired());
    // The panels hold the callback too, so the PPD can go here only because closing the host has
    // already released them.
    callback.reset();
    EXPECT_TRUE(ppd.expired());
}

} // namespace

// Window and view controllers: the nib is loaded at the first access to the view or window and
// only then, from the controller's bundle, or from the bundle of the module defining the
// controller's class before the main bundle.
#include "platform/appkit/controllers.h"
#include "platform/appkit/testing/bundlebuilder.h"
#include "platform/appkit/window.h"
#include "platform/foundation/classregistry.h"
#include "tests/platform/appkit/nibprobes.h"

#include <dlfcn.h>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace platform;
using nibtest::journal;
using nibtest::ProbeView;

// Writes nibs into temporary bundles and checks when controllers load them and which bundle they
// are taken from. The nib text built here connects the owner's view outlet to a probe view whose
// id the caller chooses, so a test can tell from the id which bundle supplied the nib. The probes'
// shared journal shows whether anything has been made yet. The last test also loads a module with
// dlopen, to compare its own folder with the main bundle.
std::string viewNib(const std::string& viewId) {
    return R"(<nib version="1"><placeholder id="owner"/>
      <view id=")" +
           viewId + R"(" class="NibTestProbeView" frame="0 0 200 100"/>
      <connections><outlet source="owner" property="view" destination=")" +
           viewId + R"("/></connections></nib>)";
}

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The nibs name NibTestProbeView as a class, so it has to be registered before one is
        // loaded.
        nibtest::registerProbes();
        journal().clear();
    }
    // The main bundle setting outlasts the test body, while the local builder behind it does not,
    // so it is cleared for the next test.
    void TearDown() override { setMainBundle(nullptr); }
};

TEST_F(ControllerTest, AViewControllerLoadsItsNibAtTheFirstViewAccess) {
    platform::testing::BundleBuilder builder;
    builder.nib("Panel", viewNib("root"));
    // The controller must be held by a shared pointer, because it becomes the nib's owner; a later
    // test shows the error given otherwise.
    auto controller = std::make_shared<NSViewController>("Panel", builder.bundle());
    EXPECT_FALSE(controller->isViewLoaded());
    EXPECT_TRUE(journal().empty()) << "nothing is made before the view is asked for";
    // Asking for the nib instance does not trigger loading; it stays null until the view is
    // requested.
    EXPECT_EQ(controller->nibInstance(), nullptr);

    auto view = controller->view();
    ASSERT_NE(view, nullptr) << controller->nibLoadError();
    EXPECT_TRUE(controller->isViewLoaded());
    EXPECT_EQ(view, controller->nibInstance()->view<ProbeView>("root"));
    // Taken after the first load, so any object made by a second load would raise the count.
    const auto made = journal().size();
    EXPECT_EQ(controller->view(), view);
    EXPECT_EQ(journal().size(), made) << "the nib is loaded once";
}

TEST_F(ControllerTest, AWindowControllerLoadsItsWindowAtTheFirstWindowAccess) {
    platform::testing::BundleBuilder builder;
    builder.nib("Sheet", R"(<nib version="1"><placeholder id="owner"/>
      <window id="w" class="NSWindow" title="Sheet">
        <contentView><view id="content" class="NibTestProbeView" frame="0 0 300 200"/></contentView>
      </window>
      <connections><outlet source="owner" property="window" destination="w"/></connections></nib>)");
    auto controller = std::make_shared<NSWindowController>("Sheet", builder.bundle());
    EXPECT_FALSE(controller->isWindowLoaded());
    EXPECT_TRUE(journal().empty());

    auto window = controller->window();
    ASSERT_NE(window, nullptr) << controller->nibLoadError();
    EXPECT_EQ(window->title(), "Sheet");
    EXPECT_EQ(window->contentView(), controller->nibInstance()->view<ProbeView>("content"));
    // The link runs both ways: loading through the outlet also tells the window which controller
    // it belongs to.
    EXPECT_EQ(window->windowController(), controller);
    EXPECT_EQ(controller->window(), window);
}

TEST_F(ControllerTest, ANibThatCannotBeLoadedLeavesNoViewAndSaysWhy) {
    platform::testing::BundleBuilder builder;
    // The nib is found but its object's class is not registered, so the message can name the nib,
    // the object and the class.
    builder.nib("Broken", R"(<nib version="1"><object id="x" class="NoSuchClass"/></nib>)");
    auto controller = std::make_shared<NSViewController>("Broken", builder.bundle());
    EXPECT_EQ(controller->view(), nullptr);
    EXPECT_EQ(controller->nibLoadError(),
              R"(nib "Broken": object "x": unknown class "NoSuchClass")");
    // Lives on the stack, so there is no shared pointer to hand to the nib as its owner.
    NSViewController unshared("Broken", builder.bundle());
    EXPECT_EQ(unshared.view(), nullptr);
    EXPECT_EQ(unshared.nibLoadError(),
              R"(nib "Broken": its owner is not held by a shared pointer)");
    auto missing = std::make_shared<NSWindowController>("Missing", builder.bundle());
    EXPECT_EQ(missing->window(), nullptr);
    EXPECT_NE(missing->nibLoadError().find("no such nib"), std::string::npos);
}

TEST_F(ControllerTest, WithoutABundleTheModulesBundleComesBeforeTheMainBundle) {
    // The main bundle holds both nibs; the module's bundle (the folder of the module file)
    // holds only "Panel".
    platform::testing::BundleBuilder mainFolder("Main");
    // Both bundles hold a "Panel", and only the view ids fromMain and fromModule tell them apart.
    mainFolder.nib("Panel", viewNib("fromMain")).nib("OnlyMain", viewNib("onlyMain"));
    setMainBundle(mainFolder.bundle());
    platform::testing::BundleBuilder moduleFolder("Module");
    moduleFolder.nib("Panel", viewNib("fromModule"));
    const std::string module = moduleFolder.path() + "/controllermodule.so";
    // The module's bundle is the folder its file lies in, so the built module is copied next to
    // the nib before it is loaded.
    std::filesystem::copy_file(QZ_CONTROLLER_MODULE, module);
    // Loading runs the module's static registrars, which is what makes its controller classes
    // available by name below.
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();

    {
        // Both module controllers live in this inner block so that they are released before
        // dlclose, while the code of their classes is still loaded.
        auto panel = std::dynamic_pointer_cast<NSViewController>(
            classFromString("NibTestModulePanelController").instantiate());
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(panel->view(), nullptr) << panel->nibLoadError();
        EXPECT_NE(panel->nibInstance()->object("fromModule"), nullptr);

        auto onlyMain = std::dynamic_pointer_cast<NSViewController>(
            classFromString("NibTestModuleOnlyMainController").instantiate());
        ASSERT_NE(onlyMain, nullptr);
        ASSERT_NE(onlyMain->view(), nullptr) << onlyMain->nibLoadError();
        // The module's folder has no "OnlyMain", so the search went on to the main bundle.
        EXPECT_NE(onlyMain->nibInstance()->object("onlyMain"), nullptr);
    }

    // A controller of the test program's own classes finds no nib beside the program.
    auto own = std::make_shared<NSViewController>("Panel");
    ASSERT_NE(own->view(), nullptr) << own->nibLoadError();
    // The module is still loaded here, yet its "Panel" is not used: what counts is where the
    // controller's own class is defined.
    EXPECT_NE(own->nibInstance()->object("fromMain"), nullptr);
    dlclose(handle);
}

} // namespace

// Window and view controllers and their lazy nib loading: the bundle of the module that defines
// the controller's class (found with dladdr), then the main bundle.
#include "platform/appkit/controllers.h"

#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/foundation/keyvalue.h"
#include "platform/foundation/loghook.h"

#include <filesystem>
#include <mutex>
#include <typeinfo>
#include <unistd.h>

namespace platform {

namespace {

// Loads a controller's nib at the first request for its view or window and makes both controller
// classes known to the class registry. The accessors view() and window() call loadView or
// loadWindow, which go through loadOwnedNib; the nib then fills the owner's outlet by way of
// setView or setWindow. A flag in each controller limits this automatic loading to one attempt.
// The main bundle, shared by the whole process, is the last place searched and is guarded by a
// mutex.
const ClassRegistrar viewControllerRegistrar([] {
    ClassDescription d;
    d.name = "NSViewController";
    d.baseName = "NSResponder";
    d.factory = [] {
        return std::static_pointer_cast<Object>(std::make_shared<NSViewController>());
    };
    d.properties = {
        property<NSViewController>(
            "view",
            [](const NSViewController& c) {
                // Reading the property must not start a nib load, so view() is called only when
                // the view is already there; the const_cast then leads to a plain return of it.
                return c.isViewLoaded() ? const_cast<NSViewController&>(c).view() : nullptr;
            },
            &NSViewController::setView),
        readOnlyProperty<NSViewController>("nibName", &NSViewController::nibName),
    };
    return d;
}());

const ClassRegistrar windowControllerRegistrar([] {
    ClassDescription d;
    d.name = "NSWindowController";
    d.baseName = "NSResponder";
    d.factory = [] {
        return std::static_pointer_cast<Object>(std::make_shared<NSWindowController>());
    };
    d.properties = {
        property<NSWindowController>(
            "window",
            [](const NSWindowController& c) {
                // As with "view" above, an unloaded window reads as null instead of being loaded.
                return c.isWindowLoaded() ? const_cast<NSWindowController&>(c).window() : nullptr;
            },
            &NSWindowController::setWindow),
        readOnlyProperty<NSWindowController>("windowNibName", &NSWindowController::windowNibName),
    };
    d.actions = {action<NSWindowController>("showWindow:", &NSWindowController::showWindow)};
    return d;
}());

std::mutex gMainBundleMutex;
std::shared_ptr<const Bundle> gMainBundle;

// On Linux /proc/self/exe links to the running program; if the link cannot be read, the folder is
// an empty string.
std::string runningProgramFolder() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string();
}

} // namespace

// Builds the default on first use, under the lock, so concurrent callers get the same bundle. The
// returned pointer keeps that bundle alive even if setMainBundle replaces it later.
std::shared_ptr<const Bundle> mainBundle() {
    std::lock_guard<std::mutex> lock(gMainBundleMutex);
    if (gMainBundle == nullptr) {
        gMainBundle = std::make_shared<Bundle>(runningProgramFolder());
    }
    return gMainBundle;
}

void setMainBundle(std::shared_ptr<const Bundle> bundle) {
    std::lock_guard<std::mutex> lock(gMainBundleMutex);
    // Storing null makes the next mainBundle() call build the default again.
    gMainBundle = std::move(bundle);
}

bool NibOwnerLoading::loadOwnedNib(const std::string& name, const std::shared_ptr<Object>& owner) {
    // Checked first because the class lookup below dereferences the owner.
    if (owner == nullptr) {
        loadError_ = "nib \"" + name + "\": its owner is not held by a shared pointer";
        logMessage(LogLevel::Full, "%s", loadError_.c_str());
        return false;
    }
    std::shared_ptr<const Bundle> bundle = nibBundle_;
    if (bundle == nullptr) {
        // The type information of the owner's class lies in the module that defines it.
        const Object& ownerObject = *owner;
        // typeid of a polymorphic object gives its dynamic type, so a controller subclass defined
        // in a plug-in leads to the plug-in's module, not to the one holding NSViewController.
        auto moduleBundle = Bundle::bundleForAddress(&typeid(ownerObject));
        // The module's bundle is taken only if it really has the nib; otherwise the main bundle is
        // tried. An explicit nibBundle_ skips this choice and has no fallback.
        if (moduleBundle != nullptr && !moduleBundle->pathForResource(name, "nib").empty()) {
            bundle = moduleBundle;
        } else {
            bundle = mainBundle();
        }
    }
    NibLoadOptions options;
    options.owner = owner;
    options.externalObjects = externalObjects_;
    // Cleared so that a reason left by an earlier failure does not outlive a successful load.
    loadError_.clear();
    nib_ = NibLoader::loadNibNamed(name, bundle, options, loadError_);
    return nib_ != nullptr;
}

NSViewController::NSViewController(std::string nibName, std::shared_ptr<const Bundle> bundle)
    : NibOwnerLoading(std::move(bundle)), nibName_(std::move(nibName)) {}

std::shared_ptr<NSView> NSViewController::view() {
    if (view_ == nullptr && !triedLoading_) {
        // Set before loading, so a call to view() from within loadView returns the current value
        // instead of recursing, and a failed load is not repeated. A view given to setView
        // beforehand skips loading, and viewDidLoad with it.
        triedLoading_ = true;
        loadView();
        if (view_ != nullptr) {
            viewDidLoad();
        }
    }
    return view_;
}

void NSViewController::setView(const std::shared_ptr<NSView>& view) {
    view_ = view;
}

void NSViewController::loadView() {
    if (nibName_.empty()) {
        logMessage(LogLevel::Full, "%s has no nib name and no view", className().c_str());
        return;
    }
    // The load can succeed without the outlet being connected, so view_ is tested separately.
    if (loadOwnedNib(nibName_, sharedAs<Object>()) && view_ == nullptr) {
        logMessage(LogLevel::Full, "nib \"%s\" sets no view of its owner", nibName_.c_str());
    }
}

NSWindowController::NSWindowController(std::string windowNibName,
                                       std::shared_ptr<const Bundle> bundle)
    : NibOwnerLoading(std::move(bundle)), windowNibName_(std::move(windowNibName)) {}

NSWindowController::NSWindowController(const std::shared_ptr<NSWindow>& window)
    : NibOwnerLoading(nullptr), window_(window) {}

std::shared_ptr<NSWindow> NSWindowController::window() {
    if (window_ == nullptr && !triedLoading_) {
        triedLoading_ = true;
        // Runs before each load attempt, even one that fails; windowDidLoad follows only if a
        // window was set.
        windowWillLoad();
        loadWindow();
        if (window_ != nullptr) {
            windowDidLoad();
        }
    }
    return window_;
}

void NSWindowController::setWindow(const std::shared_ptr<NSWindow>& window) {
    window_ = window;
    // Null just drops the controller's reference; there is no window to tell.
    if (window_ != nullptr) {
        window_->setWindowController(sharedAs<Object>());
    }
}

void NSWindowController::loadWindow() {
    if (windowNibName_.empty()) {
        logMessage(LogLevel::Full, "%s has no window nib name and no window", className().c_str());
        return;
    }
    if (loadOwnedNib(windowNibName_, sharedAs<Object>()) && window_ == nullptr) {
        logMessage(LogLevel::Full, "nib \"%s\" sets no window of its owner",
                   windowNibName_.c_str());
    }
}

void NSWindowController::showWindow(const std::shared_ptr<Object>& sender) {
    // Goes through window(), so showing may load the nib; without a window nothing happens.
    if (auto shown = window()) {
        shown->makeKeyAndOrderFront(sender);
    }
}

void NSWindowController::close() {
    // Tests the member instead of calling window(), so closing never loads a nib just to close its
    // window.
    if (window_ != nullptr) {
        window_->close();
    }
}

} // namespace platform

// Window and view controllers that load their nib lazily, with themselves as owner, at the first
// access to their window or view: from their own bundle, else the bundle of the module defining
// the controller's class, then the main bundle.
#pragma once

#include "platform/appkit/nibloader.h"
#include "platform/appkit/responder.h"
#include "platform/foundation/bundle.h"

#include <map>
#include <memory>
#include <string>

namespace platform {

class NSView;
class NSWindow;

// The process's main bundle: what setMainBundle set, else the bundle of the folder that holds
// the running program.
std::shared_ptr<const Bundle> mainBundle();
// Replaces the main bundle (start-up of the programs, tests); nullptr restores the default.
void setMainBundle(std::shared_ptr<const Bundle> bundle);

// Where a controller finds its nib and what it hands to it.
class NibOwnerLoading {
public:
    // The bundle the nib is looked up in; nullptr: the module's bundle, then the main bundle.
    const std::shared_ptr<const Bundle>& nibBundle() const { return nibBundle_; }
    // External objects handed to the nib (what its coder initialisers can ask for).
    // Sets the external objects handed to the nib at its load.
    void setNibExternalObjects(std::map<std::string, std::shared_ptr<Object>> objects) {
        externalObjects_ = std::move(objects);
    }
    // Why the last load failed; "" when it did not fail.
    const std::string& nibLoadError() const { return loadError_; }
    // The nib instance loaded; nullptr before the first load or when it failed.
    const std::shared_ptr<NibInstance>& nibInstance() const { return nib_; }

protected:
    explicit NibOwnerLoading(std::shared_ptr<const Bundle> bundle)
        : nibBundle_(std::move(bundle)) {}
    // Loads `name` with `owner` as owner from the nib bundle, or from the bundle of the module
    // defining the owner's class and then the main bundle; false (and the reason kept and
    // logged) when it cannot be loaded.
    [[nodiscard]] bool loadOwnedNib(const std::string& name, const std::shared_ptr<Object>& owner);

private:
    std::shared_ptr<const Bundle> nibBundle_;
    std::map<std::string, std::shared_ptr<Object>> externalObjects_;
    std::shared_ptr<NibInstance> nib_;
    std::string loadError_;
};

class NSViewController : public NSResponder, public NibAwaking, public NibOwnerLoading {
public:
    // A controller of the nib `nibName` ("" for one whose view is set in code) in `bundle`
    // (nullptr: the module's bundle, then the main bundle).
    explicit NSViewController(std::string nibName = "",
                              std::shared_ptr<const Bundle> bundle = nullptr);
    std::string className() const override { return "NSViewController"; }

    // The name of the nib the controller loads ("" for none).
    const std::string& nibName() const { return nibName_; }
    // The view, loading the nib at the first call (the nib sets the owner's outlet "view");
    // nullptr when the nib cannot be loaded or sets no view.
    std::shared_ptr<NSView> view();
    // Sets the view (the nib's outlet "view" of its owner).
    void setView(const std::shared_ptr<NSView>& view);
    // Whether the view is there (loaded or set), without loading it.
    bool isViewLoaded() const { return view_ != nullptr; }
    // Loads the nib; called by view() when no view is loaded.
    virtual void loadView();
    // Called after the nib set the view.
    virtual void viewDidLoad() {}

private:
    std::string nibName_;
    std::shared_ptr<NSView> view_;
    bool triedLoading_ = false;
};

class NSWindowController : public NSResponder, public NibAwaking, public NibOwnerLoading {
public:
    // A controller of the window nib `windowNibName` in `bundle` (nullptr: the module's
    // bundle, then the main bundle).
    explicit NSWindowController(std::string windowNibName = "",
                                std::shared_ptr<const Bundle> bundle = nullptr);
    // A controller of a window made in code.
    explicit NSWindowController(const std::shared_ptr<NSWindow>& window);
    std::string className() const override { return "NSWindowController"; }

    // The name of the window nib the controller loads ("" for none).
    const std::string& windowNibName() const { return windowNibName_; }
    // The window, loading the nib at the first call (the nib sets the owner's outlet
    // "window"); nullptr when the nib cannot be loaded or sets no window.
    std::shared_ptr<NSWindow> window();
    // Sets the window; the window knows its controller (weakly).
    void setWindow(const std::shared_ptr<NSWindow>& window);
    // Whether the window is there (loaded or set), without loading it.
    bool isWindowLoaded() const { return window_ != nullptr; }
    // Loads the nib; called by window() when no window is loaded.
    virtual void loadWindow();
    // Called before the nib is loaded and after it set the window.
    virtual void windowWillLoad() {}
    virtual void windowDidLoad() {}
    // Shows the window (loading it first) and makes it key.
    void showWindow(const std::shared_ptr<Object>& sender);
    // Closes the window when it is loaded.
    void close();

private:
    std::string windowNibName_;
    std::shared_ptr<NSWindow> window_;
    bool triedLoading_ = false;
};

} // namespace platform

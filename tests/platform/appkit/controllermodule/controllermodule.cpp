// A module that defines view controllers in its own code, loaded by the controller tests from
// a bundle folder with dlopen the way the print-dialog host loads the plug-in: its controllers
// look for their nibs in that folder first.
#include "platform/appkit/controllers.h"
#include "platform/foundation/classregistry.h"

#include <memory>

namespace {

// Loads "Panel", which both the module's bundle and the main bundle hold.
class ModulePanelController : public platform::NSViewController {
public:
    ModulePanelController() : NSViewController("Panel") {}
    std::string className() const override { return "NibTestModulePanelController"; }
};

// Loads "OnlyMain", which only the main bundle holds.
class ModuleOnlyMainController : public platform::NSViewController {
public:
    ModuleOnlyMainController() : NSViewController("OnlyMain") {}
    std::string className() const override { return "NibTestModuleOnlyMainController"; }
};

platform::ClassDescription describe(const char* name,
                                    std::function<std::shared_ptr<platform::Object>()> factory) {
    platform::ClassDescription d;
    d.name = name;
    d.baseName = "NSViewController";
    d.factory = std::move(factory);
    return d;
}

const platform::ClassRegistrar panel(describe("NibTestModulePanelController", [] {
    return std::static_pointer_cast<platform::Object>(std::make_shared<ModulePanelController>());
}));
const platform::ClassRegistrar onlyMain(describe("NibTestModuleOnlyMainController", [] {
    return std::static_pointer_cast<platform::Object>(std::make_shared<ModuleOnlyMainController>());
}));

} // namespace

// Print-dialog plug-in bundles as the host loads them: a folder holding Info.plist (principal
// class, executable, name, version, help book name), the module named by the executable key and
// the resources at its top. The module is loaded with RTLD_NOW | RTLD_LOCAL and its principal
// class is looked up in the process's class registry, where the module registered it.
#pragma once

#include "platform/foundation/bundle.h"
#include "platform/foundation/classregistry.h"

#include <memory>
#include <string>

namespace platform {

// Info dictionary keys of a plug-in bundle.
inline constexpr const char* kBundleExecutableKey = "CFBundleExecutable";
inline constexpr const char* kPrincipalClassKey = "NSPrincipalClass";
inline constexpr const char* kBundleNameKey = "CFBundleName";
inline constexpr const char* kBundleVersionKey = "CFBundleShortVersionString";

// What the Info dictionary of a plug-in says.
struct PluginInfo {
    std::string principalClass;
    std::string executable;
    std::string name;
    std::string version;
    std::string helpBookName;
};

// A loaded plug-in bundle. The module stays loaded for the rest of the process (objects of its
// classes may outlive the bundle object, as they do on the platform).
class PluginBundle {
public:
    // Reads the bundle at the folder, loads its module and finds its principal class; nullptr
    // with the reason in *error when the folder, the Info.plist, a required key (principal
    // class, executable), the module or the class is missing, or the module does not load.
    static std::shared_ptr<PluginBundle> load(const std::string& bundlePath, std::string* error);

    const std::shared_ptr<Bundle>& bundle() const { return bundle_; }
    const PluginInfo& info() const { return info_; }
    // The principal class as the registry answers it.
    const Class& principalClass() const { return principalClass_; }
    // The path of the loaded module.
    const std::string& modulePath() const { return modulePath_; }

private:
    PluginBundle() = default;

    std::shared_ptr<Bundle> bundle_;
    PluginInfo info_;
    Class principalClass_;
    std::string modulePath_;
};

} // namespace platform

// Loading a print-dialog plug-in bundle: Info.plist, the module, the principal class.
#include "platform/printing/pluginbundle.h"

#include "platform/foundation/loghook.h"
#include "platform/printing/helpregistry.h"

#include <dlfcn.h>
#include <filesystem>
#include <system_error>

namespace platform {

namespace {

// A plain file name inside the bundle folder: no "/", not "." or "..".
bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

} // namespace

std::shared_ptr<PluginBundle> PluginBundle::load(const std::string& bundlePath,
                                                 std::string* error) {
    // The common way out of every failed step: it logs the reason, hands it over if the caller
    // wants it, and the half-filled plugin object goes away with the local pointer.
    auto fail = [&](const std::string& why) -> std::shared_ptr<PluginBundle> {
        logMessage(LogLevel::Full, "plug-in %s: %s", bundlePath.c_str(), why.c_str());
        if (error != nullptr) {
            *error = why;
        }
        return nullptr;
    };
    // Uses new because make_shared cannot reach the private constructor.
    std::shared_ptr<PluginBundle> plugin(new PluginBundle());
    plugin->bundle_ = Bundle::bundleWithPath(bundlePath);
    if (!plugin->bundle_) {
        return fail("no bundle folder at " + bundlePath);
    }
    const auto info = plugin->bundle_->infoDictionary();
    if (!info) {
        return fail("the bundle has no readable Info.plist");
    }
    // A missing key and a value that is not a string both read as empty, so the checks below need
    // to test only for that.
    auto text = [&](const char* key) {
        const PropertyList* value = info->find(key);
        return value != nullptr && value->string() != nullptr ? *value->string() : std::string();
    };
    // Filled by position, so the order must match the fields of PluginInfo.
    plugin->info_ = {text(kPrincipalClassKey), text(kBundleExecutableKey), text(kBundleNameKey),
                     text(kBundleVersionKey), text(kHelpBookNameKey)};
    if (plugin->info_.principalClass.empty()) {
        return fail(std::string("Info.plist names no principal class (") + kPrincipalClassKey +
                    ")");
    }
    // Must come before the path is joined: an absolute name would replace the bundle folder in the
    // join, and ".." would leave it.
    if (!isPlainFileName(plugin->info_.executable)) {
        return fail(std::string("Info.plist names no module file in the bundle (") +
                    kBundleExecutableKey + ")");
    }
    const std::filesystem::path module =
        std::filesystem::path(plugin->bundle_->bundlePath()) / plugin->info_.executable;
    // The error_code form does not throw; a path that cannot be examined counts as missing.
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(module, ignored)) {
        return fail("the module " + module.string() + " is missing");
    }
    plugin->modulePath_ = module.string();
    // Never closed: the plug-in's objects and registered classes live on after the bundle.
    if (dlopen(plugin->modulePath_.c_str(), RTLD_NOW | RTLD_LOCAL) == nullptr) {
        // Read once into a variable, because dlerror clears its message when called and a second
        // call would answer null.
        const char* why = dlerror();
        return fail("the module does not load: " + std::string(why != nullptr ? why : "?"));
    }
    // The lookup has to follow dlopen, as the class is registered by the module itself. If it
    // fails, the module still stays loaded.
    plugin->principalClass_ = classFromString(plugin->info_.principalClass);
    if (!plugin->principalClass_) {
        return fail("the module registers no class " + plugin->info_.principalClass);
    }
    return plugin;
}

} // namespace platform

// What a bundle says about itself: its Info dictionary, and the bundle of a loaded module found
// from the module's own path, so that a plug-in reaches its resources wherever it was loaded from.
#include "platform/foundation/bundle.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Most bytes of an Info.plist we read; real ones are a few kilobytes.
constexpr std::uintmax_t kMaxInfoPlistBytes = 1u << 20;

std::optional<PropertyListDictionary> readDictionary(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error) || fs::file_size(path, error) > kMaxInfoPlistBytes ||
        error) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in.good() && !in.eof()) {
        return std::nullopt;
    }
    auto plist = propertyListFromData(bytes.str());
    if (!plist || plist->dictionary() == nullptr) {
        return std::nullopt;
    }
    return *plist->dictionary();
}

} // namespace

std::optional<PropertyListDictionary> Bundle::infoDictionary() const {
    const fs::path root(bundlePath());
    if (auto info = readDictionary(root / "Contents" / "Info.plist")) {
        return info;
    }
    return readDictionary(root / "Info.plist");
}

std::optional<std::string> Bundle::infoText(const std::string& key) const {
    const auto info = infoDictionary();
    const PropertyList* value = info ? info->find(key) : nullptr;
    if (value == nullptr || value->string() == nullptr) {
        return std::nullopt;
    }
    return *value->string();
}

std::string Bundle::modulePathForAddress(const void* address) {
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr ||
        info.dli_fname[0] == '\0') {
        return "";
    }
    // The main program's entry may carry the name it was started by; make it absolute, and
    // when that name no longer resolves (the program named without its folder, the working
    // folder changed since), take the running program's own file.
    char resolved[PATH_MAX];
    if (realpath(info.dli_fname, resolved) != nullptr) {
        return resolved;
    }
    if (realpath("/proc/self/exe", resolved) != nullptr) {
        return resolved;
    }
    return info.dli_fname;
}

std::shared_ptr<Bundle> Bundle::bundleForAddress(const void* address) {
    const std::string module = modulePathForAddress(address);
    if (module.empty()) {
        return nullptr;
    }
    return bundleWithPath(fs::path(module).parent_path().string());
}

} // namespace platform

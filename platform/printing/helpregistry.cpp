// Our stand-in for the platform's help manager: help books named by a bundle's Info dictionary
// are checked against the bundle's folders and recorded in memory and, when the environment
// names one, in a registry file.
#include "platform/printing/helpregistry.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace platform {
namespace {

namespace fs = std::filesystem;

// A text that fits one field of a registry line.
bool isOneLineText(const std::string& text) {
    return !text.empty() && text.find_first_of("\t\r\n") == std::string::npos;
}

// The book folder inside the bundle, or "" when it names none (or leaves the bundle).
std::string bookFolderPath(const Bundle& bundle, const std::string& folder) {
    if (!isOneLineText(folder) || folder.front() == '/') {
        return "";
    }
    for (const auto& part : fs::path(folder)) {
        if (part == "..") {
            return "";
        }
    }
    const fs::path root(bundle.bundlePath());
    for (const fs::path& candidate : {root / "Contents" / "Resources" / folder, root / folder}) {
        std::error_code error;
        if (fs::is_directory(candidate, error)) {
            return candidate.string();
        }
    }
    return "";
}

} // namespace

std::optional<PropertyListDictionary> bundleInfoDictionary(const Bundle& bundle) {
    return bundle.infoDictionary();
}

std::shared_ptr<HelpManager> HelpManager::sharedHelpManager() {
    static const std::shared_ptr<HelpManager> shared = std::make_shared<HelpManager>();
    return shared;
}

bool HelpManager::registerBooksInBundle(const Bundle& bundle) {
    const auto info = bundleInfoDictionary(bundle);
    if (!info) {
        return false;
    }
    const PropertyList* name = info->find(kHelpBookNameKey);
    const PropertyList* folder = info->find(kHelpBookFolderKey);
    if (name == nullptr || name->string() == nullptr || !isOneLineText(*name->string()) ||
        folder == nullptr || folder->string() == nullptr || !isOneLineText(bundle.bundlePath())) {
        return false;
    }
    HelpBookRegistration registration{*name->string(), bundle.bundlePath(),
                                      bookFolderPath(bundle, *folder->string())};
    if (registration.bookFolderPath.empty()) {
        return false;
    }

    std::lock_guard lock(mutex_);
    const char* registryFile = std::getenv(kHelpRegistryFileVariable);
    if (registryFile != nullptr && registryFile[0] != '\0') {
        std::ofstream out(registryFile, std::ios::app);
        out << registration.bookName << '\t' << registration.bundlePath << '\t'
            << registration.bookFolderPath << '\n';
        out.flush();
        if (!out) {
            return false;
        }
    }
    registrations_.push_back(std::move(registration));
    return true;
}

std::vector<HelpBookRegistration> HelpManager::registrations() const {
    std::lock_guard lock(mutex_);
    return registrations_;
}

void HelpManager::openHelpAnchor(const std::optional<std::string>& anchor,
                                 const std::string& bookName) {
    std::lock_guard lock(mutex_);
    opened_.push_back(HelpAnchorRequest{anchor, bookName});
}

std::vector<HelpAnchorRequest> HelpManager::openedAnchors() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

void HelpManager::clearForTesting() {
    std::lock_guard lock(mutex_);
    registrations_.clear();
    opened_.clear();
}

} // namespace platform

// Our stand-in for the platform's help manager as the set-up tool uses it: help books of
// bundles are registered by the name their Info dictionary gives, and every registration is
// recorded (in memory, and in the registry file when one is named) so it can be looked up.
#pragma once

#include "platform/foundation/bundle.h"
#include "platform/foundation/object.h"
#include "platform/foundation/plist.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Environment variable naming a file to which each registration is also appended, one line
// "<book name>\t<bundle path>\t<book folder path>\n"; unset or empty: registrations stay in memory.
inline constexpr const char* kHelpRegistryFileVariable = "QZ_HELP_REGISTRY_FILE";

// Info dictionary keys of a bundle's help book.
inline constexpr const char* kHelpBookNameKey = "CFBundleHelpBookName";
inline constexpr const char* kHelpBookFolderKey = "CFBundleHelpBookFolder";

// The Info dictionary of a bundle: "Contents/Info.plist", else "Info.plist" at its top;
// nothing when neither reads as a dictionary property list.
std::optional<PropertyListDictionary> bundleInfoDictionary(const Bundle& bundle);

// One registered help book.
struct HelpBookRegistration {
    std::string bookName;
    std::string bundlePath;
    std::string bookFolderPath;
};

// One request to show a help book: the anchor (nothing: the book's start page) and the book.
struct HelpAnchorRequest {
    std::optional<std::string> anchor;
    std::string bookName;
};

// The process's help manager: registers and remembers the help books of bundles, and the
// requests to open them (there is no help viewer here: a request is only recorded).
class HelpManager : public Object {
public:
    // The one manager of the process; never null.
    static std::shared_ptr<HelpManager> sharedHelpManager();

    std::string className() const override { return "NSHelpManager"; }

    // Registers the help book of the bundle; true when its Info dictionary names the book
    // (CFBundleHelpBookName, one line of text) and a book folder (CFBundleHelpBookFolder)
    // that exists in "Contents/Resources" or at the bundle's top, and the registration could
    // be recorded. Refused (false) otherwise, with nothing recorded.
    [[nodiscard]] bool registerBooksInBundle(const Bundle& bundle);

    // Every registration of this process, in order.
    std::vector<HelpBookRegistration> registrations() const;

    // Asks for the book to be shown at the anchor (nothing: no anchor); recorded. Never fails.
    void openHelpAnchor(const std::optional<std::string>& anchor, const std::string& bookName);
    // Every request of this process, in order.
    std::vector<HelpAnchorRequest> openedAnchors() const;

    // Test seam: forgets the registrations and requests of this process.
    void clearForTesting();

private:
    mutable std::mutex mutex_;
    std::vector<HelpBookRegistration> registrations_;
    std::vector<HelpAnchorRequest> opened_;
};

} // namespace platform

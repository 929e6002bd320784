// A bundle of resources made from a folder: localised strings from "<lang>.lproj/<table>.strings"
// files and resource paths, as the dialog, the model and the tools look them up.
#pragma once

#include "platform/foundation/object.h"
#include "platform/foundation/plist.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One strings table: key to text.
using StringsTable = std::map<std::string, std::string>;

// Reads the strings-file form ("key" = "value"; with block and line comments, backslash escapes
// of quote, backslash, n, t, r, 0 and Uxxxx, and bare words); nothing when it is malformed.
std::optional<StringsTable> parseStringsText(const std::string& text);
// Reads a strings file; nothing when it cannot be read or is malformed.
std::optional<StringsTable> readStringsFile(const std::string& path);

// A bundle rooted at a folder that holds its resources directly.
class Bundle : public Object {
public:
    // A bundle of that folder; the folder need not exist (then every lookup misses).
    explicit Bundle(std::string folderPath);
    // A bundle of an existing folder, or nullptr when the path is not a folder.
    static std::shared_ptr<Bundle> bundleWithPath(const std::string& folderPath);

    std::string className() const override { return "NSBundle"; }
    std::string description() const override;

    // The folder the bundle was made from.
    const std::string& bundlePath() const { return path_; }
    // The folder that holds the resources (the bundle folder itself).
    const std::string& resourcePath() const { return path_; }

    // The localised text of key from table (empty: "Localizable") in the first language folder
    // that has the table; a missing key answers value when it is not empty, else the key.
    std::string localizedString(const std::string& key, const std::string& value,
                                const std::string& table = "") const;

    // Path of resource "name.type" (type may be empty) in subdirectory, then in the language
    // folders; "" when missing or when name or type holds "/" or "..", or subdirectory "..".
    std::string pathForResource(const std::string& name, const std::string& type,
                                const std::string& subdirectory = "") const;

    // The Info dictionary: "Contents/Info.plist", else "Info.plist" at the top (at most 1 MiB);
    // nothing when neither reads as a dictionary property list.
    std::optional<PropertyListDictionary> infoDictionary() const;
    // The text value of an Info dictionary key; nothing when absent or not a text.
    std::optional<std::string> infoText(const std::string& key) const;

    // The bundle of the loaded module (program or shared object) that holds the address: the
    // folder of the module's file (dladdr). nullptr when no module holds it.
    static std::shared_ptr<Bundle> bundleForAddress(const void* address);
    // The file path of the loaded module that holds the address; "" when none does.
    static std::string modulePathForAddress(const void* address);

    // Language folder names tried in order: the current locale's identifier ("de_DE"), its
    // language ("de"), then "en", "English" and "Base".
    std::vector<std::string> preferredLocalizations() const;

private:
    const StringsTable* tableFor(const std::string& language, const std::string& table) const;

    std::string path_;
    mutable std::mutex cacheMutex_;
    mutable std::map<std::string, std::optional<StringsTable>> cache_;
};

} // namespace platform

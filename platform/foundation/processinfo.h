// Process and folder information of the toolkit: the process's name, identifier, environment
// and operating system, the user's and the local Library and Desktop folders (settable for
// tests), a folder listing that recognises bundles, and the versions of loaded libraries, as
// the diagnostics dump and the open and save panels use them.
#pragma once

#include "platform/foundation/plist.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class ProcessInfo {
public:
    // The process's information object.
    static ProcessInfo& processInfo();

    // The program's file name.
    std::string processName() const;
    int processIdentifier() const;
    // The environment, variable name to value, in the order the process holds it.
    PropertyListDictionary environment() const;
    // The operating system's name ("Linux") and version text ("Version 6.1.0-18-amd64").
    std::string operatingSystemName() const;
    std::string operatingSystemVersionString() const;
    // The computer's host name; "" when unknown.
    std::string hostName() const;

private:
    ProcessInfo() = default;
};

// The folders the toolkit knows by name.
enum class StandardFolder { UserLibrary, LocalLibrary, UserDesktop };

// The folder's path: what setStandardFolderPath set, else $HOME/Library, /Library and
// $HOME/Desktop ("" for the user's folders when HOME is not set).
std::string standardFolderPath(StandardFolder folder);
// Replaces a folder's path (tests); an empty path restores the default.
void setStandardFolderPath(StandardFolder folder, const std::string& path);

// One entry of a folder listing.
struct FolderEntry {
    std::string path;
    bool isDirectory = false;
    // A folder the platform shows as one file: a bundle (extension bundle, plugin, app,
    // framework or pde, or a folder holding Info.plist or Contents/Info.plist).
    bool isPackage = false;
};

// Whether the folder at the path is a package (see FolderEntry).
bool isPackageFolder(const std::string& path);
// Lists a folder depth first in name order, skipping hidden entries (names starting with "."),
// without descending into packages; answers an empty list when the folder cannot be read.
std::vector<FolderEntry> listFolderDeep(const std::string& path);

// The current version of a library loaded in the process under its run-time name ("xml2" for
// libxml2.so.2.9.14), packed as major << 16 | minor << 8 | patch; -1 when no loaded library
// has that name.
std::int32_t versionOfRunTimeLibrary(const std::string& name);

} // namespace platform

// Process and folder information: /proc and uname for the process and the system, the folder
// table, the listing with package detection, and library versions from the loaded objects'
// file names.
#include "platform/foundation/processinfo.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <link.h>
#include <map>
#include <mutex>
#include <sys/utsname.h>
#include <unistd.h>

// Answers questions about the running process and its system from the C library, and resolves,
// lists and classifies folders. Folder paths come from a mutex-guarded table of overrides first,
// then from HOME or a fixed path, so an override affects later lookups. A listing recurses through
// listInto, which asks isPackageFolder about each directory to decide whether to descend. Library
// versions come from walking the loaded objects, resolving the matching file's links and packing
// the numbers in its name. Failures come back as empty strings, empty lists or -1 rather than
// exceptions of the filesystem queries, which take error codes.
extern char** environ;

namespace platform {

namespace fs = std::filesystem;

ProcessInfo& ProcessInfo::processInfo() {
    static ProcessInfo info;
    return info;
}

std::string ProcessInfo::processName() const {
    return ::program_invocation_short_name;
}

int ProcessInfo::processIdentifier() const {
    return static_cast<int>(getpid());
}

PropertyListDictionary ProcessInfo::environment() const {
    PropertyListDictionary variables;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const std::size_t equals = text.find('=');
        // The split is at the first '=', so "A=b=c" gives "A" and "b=c". Entries without '=' or
        // with an empty name are skipped; a repeated name keeps its first position but takes the
        // last value.
        if (equals != std::string::npos && equals > 0) {
            variables.set(text.substr(0, equals), PropertyList(text.substr(equals + 1)));
        }
    }
    return variables;
}

std::string ProcessInfo::operatingSystemName() const {
    struct utsname names {};
    return uname(&names) == 0 ? names.sysname : "";
}

std::string ProcessInfo::operatingSystemVersionString() const {
    struct utsname names {};
    return uname(&names) == 0 ? std::string("Version ") + names.release : "";
}

std::string ProcessInfo::hostName() const {
    char name[256] = {};
    // Passing one byte less than the buffer leaves the final zero in place, so the name is
    // terminated even if it was truncated.
    if (gethostname(name, sizeof name - 1) != 0) {
        return "";
    }
    return name;
}

namespace {

struct FolderTable {
    std::mutex mutex;
    std::map<StandardFolder, std::string> overrides;
};

// The table is allocated once and never freed, so it can still be used while other static objects
// are being destroyed at exit.
FolderTable& folderTable() {
    static FolderTable* const table = new FolderTable;
    return *table;
}

std::string homeFolder(const char* sub) {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        return "";
    }
    return (fs::path(home) / sub).string();
}

bool hasPackageExtension(const fs::path& path) {
    static const char* const extensions[] = {".bundle", ".plugin", ".app", ".framework", ".pde"};
    const std::string extension = path.extension().string();
    return std::any_of(std::begin(extensions), std::end(extensions),
                       [&](const char* known) { return extension == known; });
}

void listInto(const fs::path& folder, std::vector<FolderEntry>& entries) {
    std::error_code error;
    std::vector<fs::path> children;
    // An error ends the loop but keeps the children gathered so far; a folder that cannot be
    // opened contributes nothing.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.empty() && name.front() != '.') {
            children.push_back(it->path());
        }
    }
    // Directory iteration has no defined order, so sorting is what makes the listing repeatable.
    std::sort(children.begin(), children.end());
    for (const fs::path& child : children) {
        FolderEntry entry;
        entry.path = child.string();
        entry.isDirectory = fs::is_directory(child, error);
        entry.isPackage = entry.isDirectory && isPackageFolder(entry.path);
        entries.push_back(entry);
        // is_directory follows links, so a link to a folder is listed as a directory. Not
        // descending into it keeps a link to a parent folder from causing endless recursion.
        if (entry.isDirectory && !entry.isPackage && !fs::is_symlink(child, error)) {
            listInto(child, entries);
        }
    }
}

// Packs the numbers after ".so." of a library file name: libxml2.so.2.9.14 -> 2, 9, 14.
std::int32_t packedVersion(const std::string& fileName) {
    const std::size_t so = fileName.find(".so.");
    if (so == std::string::npos) {
        return 0;
    }
    unsigned parts[3] = {0, 0, 0};
    std::size_t index = 0;
    for (std::size_t i = so + 4; i < fileName.size() && index < 3; ++i) {
        const char c = fileName[i];
        if (c >= '0' && c <= '9') {
            // Capping at each digit keeps a long run of digits from overflowing the next
            // multiplication.
            parts[index] = std::min(parts[index] * 10 + static_cast<unsigned>(c - '0'), 65535u);
        } else if (c == '.') {
            ++index;
        } else {
            break;
        }
    }
    // 2, 9, 14 becomes 131072 + 2304 + 14 = 133390. The limits stop one part spilling into the
    // next, and 32767 keeps the sign bit clear, so a result cannot be mistaken for -1.
    return static_cast<std::int32_t>((std::min(parts[0], 32767u) << 16) |
                                     (std::min(parts[1], 255u) << 8) | std::min(parts[2], 255u));
}

struct LibrarySearch {
    std::string prefix;
    std::string found;
};

} // namespace

std::string standardFolderPath(StandardFolder folder) {
    {
        FolderTable& table = folderTable();
        std::lock_guard lock(table.mutex);
        auto set = table.overrides.find(folder);
        if (set != table.overrides.end()) {
            // The string is copied into the result before the lock is released.
            return set->second;
        }
    }
    switch (folder) {
    case StandardFolder::UserLibrary:
        return homeFolder("Library");
    case StandardFolder::LocalLibrary:
        return "/Library";
    case StandardFolder::UserDesktop:
        return homeFolder("Desktop");
    }
    return "";
}

void setStandardFolderPath(StandardFolder folder, const std::string& path) {
    FolderTable& table = folderTable();
    std::lock_guard lock(table.mutex);
    if (path.empty()) {
        table.overrides.erase(folder);
    } else {
        table.overrides[folder] = path;
    }
}

bool isPackageFolder(const std::string& path) {
    std::error_code error;
    const fs::path folder(path);
    if (!fs::is_directory(folder, error)) {
        return false;
    }
    return hasPackageExtension(folder) || fs::is_regular_file(folder / "Info.plist", error) ||
           fs::is_regular_file(folder / "Contents" / "Info.plist", error);
}

std::vector<FolderEntry> listFolderDeep(const std::string& path) {
    std::vector<FolderEntry> entries;
    listInto(fs::path(path), entries);
    return entries;
}

std::int32_t versionOfRunTimeLibrary(const std::string& name) {
    if (name.empty()) {
        return -1;
    }
    LibrarySearch search{"lib" + name + ".so", ""};
    dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t, void* data) {
            auto* wanted = static_cast<LibrarySearch*>(data);
            if (info->dlpi_name == nullptr || *info->dlpi_name == '\0') {
                return 0;
            }
            const std::string file = fs::path(info->dlpi_name).filename().string();
            // Requiring the exact name or a following dot means "xml" does not match libxml2.so.2.
            if (file == wanted->prefix || file.starts_with(wanted->prefix + ".")) {
                wanted->found = info->dlpi_name;
                // A nonzero result stops the walk, so the first match wins.
                return 1;
            }
            return 0;
        },
        &search);
    if (search.found.empty()) {
        return -1;
    }
    // The loaded name is often the soname link (libxml2.so.2); its target carries the full
    // version (libxml2.so.2.9.14).
    std::error_code error;
    const fs::path real = fs::canonical(search.found, error);
    const std::string file = (error ? fs::path(search.found) : real).filename().string();
    return packedVersion(file);
}

} // namespace platform

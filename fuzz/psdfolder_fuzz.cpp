// Fuzz target of a definition folder read from disk: the input is a model id and files
// separated by NUL bytes, each file a name byte (one of the names the merge reads, a model file
// of its own name, a file the merge ignores, or a folder that looks like a definition file) and
// its bytes. They are written into a private folder made once (emptied for each input, removed
// at exit), and the settings database is built from it as a job and the dialog build it, then
// validated, restored and snapshotted.
// fuzz-deps: qzmodel qzfoundation
#include "model/database/capsdb.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The names a file of the input can take; a name ending in "/" is made a folder.
constexpr const char* kNames[] = {
    "mac_original.psd", "missing.psd",         "qpc7100.psd",         "innerdata.psd",
    "actiondata.psd",   "qv_special_page.psd", "PluginInnerData.psd", "win_hardcoding.psd",
    "qpc6100.psd",      "other.psd",           "notes.txt",           "folder.psd/",
};

std::filesystem::path gFolder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/qz-psdfolder-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::abort();
    }
    gFolder = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(gFolder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    while (parts.size() < 16) {
        const std::size_t end = input.find('\0');
        parts.push_back(input.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        input.remove_prefix(end + 1);
    }
    const std::string modelName(parts.front());

    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(gFolder, ignored)) {
        std::filesystem::remove_all(entry.path(), ignored);
    }
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (parts[i].empty()) {
            continue;
        }
        const std::string name =
            kNames[static_cast<unsigned char>(parts[i][0]) % (sizeof kNames / sizeof kNames[0])];
        if (name.back() == '/') {
            std::filesystem::create_directory(gFolder / name.substr(0, name.size() - 1), ignored);
            continue;
        }
        std::ofstream(gFolder / name, std::ios::binary | std::ios::trunc)
            .write(parts[i].data() + 1, static_cast<std::streamsize>(parts[i].size() - 1));
    }

    const auto db = qz::CapsDB::capsDBWithDirectory(gFolder.string(), nullptr, modelName);
    if (!db) {
        __builtin_trap(); // never nullptr
    }
    const auto snapshot = db->createSnapshot();
    for (const auto& item : db->itemList()) {
        (void)db->setValue(item->defaultValue(), item->name());
    }
    db->restoreDefaults();
    (void)db->restoreSnapshot(*snapshot);
    if (db->itemList().size() != db->count()) {
        __builtin_trap();
    }
    return 0;
}

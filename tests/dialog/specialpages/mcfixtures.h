// Fixtures of the media catalog and cell-size tests: catalog entries of the stored shape, the
// reference PPD with a catalog stored under "QZMedia" the way the scheduler writes capsquery's
// status lines, opened for one test, and the shared context set up for one test.
#pragma once

#include "dialog/specialpages/mcmodel.h"
#include "model/database/capsdb.h"
#include "model/database/metadata.h"
#include "model/ppd/mediacatalogentries.h"
#include "model/ppd/ppd.h"
#include "model/ppd/qvppdupdater.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/plist.h"
#include "qz/resourcepaths.h"
#include "tests/rig/filetext.h"
#include "tests/rig/ppdstatuslines.h"
#include "tests/rig/tempfolder.h"

#include <cups/ppd.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace qz::mctest {

// One catalog entry with all 22 keys: the given values, "" for the rest.
inline platform::PropertyList
mediaEntry(std::initializer_list<std::pair<const char*, const char*>> values) {
    platform::PropertyList::Dictionary entry;
    for (const char* key : kMediaCatalogKeys) {
        entry.set(key, "");
    }
    for (const auto& [key, value] : values) {
        entry.set(key, value);
    }
    return platform::PropertyList(std::move(entry));
}

// The PPD lines the scheduler writes when capsquery stores the value under the key.
inline std::string storedKeywordLines(const std::string& key, const platform::PropertyList& value) {
    std::ostringstream status;
    QVPPDUpdater updater(status);
    EXPECT_TRUE(updater.updatePPDWithNameAndValue(key, value));
    return rig::schedulerPPDLines(status.str());
}

// The bundle of the driver's resources in the source tree (strings and property lists are
// read from their folders there).
inline std::shared_ptr<platform::Bundle> stringsBundle() {
    return std::make_shared<platform::Bundle>(
        std::filesystem::path(EnglishStringsDir).parent_path().string());
}
inline std::shared_ptr<platform::Bundle> plistsBundle() {
    return std::make_shared<platform::Bundle>(BundlePlistsDir);
}

// The reference PPD with extra lines, written to a folder of its own and opened.
class FixturePpd {
public:
    explicit FixturePpd(const std::string& extraLines = "") {
        const std::string path = folder_.file("queue.ppd");
        std::ofstream(path) << rig::fileText(ReferencePpdPath) << extraLines;
        file_ = ppdOpenFile(path.c_str());
        EXPECT_NE(file_, nullptr) << path;
        ppd_ = PPD::ppdWithPPDStruct(file_);
    }
    // The reference PPD with the catalog stored under "QZMedia".
    static std::unique_ptr<FixturePpd> withCatalog(const platform::PropertyList& catalog) {
        return std::make_unique<FixturePpd>(storedKeywordLines(kMediaCatalogPPDKey, catalog));
    }
    ~FixturePpd() {
        if (file_ != nullptr) {
            ppdClose(file_);
        }
    }
    FixturePpd(const FixturePpd&) = delete;
    FixturePpd& operator=(const FixturePpd&) = delete;

    ppd_file_t* file() const { return file_; }
    const std::shared_ptr<PPD>& ppd() const { return ppd_; }

private:
    rig::TempFolder folder_{"qzmediacatalog"};
    ppd_file_t* file_ = nullptr;
    std::shared_ptr<PPD> ppd_;
};

// The shared context holding these objects for the scope, then back to its first state.
class ScopedContext {
public:
    ScopedContext(std::shared_ptr<CapsDB> capsDB, std::shared_ptr<platform::Bundle> bundle,
                  std::shared_ptr<PPD> ppd, std::shared_ptr<MCModel> model) {
        Metadata::sharedInstance()->initWithCapsDB(std::move(capsDB), nullptr, std::move(bundle),
                                                   std::move(ppd), nullptr, std::move(model));
    }
    ~ScopedContext() { Metadata::resetSharedInstanceForTesting(); }
    ScopedContext(const ScopedContext&) = delete;
    ScopedContext& operator=(const ScopedContext&) = delete;
};

// The stored and display texts of a cell ("<none>" for an absent text, "<no cell>" without a
// cell), for readable comparisons.
inline std::pair<std::string, std::string> texts(const TableItemCellPtr& cell) {
    if (!cell) {
        return {"<no cell>", "<no cell>"};
    }
    return {cell->stringValue().value_or("<none>"), cell->localizedValue().value_or("<none>")};
}

} // namespace qz::mctest

// Helpers of the shared-context tests: fixture PPDs opened with libcups, a private driver log,
// a fresh shared context per test, small settings databases, and the road of a store command
// through capsquery's status lines back into a PPD file.
#pragma once

#include "base/driverlog.h"
#include "model/database/capsdb.h"
#include "model/database/metadata.h"
#include "model/items/pickoneitem.h"
#include "model/items/rangeitem.h"
#include "model/ppd/ppd.h"
#include "model/ppd/qvppdupdater.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/locale.h"
#include "qz/buildconstants.h"
#include "tests/rig/filetext.h"
#include "tests/rig/ppdstatuslines.h"
#include "tests/rig/tempfolder.h"

#include <cstdlib>
#include <cups/ppd.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace qztest {

inline std::string contextFixture(const std::string& name) {
    return std::string(QZ_FIXTURES_DIR) + "/context/" + name;
}

using qz::rig::fileText;

// A temporary folder, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder() = default;
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string write(const std::string& name, const std::string& text) const {
        const auto file = path_ / name;
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    }

private:
    qz::rig::TempFolder folder_{"qz-context-test"};
    std::filesystem::path path_{folder_.path()};
};

// A PPD opened with libcups (and its wrapper); closed at the end of the scope.
class OpenedPPD {
public:
    explicit OpenedPPD(const std::string& path) : file_(ppdOpenFile(path.c_str())) {
        EXPECT_NE(file_, nullptr) << path;
        ppd_ = qz::PPD::ppdWithPPDStruct(file_);
    }
    ~OpenedPPD() {
        if (file_ != nullptr) {
            ppdClose(file_);
        }
    }
    OpenedPPD(const OpenedPPD&) = delete;
    OpenedPPD& operator=(const OpenedPPD&) = delete;
    ppd_file_t* file() const { return file_; }
    const std::shared_ptr<qz::PPD>& ppd() const { return ppd_; }

private:
    ppd_file_t* file_;
    std::shared_ptr<qz::PPD> ppd_;
};

// Points the driver log at a private folder with level FULL for the life of the object.
class CapturedLog {
public:
    CapturedLog() {
        if (const char* previous = std::getenv(qz::kDriverCachesDirVariable)) {
            previous_ = previous;
            hadPrevious_ = true;
        }
        ::setenv(qz::kDriverCachesDirVariable, dir_.path().c_str(), 1);
        dir_.write("QuorvaneDrv.ini", "LogLevel=FULL\n");
        qz::resetLogLevelForTesting();
        qz::loadLogLevel();
    }
    ~CapturedLog() {
        qz::resetLogLevelForTesting();
        if (hadPrevious_) {
            ::setenv(qz::kDriverCachesDirVariable, previous_.c_str(), 1);
        } else {
            ::unsetenv(qz::kDriverCachesDirVariable);
        }
    }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;
    std::string text() const { return fileText((dir_.path() / "QuorvaneDrv.log").string()); }

private:
    ScratchFolder dir_;
    std::string previous_;
    bool hadPrevious_ = false;
};

// Locales the tests put in force.
inline platform::Locale metricPeriodLocale() {
    return platform::Locale{"en_GB", true, ".", ","};
}
inline platform::Locale metricCommaLocale() {
    return platform::Locale{"de_DE", true, ",", "."};
}
inline platform::Locale inchLocale() {
    return platform::Locale{"en_US", false, ".", ","};
}

// Every test starts from a just-created shared context, a private log and a metric locale
// with "." as decimal separator (tests put others in force for a scope).
class ContextTest : public ::testing::Test {
protected:
    void SetUp() override { qz::Metadata::resetSharedInstanceForTesting(); }
    void TearDown() override { qz::Metadata::resetSharedInstanceForTesting(); }

    // The fixture bundle of these tests (strings and property lists).
    static std::shared_ptr<platform::Bundle> testBundle() {
        return std::make_shared<platform::Bundle>(contextFixture("bundle"));
    }

    CapturedLog log_;
    platform::ScopedLocaleOverride locale_{metricPeriodLocale()};
};

// A pick-one item with the choices (the first is the default).
inline qz::PickOneItemPtr pickOne(const std::string& name,
                                  std::initializer_list<const char*> choices) {
    auto item = qz::PickOneItem::pickOneItemWithName(
        name, qz::Value::valueWithString(*choices.begin()), true, false, 0);
    for (const char* choice : choices) {
        item->addElement(qz::Element::elementWithValue(qz::Value::valueWithString(choice)));
    }
    return item;
}

// A range item (values scaled by 10^exponent).
inline qz::RangeItemPtr range(const std::string& name, long long value, long long min,
                              long long max, long long exponent) {
    return qz::RangeItem::rangeItemWithName(name, qz::Value::valueWithLong(value), true, false, 0,
                                            min, max, 1, exponent);
}

// The stored text of an item's value ("<none>" without item or text).
inline std::string valueText(const qz::CapsDB& db, const std::string& name) {
    const qz::PSDItemPtr item = db.item(name);
    if (!item || !item->value() || !item->value()->stringValue()) {
        return "<none>";
    }
    return *item->value()->stringValue();
}

// The display text of an item's value ("<none>" without one).
inline std::string displayText(const qz::CapsDB& db, const std::string& name) {
    const qz::PSDItemPtr item = db.item(name);
    if (!item || !item->value() || !item->value()->localizedValue()) {
        return "<none>";
    }
    return *item->value()->localizedValue();
}

// Head of the StoreUserPresets command text.
inline std::string storeCommandHead() {
    return std::string(qz::VendorCommandPrefix) + ".StoreUserPresets ";
}

// Runs a StoreUserPresets command as capsquery does and writes the resulting "PPD: " lines
// into a copy of the base PPD the way the scheduler does; answers the new PPD's path.
inline std::string applyStoreCommand(const std::string& command, const std::string& basePPD,
                                     const ScratchFolder& folder) {
    const std::string head = storeCommandHead();
    EXPECT_EQ(command.rfind(head, 0), 0u);
    const std::size_t newline = command.find('\n');
    if (command.rfind(head, 0) != 0 || newline == std::string::npos) {
        return {};
    }
    const std::string key = command.substr(head.size(), newline - head.size());
    std::ostringstream status;
    EXPECT_TRUE(
        qz::QVPPDUpdater(status).updatePPDWithNameAndData(key, command.substr(newline + 1)));
    return folder.write("stored.ppd", fileText(basePPD) + qz::rig::schedulerPPDLines(status.str()));
}

} // namespace qztest

#pragma GCC diagnostic pop

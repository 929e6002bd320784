// The driver installed as a user installs it: `cmake --install` into a DESTDIR puts the filters
// under CUPS's ServerBin, queueprobe into sbin, the data folder under the prefix and the PPD in
// CUPS's model folder naming the installed definitions. Under a private cupsd that sees that
// tree where an install puts it, `lpinfo -m` lists the model and `lpadmin -m` makes a queue
// that prints.
#include "qz/buildconstants.h"
#include "qz/resourcepaths.h"
#include "tests/filter/jobenvelope_testsupport.h"
#include "tests/platform/devtalk/schema.h"
#include "tests/rig/privatecupsd.h"
#include "tests/rig/testprinter.h"

// The PPD API is what CUPS drivers read their PPDs with.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <cerrno>
#include <cstring>
#include <cups/ppd.h>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#ifndef QZ_CMAKE_COMMAND
#error "QZ_CMAKE_COMMAND must name the cmake program of this build"
#endif

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace rig = qz::rig;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The path an absolute install folder has under the DESTDIR.
fs::path staged(const fs::path& destdir, const std::string& folder) {
    return destdir / fs::path(folder).relative_path();
}

// Shows the staged folder at the place it is installed to, for this test process and its
// children only: the nearest existing folder on the way to `folder` is covered by its staged
// copy in a mount namespace of the test's own. Empty on success, else why not.
std::string showStagedAtItsPlace(const fs::path& destdir, const std::string& folder) {
    fs::path target = folder;
    while (!fs::exists(target) && target.has_parent_path() && target != target.parent_path()) {
        target = target.parent_path();
    }
    const fs::path source = staged(destdir, target.string());
    if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        return "bind " + source.string() + " on " + target.string() + ": " + std::strerror(errno);
    }
    return "";
}

class DriverInstall : public ::testing::Test {
protected:
    // The install and the mounts happen once, in a mount namespace that only this test program
    // and its children see (it must be entered before any thread starts).
    static void SetUpTestSuite() {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            setUpError =
                std::string("no mount namespace of the test's own: ") + std::strerror(errno);
            return;
        }
        destdir = std::make_unique<rig::TempFolder>("qzinstall", 0755);
        const rig::ProcessResult install = rig::runProgram(
            {QZ_CMAKE_COMMAND, "--install", QZ_BINARY_DIR}, {"DESTDIR=" + destdir->path()}, 120s);
        if (!install.ok()) {
            setUpError = "cmake --install failed: " + install.out + install.err;
        }
    }
    static void TearDownTestSuite() { destdir.reset(); }

    void SetUp() override {
        if (!setUpError.empty()) {
            GTEST_FAIL() << setUpError;
        }
    }

    fs::path root() const { return destdir->path(); }

    static inline std::unique_ptr<rig::TempFolder> destdir;
    static inline std::string setUpError;
};

TEST_F(DriverInstall, PutsEveryPartWhereCupsAndThePPDLookForIt) {
    for (const char* filter : {"jobenvelope", "capsquery"}) {
        const fs::path path = staged(root(), qz::CupsServerBin) / "filter" / filter;
        ASSERT_TRUE(fs::is_regular_file(path)) << path;
        const fs::perms mode = fs::status(path).permissions();
        // cupsd runs only filters that others cannot change.
        EXPECT_NE(mode & fs::perms::owner_exec, fs::perms::none) << path;
        EXPECT_EQ(mode & (fs::perms::group_write | fs::perms::others_write), fs::perms::none);
    }
    EXPECT_TRUE(fs::is_regular_file(staged(root(), QZ_INSTALL_SBIN_DIR) / "queueprobe"));
    // The shared platform libraries the programs load, in the package's own library folder.
    for (const char* library : {"libqzfoundation.so", "libqzprinting.so"}) {
        EXPECT_TRUE(fs::is_regular_file(staged(root(), QZ_INSTALL_PRIVATE_LIB_DIR) / library))
            << library;
    }
    const fs::path data = staged(root(), qz::InstalledDataDir);
    EXPECT_TRUE(fs::is_regular_file(data / "psd" / "mac_original.psd"));
    EXPECT_TRUE(fs::is_directory(data / "en.lproj"));
    EXPECT_TRUE(fs::is_directory(data / "filter"));
    // The bundle's property lists lie at the data folder's top, where its lookups start.
    EXPECT_TRUE(fs::is_regular_file(data / "papers.plist"));

    const fs::path ppdPath = staged(root(), qz::InstalledPpdPath);
    ASSERT_TRUE(fs::is_regular_file(ppdPath)) << ppdPath;
    ppd_file_t* ppd = ppdOpenFile(ppdPath.c_str());
    ASSERT_NE(ppd, nullptr);
    ppd_attr_t* folder = ppdFindAttr(ppd, "QZPsdDirectory", nullptr);
    ASSERT_NE(folder, nullptr);
    // The installed definitions, by the path they have once installed (not the staging path).
    EXPECT_STREQ(folder->value, qz::InstalledPsdDir);
    ppdClose(ppd);
}

TEST_F(DriverInstall, CupsListsTheModelAndLpadminMakesAQueueThatPrints) {
    // The data folder, the package's library folder and CUPS's model folder as an install
    // leaves them.
    ASSERT_EQ(showStagedAtItsPlace(root(), qz::InstalledDataDir), "");
    ASSERT_EQ(showStagedAtItsPlace(root(), QZ_INSTALL_PRIVATE_LIB_DIR), "");
    ASSERT_EQ(showStagedAtItsPlace(root(), fs::path(qz::InstalledPpdPath).parent_path()), "");

    rig::TestPrinterOptions options;
    options.withSnmp = false;
    options.withJmf = false;
    rig::TestPrinter printer(options);
    rig::PrivateCupsd cupsd(rig::PrivateCupsdOptions{printer.address()});
    const fs::path filters = staged(root(), qz::CupsServerBin) / "filter";
    cupsd.installFilter(filters / "jobenvelope", "jobenvelope");
    cupsd.installFilter(filters / "capsquery", "capsquery");
    cupsd.start();

    const std::string model =
        fs::relative(qz::InstalledPpdPath,
                     fs::path(qz::InstalledPpdPath).parent_path().parent_path())
            .string();
    const rig::ProcessResult list = cupsd.runClient({"lpinfo", "-h", cupsd.server(), "-m"});
    ASSERT_TRUE(list.ok()) << list.err;
    EXPECT_THAT(list.out, HasSubstr(model + " ")) << list.out;

    const rig::ProcessResult added =
        cupsd.runClient({"lpadmin", "-h", cupsd.server(), "-p", "installed", "-v",
                         printer.deviceUri(), "-m", model, "-E"});
    ASSERT_TRUE(added.ok()) << added.err << cupsd.errorLog();
    EXPECT_THAT(cupsd.queuePpd("installed"), HasSubstr(qz::InstalledPsdDir));

    const rig::ProcessResult lp =
        cupsd.runClient({"lp", "-h", cupsd.server(), "-d", "installed",
                         std::string(QZ_FIXTURES_DIR) + "/jobenvelope/sample.ps"});
    ASSERT_TRUE(lp.ok()) << lp.err;
    const std::string envelope = qztest::envelopeAtPrinter(printer.sink(), 40s);
    ASSERT_FALSE(envelope.empty()) << cupsd.errorLog();
    const qztest::Envelope parts = qztest::splitEnvelope(envelope);
    ASSERT_EQ(parts.parts.size(), 3U);
    EXPECT_TRUE(parts.closed);
    EXPECT_EQ(qztest::schemaErrors(parts.parts[1].body), "");
    // The installed definitions were read: their items fill the ticket (the A4 document size in
    // the job's paper).
    EXPECT_NE(parts.parts[1].body.find("Dimension=\"595.28 841.89\""), std::string::npos);
}

} // namespace

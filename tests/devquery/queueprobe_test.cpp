// Tests of queueprobe's own pieces in one process: the usage error, the device address of a
// device URI, file URLs of help books, and the help-book registration of the bundles a PPD
// names through the help manager stand-in.
#include "devquery/devcapmanager.h"
#include "devquery/queueprobe.h"
#include "platform/foundation/bundle.h"
#include "platform/printing/helpregistry.h"
#include "tests/rig/tempfolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Exercises the queue setup code in three ways: its main function with too few arguments, small
// parsers with tables of literal inputs, and help-book registration with real files. The
// registration tests lay out bundles in a temporary folder, name them in a PPD, hand over the
// PPD's path, and read the outcome from the shared help manager and the registry file. That
// manager and the environment variables belong to the whole process, so state must be reset around
// a test or it leaks into the next one.
class ScratchFolder {
public:
    std::string file(const std::string& name) const { return folder_.file(name); }

private:
    qz::rig::TempFolder folder_{"qz-queueprobe"};
};

void writeText(const std::string& path, const std::string& text) {
    // An output stream does not create folders. makeBundle makes only the bundle's root, so
    // Contents/ comes into being here.
    fs::create_directories(fs::path(path).parent_path());
    // The unnamed stream closes at the end of this statement, so the file is complete when the
    // caller goes on to read it.
    std::ofstream(path, std::ios::binary) << text;
}

std::string infoPlist(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
    for (const auto& [key, value] : entries) {
        // Keys and values go in unescaped, so callers must pass text without XML markup characters
        // such as & or <.
        text += "<key>" + key + "</key><string>" + value + "</string>";
    }
    return text + "</dict></plist>\n";
}

// A bundle folder with an Info.plist (in Contents/ when contents is true) and optionally its
// help book folder.
std::string makeBundle(const ScratchFolder& scratch, const std::string& name,
                       const std::vector<std::pair<std::string, std::string>>& info,
                       const std::string& bookFolder, bool contents = true) {
    const std::string root = scratch.file(name);
    fs::create_directories(root);
    // The two layouts differ in both places: with Contents/ the book lies under
    // Contents/Resources/, without it both the plist and the book lie directly in the root.
    writeText(root + (contents ? "/Contents/Info.plist" : "/Info.plist"), infoPlist(info));
    // An empty name leaves the folder out even when the plist names one, which is how a bundle
    // with a missing book is made.
    if (!bookFolder.empty()) {
        fs::create_directories(root + (contents ? "/Contents/Resources/" : "/") + bookFolder);
    }
    return root;
}

TEST(QueueProbeMain, FewerThanTwoArgumentsGiveTheUsageTextAndStatus1) {
    // Each word list is copied, because argv needs writable characters and the elements of an
    // initializer list are const.
    for (std::vector<std::string> words :
         {std::vector<std::string>{"queueprobe"},
          std::vector<std::string>{"queueprobe", "socket://127.0.0.1"}}) {
        std::vector<char*> argv;
        for (auto& word : words) {
            argv.push_back(word.data());
        }
        // The closing null pointer follows the convention for argv and is not counted: the
        // argument count passed is words.size(), so 1 and then 2.
        argv.push_back(nullptr);
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const int status = qz::autoSetupMain(static_cast<int>(words.size()), argv.data());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        // The comparison is exact, so the usage text must come without a line end.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "usage: queueprobe device_uri ppdfile");
        EXPECT_EQ(status, 1);
    }
}

TEST(QueueProbeMain, ThisSystemIsSupported) {
    EXPECT_TRUE(qz::RunningOnSnowLeopardOrLater());
}

TEST(QueueProbeDeviceAddress, TheHostOfTheDeviceUriWhateverItsPort) {
    const struct {
        const char* uri;
        const char* address;
    } cases[] = {
        {"socket://127.0.0.7", "127.0.0.7"},
        {"socket://127.0.0.7:9100", "127.0.0.7"},
        {"ipp://printer.example.com:631/ipp/print", "printer.example.com"},
        {"lpd://user@10.1.2.3/queue", "10.1.2.3"},
        {"socket://[::1]:9100", "::1"},
        {"ipp://print%65r.example.com/ipp", "printer.example.com"},
        {"not a uri", ""},
        {"", ""},
    };
    // The user name, port, path and the brackets of an IPv6 address are dropped, and escapes are
    // decoded: %65 is "e", so "print%65r" gives "printer". Text that is not a URI gives an empty
    // address, not an error.
    for (const auto& c : cases) {
        EXPECT_EQ(qz::deviceAddressFromURI(c.uri), c.address) << c.uri;
    }
    EXPECT_EQ(qz::deviceAddressFromURI(nullptr), "");
}

TEST(QueueProbeDeviceQueryLimit, WholeSecondsFromOneTo600ElseTheDefault) {
    using namespace std::chrono_literals;
    // Both sides of the upper bound are covered, 600 and 601. The number must fill the whole text,
    // so "2s" and "1.5" fall back instead of being read as 2 or 1, and the twenty-digit value does
    // not fit in 64 bits.
    const struct {
        const char* text;
        std::chrono::milliseconds limit;
    } cases[] = {
        {nullptr, qz::kDeviceQueryDefaultLimit},
        {"2", 2s},
        {"600", 600s},
        {"", qz::kDeviceQueryDefaultLimit},
        {"0", qz::kDeviceQueryDefaultLimit},
        {"601", qz::kDeviceQueryDefaultLimit},
        {"-3", qz::kDeviceQueryDefaultLimit},
        {"2s", qz::kDeviceQueryDefaultLimit},
        {"1.5", qz::kDeviceQueryDefaultLimit},
        {"99999999999999999999", qz::kDeviceQueryDefaultLimit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text == nullptr ? "(unset)" : c.text);
        if (c.text == nullptr) {
            // Unset and empty are separate cases, and setenv needs a string, so the null entry has
            // to remove the variable.
            unsetenv(qz::kDeviceQueryLimitVariable);
        } else {
            setenv(qz::kDeviceQueryLimitVariable, c.text, 1);
        }
        // The limit must be read from the environment on each call; a value cached from the first
        // case would fail at "2".
        EXPECT_EQ(qz::deviceQueryLimit(), c.limit);
    }
    unsetenv(qz::kDeviceQueryLimitVariable);
}

TEST(QueueProbeHelpBooks, FileUrlsGiveLocalPaths) {
    const struct {
        const char* url;
        const char* path;
    } cases[] = {
        {"file:///Library/Printers/Help.bundle", "/Library/Printers/Help.bundle"},
        {"file://localhost/opt/help/Book%20One.bundle/", "/opt/help/Book One.bundle/"},
        {"FILE:/opt/help", "/opt/help"},
        {"file:///opt/help?query#anchor", "/opt/help"},
        {"file://otherhost/opt/help", ""},
        {"http://example.com/help", ""},
        {"/opt/help", ""},
        {"file:relative/help", ""},
        {"file:///opt/bad%2", ""},
        {"file:///opt/nul%00byte", ""},
        {"", ""},
    };
    // The scheme matches in either case, and only an empty host or localhost counts as local.
    // Query and anchor are cut off, while a trailing slash stays. The empty result marks a
    // refusal: another host or scheme, a relative path, a cut-off escape, or %00, which would end
    // the path early in C calls.
    for (const auto& c : cases) {
        EXPECT_EQ(qz::pathFromFileURL(c.url), c.path) << c.url;
    }
}

class QueueProbeHelpRegister : public ::testing::Test {
protected:
    // Registrations pile up in the one shared manager, so the counts below hold only if each test
    // starts from an empty list.
    void SetUp() override { platform::HelpManager::sharedHelpManager()->clearForTesting(); }
    // Unsetting here also covers a test that an ASSERT ends early.
    void TearDown() override { unsetenv(platform::kHelpRegistryFileVariable); }

    // A PPD naming the help book by URL and the utility by path ("" leaves a line out).
    std::string writePpd(const std::string& helpBookURL, const std::string& utilityPath) {
        std::string text = "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
                           "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n"
                           "*PCFileName: \"TEST.PPD\"\n*Manufacturer: \"Test\"\n"
                           "*Product: \"(Test)\"\n*ModelName: \"Test\"\n*ShortNickName: \"Test\"\n"
                           "*NickName: \"Test\"\n*PSVersion: \"(3010.000) 0\"\n";
        if (!helpBookURL.empty()) {
            text += "*APHelpBook: \"" + helpBookURL + "\"\n";
        }
        if (!utilityPath.empty()) {
            text += "*APPrinterUtilityPath: \"" + utilityPath + "\"\n";
        }
        // The name is fixed, so each call overwrites the PPD of the call before; use a returned
        // path before writing the next.
        const std::string path = scratch.file("test.ppd");
        writeText(path, text);
        return path;
    }

    ScratchFolder scratch;
};

TEST_F(QueueProbeHelpRegister, RegistersTheBooksOfBothBundlesInOrder) {
    // The space in the folder name makes the test depend on decoding: the PPD says
    // Help%20Book.bundle, and the registered path must have the space.
    const std::string help = makeBundle(
        scratch, "Help Book.bundle",
        {{"CFBundleHelpBookName", "Test Printer Help"}, {"CFBundleHelpBookFolder", "Help"}},
        "Help");
    // This bundle has no Contents/ folder, so its book is expected directly under the root.
    const std::string utility = makeBundle(
        scratch, "Utility.app",
        {{"CFBundleHelpBookName", "Utility Help"}, {"CFBundleHelpBookFolder", "UtilityHelp"}},
        "UtilityHelp", false);
    setenv(platform::kHelpRegistryFileVariable, scratch.file("registry").c_str(), 1);

    const std::string ppd =
        writePpd("file://" + fs::path(scratch.file("")).string() + "Help%20Book.bundle", utility);
    EXPECT_EQ(qz::registerHelpBooksWithPPD(ppd.c_str()), 0);

    const auto registered = platform::HelpManager::sharedHelpManager()->registrations();
    // Stops the test here if the count is wrong, since the lines below index both entries.
    ASSERT_EQ(registered.size(), 2u);
    EXPECT_EQ(registered[0].bookName, "Test Printer Help");
    EXPECT_EQ(registered[0].bundlePath, help);
    EXPECT_EQ(registered[0].bookFolderPath, help + "/Contents/Resources/Help");
    // The help book's bundle comes before the utility, whatever the order in which the bundles
    // were made.
    EXPECT_EQ(registered[1].bookName, "Utility Help");
    EXPECT_EQ(registered[1].bookFolderPath, utility + "/UtilityHelp");

    std::ifstream in(scratch.file("registry"));
    std::ostringstream lines;
    lines << in.rdbuf();
    // The registry holds one line per book: name, bundle path and book folder path, separated by
    // tabs.
    EXPECT_EQ(lines.str(), "Test Printer Help\t" + help + "\t" + help +
                               "/Contents/Resources/Help\n" + "Utility Help\t" + utility + "\t" +
                               utility + "/UtilityHelp\n");
}

TEST_F(QueueProbeHelpRegister, CountsRefusalsAndPassesOverBundlesWithoutABook) {
    // With no book name in its plist there is nothing to register, so this bundle is passed over
    // and not counted.
    const std::string noBook =
        makeBundle(scratch, "NoBook.bundle", {{"CFBundleIdentifier", "x"}}, "");
    // The plist names a book folder that is not on disk, which counts as a refusal.
    const std::string noFolder =
        makeBundle(scratch, "NoFolder.bundle",
                   {{"CFBundleHelpBookName", "Missing"}, {"CFBundleHelpBookFolder", "Help"}}, "");
    const std::string escaping = makeBundle(
        scratch, "Escaping.bundle",
        {{"CFBundleHelpBookName", "Escape"}, {"CFBundleHelpBookFolder", "../../Help"}}, "");
    fs::create_directories(scratch.file("Help"));

    // The return value counts refused books over both bundles, so two bad ones give 2. Absent
    // bundles, a URL that is not a file URL and missing lines all add 0.
    const struct {
        std::string helpBook;
        std::string utility;
        int refused;
    } cases[] = {
        {"file://" + noBook, "", 0},
        {"file://" + noFolder, "", 1},
        {"file://" + noFolder, escaping, 2},
        {"file://" + scratch.file("Absent.bundle"), scratch.file("Absent.app"), 0},
        {"http://example.com/help", "", 0},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        const std::string ppd = writePpd(c.helpBook, c.utility);
        EXPECT_EQ(qz::registerHelpBooksWithPPD(ppd.c_str()), c.refused)
            << c.helpBook << " " << c.utility;
    }
    // The manager is not cleared between cases, so this one check shows that none of them
    // registered a book.
    EXPECT_TRUE(platform::HelpManager::sharedHelpManager()->registrations().empty());
    EXPECT_EQ(qz::registerHelpBooksWithPPD(scratch.file("missing.ppd").c_str()), 0);
}

TEST_F(QueueProbeHelpRegister, ARegistryThatCannotBeWrittenIsARefusal) {
    const std::string help =
        makeBundle(scratch, "Help.bundle",
                   {{"CFBundleHelpBookName", "H"}, {"CFBundleHelpBookFolder", "H"}}, "H");
    // The folders above the registry file do not exist, so it cannot be opened for writing.
    setenv(platform::kHelpRegistryFileVariable, scratch.file("no/such/folder/registry").c_str(), 1);
    // Without a PPD the object finds no bundles of its own, yet it can still register one passed
    // in directly.
    qz::QVHelpRegister helpRegister(nullptr);
    EXPECT_TRUE(helpRegister.helpBookBundles().empty());
    EXPECT_EQ(helpRegister.registerBooksInBundle(platform::Bundle(help)), 1);
    // A failed write must also leave the list in memory empty, so that the two records agree.
    EXPECT_TRUE(platform::HelpManager::sharedHelpManager()->registrations().empty());
}

} // namespace

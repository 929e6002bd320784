// Process and folder information, library versions, UUID texts, JSON writing and the system
// log's sink.
#include "platform/foundation/json.h"
#include "platform/foundation/processinfo.h"
#include "platform/foundation/systemlog.h"
#include "platform/foundation/uuid.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(ProcessInfo, DescribesTheProcessAndTheSystem) {
    auto& info = platform::ProcessInfo::processInfo();
    EXPECT_EQ(info.processIdentifier(), getpid());
    // rfind with position 0 looks only at the start, so this means "begins with". The test
    // therefore depends on the name of its own executable.
    EXPECT_EQ(info.processName().rfind("test_platform_foundation", 0), 0u) << info.processName();
    // Set before environment() is asked, and with "=" in the value: the entry must be split at its
    // first "=", giving "a=b" and not "a".
    setenv("QZ_PROCESSINFO_TEST", "a=b", 1);
    const auto environment = info.environment();
    ASSERT_NE(environment.find("QZ_PROCESSINFO_TEST"), nullptr);
    EXPECT_EQ(*environment.find("QZ_PROCESSINFO_TEST")->string(), "a=b");
    EXPECT_EQ(info.operatingSystemName(), "Linux");
    EXPECT_EQ(info.operatingSystemVersionString().rfind("Version ", 0), 0u);
}

TEST(ProcessInfo, StandardFoldersAreSettableForTests) {
    // A fixed HOME makes the expected paths independent of the user who runs the test.
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(platform::standardFolderPath(platform::StandardFolder::UserDesktop),
              "/home/someone/Desktop");
    // A path set explicitly wins over the one derived from HOME.
    platform::setStandardFolderPath(platform::StandardFolder::UserDesktop, "/tmp/desk");
    EXPECT_EQ(platform::standardFolderPath(platform::StandardFolder::UserDesktop), "/tmp/desk");
    platform::setStandardFolderPath(platform::StandardFolder::UserDesktop, "");
    EXPECT_EQ(platform::standardFolderPath(platform::StandardFolder::UserLibrary),
              "/home/someone/Library");
    // This folder belongs to the machine and not to the user, so HOME plays no part in its path.
    EXPECT_EQ(platform::standardFolderPath(platform::StandardFolder::LocalLibrary), "/Library");
}

TEST(ProcessInfo, DeepListingRecognisesBundlesAndSkipsHiddenEntries) {
    // The process number in the name keeps test runs that happen at the same time apart.
    const fs::path root = fs::temp_directory_path() / ("qz-listing-" + std::to_string(getpid()));
    fs::remove_all(root);
    // Recognised as a package by its name alone, as it holds no Info.plist. Inner must not be
    // listed, because packages are not entered.
    fs::create_directories(root / "Dialog.plugin" / "Inner");
    fs::create_directories(root / "sub" / "Plain" / "Contents");
    // Plain has no telling extension and counts as a package because of this file. The temporary
    // stream is closed at the end of the statement, so the file is complete before the listing
    // starts.
    std::ofstream(root / "sub" / "Plain" / "Contents" / "Info.plist") << "<plist/>";
    std::ofstream(root / "sub" / "libexample.1.dylib") << "x";
    std::ofstream(root / ".hidden") << "x";
    std::ofstream(root / "notes.txt") << "x";

    std::vector<std::string> seen;
    std::set<std::string> packages;
    for (const auto& entry : platform::listFolderDeep(root.string())) {
        // Relative paths make the result independent of the temporary folder.
        const std::string relative = fs::relative(entry.path, root).string();
        seen.push_back(relative);
        if (entry.isPackage) {
            packages.insert(relative);
        }
    }
    fs::remove_all(root);
    // The order is part of the check: names are sorted and a folder comes before its contents. The
    // hidden file and everything inside the two packages are absent.
    EXPECT_EQ(seen, (std::vector<std::string>{"Dialog.plugin", "notes.txt", "sub",
                                              "sub/Plain", "sub/libexample.1.dylib"}));
    EXPECT_EQ(packages, (std::set<std::string>{"Dialog.plugin", "sub/Plain"}));
    // A folder that does not exist gives an empty list and no error.
    EXPECT_TRUE(platform::listFolderDeep("/no/such/folder").empty());
}

TEST(ProcessInfo, VersionOfALoadedLibraryComesFromItsFileName) {
    // The test links libstdc++ (libstdc++.so.6.0.30 on this system).
    const std::int32_t version = platform::versionOfRunTimeLibrary("stdc++");
    ASSERT_NE(version, -1);
    // The major version is in the bits above the lower 16, so a file name ending in 6.0.30 gives 6
    // here. The lower bits are left unchecked, as they change with the installed library.
    EXPECT_EQ(version >> 16, 6);
    EXPECT_EQ(platform::versionOfRunTimeLibrary("no-such-library"), -1);
    // An empty name must give -1 like an unknown one, and not match some loaded library.
    EXPECT_EQ(platform::versionOfRunTimeLibrary(""), -1);
}

TEST(UUID, NewTextsHaveThePlatformsFormAndDiffer) {
    const std::string a = platform::newUUIDString();
    const std::string b = platform::newUUIDString();
    EXPECT_TRUE(platform::isUUIDString(a)) << a;
    EXPECT_NE(a, b);
    // Index 14 is the first digit of the third group: eight digits, a hyphen, four digits and
    // another hyphen come before it.
    EXPECT_EQ(a[14], '4'); // random version
    for (char c : a) {
        // Letters must be capitals; digits and hyphens pass this check as they are.
        EXPECT_FALSE(c >= 'a' && c <= 'f') << a;
    }
    // One digit short, with 35 characters. The next two have the full 36, so only a check of the
    // characters themselves can refuse them.
    EXPECT_FALSE(platform::isUUIDString("E621E1F8-C36C-495A-93FC-0C247A3E6E5"));
    EXPECT_FALSE(platform::isUUIDString("E621E1F8-C36C-495A-93FC-0C247A3E6E5/"));
    EXPECT_FALSE(platform::isUUIDString("../../../../etc/passwd-0000-0000-000"));
}

TEST(JSON, WritesPropertyListsAndRefusesWhatJSONCannotHold) {
    using platform::PropertyList;
    // The keys are deliberately out of order: by default they are written as they were set, and
    // only sortedKeys puts "a" first. The slash stays unescaped, while quotes and the line end are
    // escaped.
    PropertyList value(PropertyList::Dictionary{
        {"b", 1}, {"a", PropertyList::Array{"x/y", 2.5, true}}, {"c", "\"q\"\n"}});
    EXPECT_EQ(platform::propertyListToJSON(value).value_or("?"),
              R"({"b":1,"a":["x/y",2.5,true],"c":"\"q\"\n"})");
    platform::JSONWritingOptions sorted;
    sorted.sortedKeys = true;
    EXPECT_EQ(platform::propertyListToJSON(value, sorted).value_or("?"),
              R"({"a":["x/y",2.5,true],"b":1,"c":"\"q\"\n"})");
    platform::JSONWritingOptions pretty;
    pretty.prettyPrinted = true;
    EXPECT_EQ(platform::propertyListToJSON(PropertyList(PropertyList::Array{1}), pretty).value_or("?"),
              "[\n  1\n]");
    // Bare values only with fragments allowed; they read back as bare values.
    EXPECT_FALSE(platform::propertyListToJSON(PropertyList(3)).has_value());
    platform::JSONWritingOptions fragments;
    fragments.fragmentsAllowed = true;
    EXPECT_EQ(platform::propertyListToJSON(PropertyList(3), fragments).value_or("?"), "3");
    // Reading accepts a bare value without any option, and white space around it is skipped.
    auto bare = platform::propertyListFromJSON("  \"text\" ");
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(*bare->string(), "text");
    // Data has no JSON form, and neither has infinity below. Each one sits in an array, so the
    // refusal is not just that of a bare value.
    EXPECT_FALSE(platform::propertyListToJSON(
                     PropertyList(PropertyList::Array{PropertyList(PropertyList::Data{1})}))
                     .has_value());
    EXPECT_FALSE(platform::propertyListToJSON(
                     PropertyList(PropertyList::Array{std::numeric_limits<double>::infinity()}))
                     .has_value());
    // What it writes reads back the same.
    auto back = platform::propertyListFromJSON(*platform::propertyListToJSON(value));
    ASSERT_TRUE(back.has_value());
    // Equality includes the types, so 2.5 must come back as a real and true as a boolean.
    EXPECT_TRUE(*back == value);
}

TEST(SystemLog, SinkReceivesFormattedMessages) {
    std::vector<std::string> lines;
    // The sink holds a reference to lines, so it must not stay installed after the test. The call
    // returns the sink it replaced, which is put back before the check.
    auto previous = platform::setSystemLogSink([&](const std::string& m) { lines.push_back(m); });
    platform::systemLog("Job %d is pending\n", 12);
    platform::systemLog("%s", "end");
    platform::setSystemLogSink(previous);
    // Messages arrive as formatted: the line end of the first is kept, and none is added to the
    // second.
    EXPECT_EQ(lines, (std::vector<std::string>{"Job 12 is pending\n", "end"}));
}

} // namespace

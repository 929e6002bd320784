// Tests of the filter's reader of the special-pages file: records read and the file removed,
// uuids that could name other files refused, refused files and planted links removed unread,
// and files whose records end early left in place.
#include "base/driverlog.h"
#include "filter/specialpagesinforeader.h"
#include "filter_testsupport.h"
#include "model/ppd/specialpagesplist.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using qztest::ScopedEnv;
using qztest::ScratchFolder;

// The tests write a property list named after a uuid into a private TMPDIR, call loadData with
// that uuid, and check two results: the records returned and whether the file is still there.
// Removal is part of the reader's contract, so a test that looked at the records alone would miss
// half of it. The fixture points TMPDIR and the driver's caches folder at scratch folders for the
// length of each test. Most tests reuse this one uuid, and the table-driven ones clear its file
// between cases.
constexpr const char* kUuid = "0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9";

class SpecialPagesInfoReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        qz::resetLogLevelForTesting();
        std::filesystem::create_directory(tmp_);
    }
    std::string path(const std::string& name) const { return (tmp_ / name).string(); }

    // Members are built from top to bottom: tmp_ needs folder_, and the environment members need
    // tmp_ and caches_, so this order must stay. Destruction runs in reverse, so the environment
    // members go before the folders they name.
    ScratchFolder folder_;
    ScratchFolder caches_;
    std::filesystem::path tmp_ = folder_.path() / "tmp";
    ScopedEnv tmpEnv_{"TMPDIR", tmp_.string()};
    ScopedEnv cachesEnv_{qz::kDriverCachesDirVariable, caches_.path().string()};
};

// Widens byte by byte, which is right for ASCII alone; a UTF-8 character of two bytes would become
// two wide ones. The uuids used here are all ASCII.
std::wstring wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

TEST_F(SpecialPagesInfoReaderTest, ReadsTheRecordsInOrderThenRemovesTheFile) {
    qz::SpecialPageItems items;
    // The two bytes C3 A4 are one letter in UTF-8 and must come back as the single wide character
    // U+00E4, which shows that the reader decodes the text.
    items.setObject(qz::Value::valueWithString(std::string("Gl\xc3\xa4nzend")),
                    "psp_frontcover_mediacatalog_name");
    const auto text = qz::specialPagesPropertyListText(
        {qz::specialPageRecordDictionary(qz::SpecialPageKind::FrontCover, items),
         qz::specialPageRecordDictionary(qz::SpecialPageKind::Chapter, {},
                                         platform::NSMakeRange(7, 0))});
    ASSERT_TRUE(text);
    qztest::writeFileText(path(std::string(kUuid) + ".plist"), *text);

    const qz::SpecialPagesT records = qz::SpecialPagesInfoReader::loadData(wide(kUuid));
    ASSERT_EQ(records.size(), 2u);
    // The maps are compared whole, so a key added to or missing from the record fails too.
    EXPECT_EQ(records[0],
              (qz::SpecialPageInfo{{L"psp_frontcover_mediacatalog_name", L"Gl\u00e4nzend"},
                                   {L"qv_specialpage_recordtype", L"frontcover"}}));
    EXPECT_EQ(records[1].at(L"qv_specialpage_recordtype"), L"chapter");
    EXPECT_EQ(records[1].at(L"psp_chapter_pagerange_start"), L"7");
    EXPECT_FALSE(std::filesystem::exists(path(std::string(kUuid) + ".plist")));
    EXPECT_TRUE(qz::SpecialPagesInfoReader::loadData(wide(kUuid)).empty());
}

TEST_F(SpecialPagesInfoReaderTest, UuidsThatAreNoUuidNeverBecomeAPath) {
    // Files that a crafted psp_uuid would reach.
    qztest::writeFileText(folder_.file("outside.plist"),
                          *qz::specialPagesPropertyListText({qz::specialPageRecordDictionary(
                              qz::SpecialPageKind::BackCover, {})}));
    // These files hold a readable list, so an empty answer for their names can only come from
    // refusing the uuid, not from a missing or bad file.
    std::filesystem::create_directory(tmp_ / "sub");
    qztest::writeFileText(path("sub/abc.plist"), qztest::fileText(folder_.file("outside.plist")));
    qztest::writeFileText(path("abc.def.plist"), qztest::fileText(folder_.file("outside.plist")));
    // With TMPDIR at folder_/tmp, "../outside" plus ".plist" would reach folder_/outside.plist.
    // The last entry begins with a well-formed uuid, so a check of the beginning alone would let
    // it through.
    for (const char* uuid : {"../outside", "sub/abc", "/abc", "abc.def", "..", "", "abc\n",
                             "0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9/../../outside"}) {
        EXPECT_TRUE(qz::SpecialPagesInfoReader::loadData(wide(uuid)).empty()) << uuid;
    }
    // A successful load removes its file, so files still in place show that the reader did not
    // take them by another way.
    EXPECT_TRUE(std::filesystem::exists(folder_.file("outside.plist")));
    EXPECT_TRUE(std::filesystem::exists(path("sub/abc.plist")));
    EXPECT_TRUE(std::filesystem::exists(path("abc.def.plist")));
}

TEST_F(SpecialPagesInfoReaderTest, NoTmpdirGivesNoRecords) {
    qztest::writeFileText(path(std::string(kUuid) + ".plist"),
                          *qz::specialPagesPropertyListText({qz::specialPageRecordDictionary(
                              qz::SpecialPageKind::BackCover, {})}));
    // This guard lies inside the fixture's own: it ends with the test body, before tmpEnv_ is
    // destroyed, so the two nest.
    ScopedEnv unset("TMPDIR", std::nullopt);
    EXPECT_TRUE(qz::SpecialPagesInfoReader::loadData(wide(kUuid)).empty());
    EXPECT_TRUE(std::filesystem::exists(path(std::string(kUuid) + ".plist")));
}

// A file that is no special-pages list is refused and removed, so that it cannot stay behind in
// the scheduler's temporary folder; one whose records end early keeps what was read and stays.
TEST_F(SpecialPagesInfoReaderTest, FilesThatAreNoSpecialPagesListAreRemoved) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t records;
        bool removed;
    };
    // The plist element is left open here; each case closes it or, for Truncated, leaves it open.
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    const std::string typed = "<dict><key>qv_specialpage_recordtype</key><string>chapter</string>"
                              "</dict>";
    // Truncated holds one whole record, yet gives none because its XML never closes. IntegerValue
    // is well-formed, so the record before the integer counts and the file stays. TooLarge has as
    // many spaces as the limit allows bytes, so the tags around them push it over.
    const Case cases[] = {
        {"Garbage", "garbage", 0, true},
        {"RootArray", head + "<array/></plist>", 0, true},
        {"Truncated", head + "<dict><key>public</key><array>" + typed, 0, true},
        {"NoPublic", head + "<dict/></plist>", 0, true},
        {"TooLarge", head + std::string(qz::kMaxSpecialPagesFileSize, ' ') + "<dict/></plist>", 0,
         true},
        {"IntegerValue",
         head + "<dict><key>public</key><array>" + typed +
             "<dict><key>n</key><integer>1</integer></dict></array></dict></plist>",
         1, false},
    };
    for (const Case& c : cases) {
        const std::string file = path(std::string(kUuid) + ".plist");
        qztest::writeFileText(file, c.text);
        EXPECT_EQ(qz::SpecialPagesInfoReader::loadData(wide(kUuid)).size(), c.records) << c.name;
        EXPECT_EQ(!std::filesystem::exists(file), c.removed) << c.name;
        // Every case writes the same path, so what is left must go before the next one. For a file
        // already gone, remove just returns false.
        std::filesystem::remove(file);
    }
}

// TMPDIR may be writable by others: a link planted as <uuid>.plist is never followed (the other
// file's contents never reach the ticket) and is removed; the file it points to stays as it was.
// A FIFO does not hold the job; a folder is left alone.
TEST_F(SpecialPagesInfoReaderTest, PlantedLinksAndOtherFileKindsAreRefused) {
    const std::string file = path(std::string(kUuid) + ".plist");
    // One list lies outside TMPDIR and one inside, both readable. A link that was followed would
    // therefore give a record, wherever it points.
    const std::string other = folder_.file("other.plist");
    const std::string list = *qz::specialPagesPropertyListText(
        {qz::specialPageRecordDictionary(qz::SpecialPageKind::BackCover, qz::SpecialPageItems())});
    qztest::writeFileText(other, list);
    qztest::writeFileText(path("real.plist"), list);

    struct Case {
        const char* name;
        // Must return void, because ASSERT_EQ in the FIFO case leaves the lambda with a plain
        // return.
        std::function<void()> plant;
        bool removed;
    };
    // The lambdas only run in the loop below, one at a time, since all of them create the same
    // path.
    const Case cases[] = {
        {"symbolic link to a list", [&] { std::filesystem::create_symlink(other, file); }, true},
        {"symbolic link in the folder",
         [&] { std::filesystem::create_symlink("real.plist", file); }, true},
        {"dangling symbolic link",
         [&] { std::filesystem::create_symlink(folder_.file("missing"), file); }, true},
        {"FIFO", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, true},
        {"folder", [&] { std::filesystem::create_directory(file); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.plant();
        // Nothing ever writes to the FIFO, so a plain blocking open for reading would hang the
        // test here.
        EXPECT_TRUE(qz::SpecialPagesInfoReader::loadData(wide(kUuid)).empty());
        // symlink_status looks at the link itself. Following it would report the dangling link as
        // missing and so count it as removed while it was still there.
        EXPECT_EQ(!std::filesystem::exists(std::filesystem::symlink_status(file)), c.removed);
        std::filesystem::remove(file);
    }
    EXPECT_EQ(qztest::fileText(other), list);
    EXPECT_EQ(qztest::fileText(path("real.plist")), list);
}

TEST_F(SpecialPagesInfoReaderTest, SecretValuesStayOutOfTheLog) {
    qztest::writeFileText(caches_.file("QuorvaneDrv.ini"), "x=FULL");
    // Reads the level from the ini file, which must therefore be written first.
    qz::loadLogLevel();
    qz::SpecialPageItems items;
    items.setObject(qz::Value::valueWithString(std::string("hunter2")), "loginpassword");
    qztest::writeFileText(path(std::string(kUuid) + ".plist"),
                          *qz::specialPagesPropertyListText({qz::specialPageRecordDictionary(
                              qz::SpecialPageKind::BackCover, items)}));
    EXPECT_EQ(qz::SpecialPagesInfoReader::loadData(wide(kUuid)).size(), 1u);
    const std::string log = qztest::fileText(caches_.file("QuorvaneDrv.log"));
    // Shows that the load was logged at all; with an empty log the next check would pass without
    // proving anything.
    EXPECT_NE(log.find("loadfile = "), std::string::npos);
    EXPECT_EQ(log.find("hunter2"), std::string::npos);
    qz::resetLogLevelForTesting();
}

} // namespace

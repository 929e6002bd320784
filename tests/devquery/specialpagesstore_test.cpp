// Tests of the special-pages store: the uuid check that keeps the file inside TMPDIR, the lines
// copied each with a line end (also long ones), and the failures that leave no file behind.
#include "devquery/specialpagesstore.h"
#include "tests/devquery/statuslines.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace {

namespace fs = std::filesystem;

class SpecialPagesStoreTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("TMPDIR", tmp_.path().c_str(), 1); }
    void TearDown() override { unsetenv("TMPDIR"); }

    // Runs the store on a command file (the text after the directive line).
    int store(const std::string& text) {
        qztest::writeText(input_.file("command"), text);
        cups_file_t* file = cupsFileOpen(input_.file("command").c_str(), "r");
        const int result = qz::QVSpecialPagesStore(status_).storeData(file);
        cupsFileClose(file);
        return result;
    }
    std::vector<std::string> tmpFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(tmp_.path())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    qztest::ScratchFolder tmp_;
    qztest::ScratchFolder input_;
    std::ostringstream status_;
};

TEST_F(SpecialPagesStoreTest, LinesAreCopiedEachWithALineEnd) {
    const std::string uuid = "6F1C2A3B-9D4E-4F5A-8B7C-0123456789AB";
    const std::string longLine(3000, 'x');
    EXPECT_EQ(store(uuid + "\n<plist>\r\n" + longLine + "\n\n</plist>"), 0);
    EXPECT_EQ(tmpFiles(), std::vector<std::string>{uuid + ".plist"});
    EXPECT_EQ(qztest::fileText(tmp_.file(uuid + ".plist")),
              "<plist>\n" + longLine + "\n\n</plist>\n");
    EXPECT_EQ(status_.str(), "");
}

TEST_F(SpecialPagesStoreTest, AStoreReplacesTheOlderFile) {
    EXPECT_EQ(store("abc-123\nfirst version with more lines\nsecond\n"), 0);
    EXPECT_EQ(store("abc-123\nnew\n"), 0);
    EXPECT_EQ(qztest::fileText(tmp_.file("abc-123.plist")), "new\n");
    EXPECT_EQ(tmpFiles().size(), 1u);
}

TEST_F(SpecialPagesStoreTest, UuidWithNothingAfterItGivesAnEmptyFile) {
    EXPECT_EQ(store("abc"), 0);
    EXPECT_EQ(qztest::fileText(tmp_.file("abc.plist")), "");
}

class BadUuidTest : public SpecialPagesStoreTest,
                    public ::testing::WithParamInterface<std::string> {};

TEST_P(BadUuidTest, IsRefusedAndWritesNothing) {
    fs::create_directory(tmp_.file("sub"));
    EXPECT_EQ(store(GetParam() + "\n<plist/>\n"), 1);
    EXPECT_EQ(tmpFiles(), std::vector<std::string>{"sub"});
    EXPECT_TRUE(fs::is_empty(tmp_.file("sub")));
    EXPECT_FALSE(fs::exists(tmp_.path() + ".plist"));
    EXPECT_EQ(status_.str().rfind("ERROR: ", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Uuids, BadUuidTest,
                         ::testing::Values("", "sub/abc", "../abc", "..", "abc.def", "abc def",
                                           "ABCG", " abc", std::string("ab\0c", 4), "abc\t"));

TEST_F(SpecialPagesStoreTest, NoUuidLineFails) {
    EXPECT_EQ(store(""), 1);
    EXPECT_TRUE(tmpFiles().empty());
}

TEST_F(SpecialPagesStoreTest, MissingTmpdirFails) {
    unsetenv("TMPDIR");
    EXPECT_EQ(store("abc\n<plist/>\n"), 1);
    EXPECT_EQ(status_.str().rfind("ERROR: ", 0), 0u);
}

TEST_F(SpecialPagesStoreTest, AFileThatCannotBeCreatedIsAFailure) {
    setenv("TMPDIR", tmp_.file("missing-folder").c_str(), 1);
    EXPECT_EQ(store("abc\n<plist/>\n"), 1);
    EXPECT_EQ(status_.str().rfind("ERROR: ", 0), 0u);
}

TEST_F(SpecialPagesStoreTest, APathLongerThan255BytesIsRefused) {
    const std::size_t room = 255 - tmp_.path().size() - std::string("/.plist").size();
    EXPECT_EQ(store(std::string(room, 'a') + "\nfits\n"), 0);
    EXPECT_EQ(store(std::string(room + 1, 'b') + "\nlonger\n"), 1);
    EXPECT_EQ(tmpFiles(), std::vector<std::string>{std::string(room, 'a') + ".plist"});
}

} // namespace

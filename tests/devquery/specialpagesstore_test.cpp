// Tests of the special-pages store: the uuid check that keeps the file inside TMPDIR, the lines
// copied each with a line end (also long ones), the size and form the job's filter accepts, and
// the failures that leave no file behind.
#include "devquery/specialpagesstore.h"
#include "model/ppd/specialpagesplist.h"
#include "tests/devquery/statuslines.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// A special-pages property list of one front cover whose "note" item holds the text.
std::string coverList(const std::string& note = "cover") {
    // Only the note varies between lists, so each plain character added to it makes the list one
    // byte longer. The size tests count on this.
    const qz::SpecialPageRecordDictionary record{{qz::kSpecialPageRecordTypeKey, "frontcover"},
                                                 {"note", note}};
    return *qz::specialPagesPropertyListText({record});
}

// Keeps TMPDIR and the command file in separate folders, so that tmpFiles() lists what the store
// left behind and not the test's own input.
class SpecialPagesStoreTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("TMPDIR", tmp_.path().c_str(), 1); }
    void TearDown() override { unsetenv("TMPDIR"); }

    // Runs the store on a command file (the text after the directive line).
    int store(const std::string& text) {
        qztest::writeText(input_.file("command"), text);
        cups_file_t* file = cupsFileOpen(input_.file("command").c_str(), "r");
        // Each call uses a new store, but all of them write to the same status_, so messages add
        // up until a test clears it.
        const int result = qz::QVSpecialPagesStore(status_).storeData(file);
        // The caller opened the file and closes it; storeData only reads from it.
        cupsFileClose(file);
        return result;
    }
    std::vector<std::string> tmpFiles() const {
        std::vector<std::string> names;
        // Directory entries come in no set order, so the tests compare lists of at most one name.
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
    // A line longer than the line buffer, a CR LF line end, a blank line, no final line end.
    std::string list = coverList(std::string(3000, 'x'));
    // Turns the first line end into CR LF followed by an empty line. The stored copy must have
    // lost the CR but kept the empty line.
    list.replace(list.find('\n'), 1, "\r\n\n");
    // Drops the final line end, which the expected text still has, so the store must add it back.
    list.pop_back();
    std::string stored = coverList(std::string(3000, 'x'));
    stored.replace(stored.find('\n'), 1, "\n\n");
    EXPECT_EQ(store(uuid + "\n" + list), 0);
    EXPECT_EQ(tmpFiles(), std::vector<std::string>{uuid + ".plist"});
    EXPECT_EQ(qztest::fileText(tmp_.file(uuid + ".plist")), stored);
    EXPECT_EQ(status_.str(), "");
}

TEST_F(SpecialPagesStoreTest, AStoreReplacesTheOlderFile) {
    // The first list is the longer one, so a rewrite that did not truncate the file would leave
    // its tail behind the new text.
    EXPECT_EQ(store("abc-123\n" + coverList("first version with more text")), 0);
    EXPECT_EQ(store("abc-123\n" + coverList("new")), 0);
    EXPECT_EQ(qztest::fileText(tmp_.file("abc-123.plist")), coverList("new"));
    EXPECT_EQ(tmpFiles().size(), 1u);
}

TEST_F(SpecialPagesStoreTest, ListsUpToTheSizeTheJobSideReadsAreStored) {
    // The room is the limit less the size of a list with an empty note, so filling it with
    // one-byte characters lands exactly on the limit.
    const std::size_t room = qz::kMaxSpecialPagesFileSize - coverList("").size();
    const std::string atLimit = coverList(std::string(room, 'n'));
    // Checks the arithmetic first, so that a failure below points at the store and not at the
    // input.
    ASSERT_EQ(atLimit.size(), qz::kMaxSpecialPagesFileSize);
    EXPECT_EQ(store("abc\n" + atLimit), 0) << status_.str();
    EXPECT_EQ(fs::file_size(tmp_.file("abc.plist")), qz::kMaxSpecialPagesFileSize);
}

// Bodies the job's filter would refuse: nothing is written (an older file of the uuid stays),
// the store fails with an "ERROR: " line.
TEST_F(SpecialPagesStoreTest, BodiesTheJobSideRefusesWriteNothing) {
    // One character more than the room that is left, so the list is a single byte over the limit.
    const std::string overLimit =
        coverList(std::string(qz::kMaxSpecialPagesFileSize - coverList("").size() + 1, 'n'));
    // A well-formed property list whose record holds an integer, where the records must hold
    // strings only.
    const std::string notStrings =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>public"
        "</key><array><dict><key>n</key><integer>1</integer></dict></array></dict></plist>\n";
    const struct {
        const char* name;
        std::string body;
        const char* error;
    } cases[] = {
        {"nothing", "", "ERROR: The special pages are not a special-pages property list"},
        {"notAPlist", "garbage\nmore garbage\n",
         "ERROR: The special pages are not a special-pages property list"},
        {"emptyPlist", "<plist/>",
         "ERROR: The special pages are not a special-pages property list"},
        {"arrayRoot",
         "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><array><string>x</string></array>"
         "</plist>",
         "ERROR: The special pages are not a special-pages property list"},
        {"recordNotStrings", notStrings,
         "ERROR: The special pages are not a special-pages property list"},
        {"overTheLimit", overLimit, "ERROR: The special pages are larger than 16777216 bytes"},
    };
    // Puts a good file under the same uuid first, so each refusal below can be seen to leave it
    // untouched.
    EXPECT_EQ(store("abc\n" + coverList("older")), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without clearing, the messages of earlier cases would still be there and the exact
        // comparison would fail.
        status_.str("");
        EXPECT_EQ(store("abc\n" + c.body), 1);
        EXPECT_EQ(status_.str(), std::string(c.error) + "\n");
        // Also shows that a refused store leaves no partial or temporary file next to the old one.
        EXPECT_EQ(tmpFiles(), std::vector<std::string>{"abc.plist"});
        EXPECT_EQ(qztest::fileText(tmp_.file("abc.plist")), coverList("older"));
    }
}

class BadUuidTest : public SpecialPagesStoreTest,
                    public ::testing::WithParamInterface<std::string> {};

TEST_P(BadUuidTest, IsRefusedAndWritesNothing) {
    // The folder must exist, or "sub/abc" would fail for want of a folder even if the slash got
    // through.
    fs::create_directory(tmp_.file("sub"));
    EXPECT_EQ(store(GetParam() + "\n<plist/>\n"), 1);
    EXPECT_EQ(tmpFiles(), std::vector<std::string>{"sub"});
    EXPECT_TRUE(fs::is_empty(tmp_.file("sub")));
    EXPECT_FALSE(fs::exists(tmp_.path() + ".plist"));
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(status_.str().rfind("ERROR: ", 0), 0u);
}

// The values cover an empty name, path separators, dots, white space and a letter past F. The one
// with a NUL byte needs its length of 4, because a plain C string would stop at "ab", which is
// made of accepted characters.
INSTANTIATE_TEST_SUITE_P(Uuids, BadUuidTest,
                         ::testing::Values("", "sub/abc", "../abc", "..", "abc.def", "abc def",
                                           "ABCG", " abc", std::string("ab\0c", 4), "abc\t"));

TEST_F(SpecialPagesStoreTest, NoUuidLineFails) {
    // The command file is empty here, so there is not even a first line to take the uuid from.
    EXPECT_EQ(store(""), 1);
    EXPECT_TRUE(tmpFiles().empty());
}

TEST_F(SpecialPagesStoreTest, MissingTmpdirFails) {
    unsetenv("TMPDIR");
    EXPECT_EQ(store("abc\n<plist/>\n"), 1);
    EXPECT_EQ(status_.str().rfind("ERROR: ", 0), 0u);
}

TEST_F(SpecialPagesStoreTest, AFileThatCannotBeCreatedIsAFailure) {
    // The uuid and the list are both good, so the failure comes from creating the file: the store
    // does not make a missing folder.
    setenv("TMPDIR", tmp_.file("missing-folder").c_str(), 1);
    EXPECT_EQ(store("abc\n" + coverList()), 1);
    EXPECT_EQ(status_.str().rfind("ERROR: ", 0), 0u);
}

TEST_F(SpecialPagesStoreTest, APathLongerThan255BytesIsRefused) {
    // The path is the folder, a slash, the uuid and ".plist", so 7 bytes are fixed besides the
    // folder. With a folder of 20 bytes the room is 228: that uuid gives 255 bytes and is stored,
    // while 229 gives 256 and is refused. Both fill letters are hex digits, so length is the only
    // difference that matters.
    const std::size_t room = 255 - tmp_.path().size() - std::string("/.plist").size();
    EXPECT_EQ(store(std::string(room, 'a') + "\n" + coverList()), 0);
    EXPECT_EQ(store(std::string(room + 1, 'b') + "\n" + coverList()), 1);
    EXPECT_EQ(tmpFiles(), std::vector<std::string>{std::string(room, 'a') + ".plist"});
}

} // namespace

// Tests of the private PPD keyword store on real PPD files: property list -> writer command
// text -> updater status lines -> PPD lines as the scheduler writes them -> reader -> the same
// property list; chunking, stale chunks, broken chains, bad Base64, truncated and oversized
// zlib data, refused keys, and the command sending.
#include "model/ppd/dynamicppdreader.h"
#include "model/ppd/dynamicppdwriter.h"
#include "model/ppd/ppd.h"
#include "model/ppd/presetkey.h"
#include "model/ppd/qvppdupdater.h"
#include "platform/printing/printingmanager.h"
#include "ppdfile_testsupport.h"
#include "qz/buildconstants.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <sstream>

namespace {

using platform::PropertyList;
using qz::DynamicPPDReader;
using qz::QVPPDUpdater;
using qztest::OpenPPD;
using qztest::ScratchPPD;
using Array = PropertyList::Array;
using Dict = PropertyList::Dictionary;

// The space at the end separates the command from the key. statusLinesForCommand cuts the key out
// between this head and the first line break.
const std::string kCommandHead = std::string(qz::VendorCommandPrefix) + ".StoreUserPresets ";

// What capsquery does with a StoreUserPresets command file: key from the first line, the rest
// of the bytes to the updater. Answers the status text.
std::string statusLinesForCommand(const std::string& command, bool* stored = nullptr) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(command.rfind(kCommandHead, 0), 0u);
    const std::size_t newline = command.find('\n');
    EXPECT_NE(newline, std::string::npos);
    const std::string key = command.substr(kCommandHead.size(), newline - kCommandHead.size());
    std::ostringstream out;
    // This entry point accepts only the keywords in userStoredPPDKeys. Everything after the first
    // line break is passed on unchanged, including further line breaks in the XML.
    const bool ok = QVPPDUpdater(out).updatePPDWithUserKeyAndData(key, command.substr(newline + 1));
    if (stored != nullptr) {
        *stored = ok;
    }
    return out.str();
}

// Uses the updater's general entry point, which takes any storable key. That is why the tests can
// use names such as QZTest, which a command job may not store.
std::string statusLinesForData(const std::string& key, const std::string& data) {
    std::ostringstream out;
    EXPECT_TRUE(QVPPDUpdater(out).updatePPDWithNameAndData(key, data));
    return out.str();
}

// Opens the file anew on each call, so it sees the status lines applied last. Nullopt stands for a
// value that cannot be read as well as for a PPD that does not open, but the latter also records a
// test failure.
std::optional<PropertyList> readBack(const ScratchPPD& scratch, const std::string& key) {
    OpenPPD opened(scratch.path());
    EXPECT_NE(opened.file, nullptr);
    // EXPECT does not end the function, and ASSERT cannot be used where a value is returned, so
    // the null file is handled by hand.
    if (opened.file == nullptr) {
        return std::nullopt;
    }
    return DynamicPPDReader::readerWithPPD(opened.file)->dictionaryForPPDKey(key);
}

// Stops before the property list is parsed and gives the inflated bytes, for texts that are no
// property lists.
std::optional<DynamicPPDReader::Data> readData(const ScratchPPD& scratch, const std::string& key) {
    OpenPPD opened(scratch.path());
    EXPECT_NE(opened.file, nullptr);
    if (opened.file == nullptr) {
        return std::nullopt;
    }
    return DynamicPPDReader::readerWithPPD(opened.file)->dataForPPDKey(key);
}

// The non-empty string under media-id is what makes validMediaCatalog keep an entry.
PropertyList mediaEntry(const std::string& id, int weight) {
    return PropertyList(Dict{{"media-id", PropertyList(id)},
                             {"media-weight-metric", PropertyList(weight)},
                             {"media-color", PropertyList("white")}});
}

// Text whose encoded (compressed, Base64) form has exactly the given length.
std::string dataWithEncodedLength(std::size_t encodedLength) {
    // A fixed seed gives the same text on every run. The requested length must be a multiple of
    // four, since Base64 with padding has no other lengths.
    std::mt19937 random(12345);
    std::string text;
    // Grows the text by one character per round and measures the encoded form each time. The bound
    // ends the search when a length cannot be reached.
    for (int guard = 0; guard < 100000; ++guard) {
        const std::size_t length = QVPPDUpdater::encodedText(text).size();
        if (length == encodedLength) {
            return text;
        }
        // One more character can make the encoded form jump past the wanted length. The search
        // then starts again from an empty text with the round number as seed, so that it takes
        // another path.
        if (length > encodedLength) {
            text.clear();
            random.seed(static_cast<unsigned>(guard));
        }
        // Gives the characters from '!' (33) to 'z' (122). None is NUL or outside ASCII, so the
        // updater neither cuts nor refuses the text, and random characters compress badly enough
        // for the length to keep growing.
        text += static_cast<char>('!' + random() % 90);
    }
    ADD_FAILURE() << "no text encodes to " << encodedLength << " characters";
    return text;
}

// Takes each value along the whole route: the writer builds a command, the updater turns it into
// status lines, these go into the PPD, and a newly opened reader must give back an equal property
// list.
TEST(KeyStoreRoundTrip, PropertyListsSurviveWriterUpdaterSchedulerAndReader) {
    Array catalog;
    for (int i = 0; i < 60; ++i) {
        catalog.push_back(mediaEntry("media-" + std::to_string(i), 60 + i));
    }
    // The keys the driver's writers store, with values of every shape; the last one written
    // under a key is the one read back.
    const std::pair<std::string, PropertyList> cases[] = {
        {"QZPSDValues", PropertyList(Dict{{"standardpages_inputtray", PropertyList("tray2")},
                                          {"use_metric_system", PropertyList("yes")}})},
        {qz::kColorPresetsKey, PropertyList(catalog)},
        {qz::kWatermarkPresetsKey,
         PropertyList(Array{PropertyList(Array{PropertyList("Screen 1")}), PropertyList(Array{})})},
        {qz::kSpecialTonerPresetsKey, PropertyList(Array(9, PropertyList("0")))},
        {"QZCustomPaperSize",
         PropertyList(Dict{{"names", PropertyList(Array{PropertyList("Gr\xc3\xb6\xc3\x9f"
                                                                     "e 1")})}})},
        {qz::kSpecialTonerPresetsKey, PropertyList(Array{})},
    };
    auto sender = std::make_shared<platform::MemoryCommandSender>();
    auto printer = std::make_shared<platform::PMPrinter>("queue1", sender);
    ScratchPPD scratch("keystore-base.ppd");
    OpenPPD base(scratch.path());
    ASSERT_NE(base.file, nullptr);
    // The writer works on the PPD as it was before the loop. Stored values get into the file only
    // through the status lines applied below.
    auto writer = qz::DynamicPPDWriter::writerWithPPDFile(base.file);
    ASSERT_TRUE(writer);

    for (const auto& [key, value] : cases) {
        ASSERT_TRUE(writer->writePPDForPPDKey(key, value, printer)) << key;
        const std::string& command = sender->sent().back().commandBytes;
        EXPECT_EQ(command, kCommandHead + key + "\n" + *platform::propertyListToXML(value));
        bool stored = false;
        const std::string status = statusLinesForCommand(command, &stored);
        ASSERT_TRUE(stored) << status;
        // Even the smallest value needs three lines: one data chunk, the empty chunk that ends the
        // chain, and the chunk count.
        EXPECT_GE(scratch.applyStatusLines(status), 3);
        std::optional<PropertyList> back = readBack(scratch, key);
        ASSERT_TRUE(back) << key;
        EXPECT_EQ(*back, value) << key;
    }
    // Every key is still readable after the others were written.
    std::map<std::string, PropertyList> latest;
    for (const auto& [key, value] : cases) {
        // The special toner key occurs twice in the cases. Assigning keeps the later value, the
        // empty array, which is the one the PPD must hold; a plain insert would keep the first and
        // the comparison below would fail.
        latest.insert_or_assign(key, value);
    }
    for (const auto& [key, value] : latest) {
        EXPECT_EQ(readBack(scratch, key), value) << key;
    }
    EXPECT_EQ(sender->sent().size(), std::size(cases));
}

// Chunks hold up to 200 characters. The lengths lie on and just past that limit, where an
// off-by-one would lose text or add a chunk.
TEST(KeyStoreChunks, StatusLinesAtChunkBoundaries) {
    struct Case {
        std::size_t encodedLength;
        std::vector<std::size_t> chunkLengths;
    };
    const Case cases[] = {
        {12, {12}}, {200, {200}}, {204, {200, 4}}, {400, {200, 200}}, {404, {200, 200, 4}},
    };
    for (const Case& c : cases) {
        const std::string data = dataWithEncodedLength(c.encodedLength);
        const std::string encoded = QVPPDUpdater::encodedText(data);
        ASSERT_EQ(encoded.size(), c.encodedLength);
        const auto lines = qztest::splitLines(statusLinesForData("QZTest", data));
        const std::size_t n = c.chunkLengths.size();
        // The two extra lines are the empty end chunk and the count. An encoded length of 204
        // gives QZTest.0 with 200 characters, QZTest.1 with 4, an empty QZTest.2 and QZTest.num=2.
        ASSERT_EQ(lines.size(), n + 2) << c.encodedLength;
        std::size_t offset = 0;
        for (std::size_t i = 0; i < n; ++i) {
            // The offset advances by the expected lengths, so the chunks must follow each other in
            // the encoded text without gap or overlap.
            EXPECT_EQ(lines[i], "PPD: QZTest." + std::to_string(i) + "=" +
                                    encoded.substr(offset, c.chunkLengths[i]));
            offset += c.chunkLengths[i];
        }
        EXPECT_EQ(lines[n], "PPD: QZTest." + std::to_string(n) + "=");
        // The count covers the data chunks and leaves out the empty one after them.
        EXPECT_EQ(lines[n + 1], "PPD: QZTest.num=" + std::to_string(n));

        ScratchPPD scratch("keystore-base.ppd");
        scratch.applyStatusLines(statusLinesForData("QZTest", data));
        std::optional<DynamicPPDReader::Data> back = readData(scratch, "QZTest");
        ASSERT_TRUE(back);
        EXPECT_EQ(std::string(back->begin(), back->end()), data);
    }
}

TEST(KeyStoreChunks, CompressedFormIsAZlibStreamAtTheDefaultLevel) {
    const std::string encoded = QVPPDUpdater::encodedText("<plist/>");
    const auto bytes = DynamicPPDReader::decodeBase64String(encoded);
    // A zlib stream has two header bytes and a four-byte checksum at its end. The check also
    // guards the two index accesses below.
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ(bytes[0], 0x78); // deflate, 32 KiB window
    EXPECT_EQ(bytes[1], 0x9c); // default level, header check
    EXPECT_EQ(encoded.find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    // The text is padded to whole groups of four characters.
    EXPECT_EQ(encoded.size() % 4, 0u);
}

TEST(KeyStoreChunks, ShorterValueOverLongerOneHidesTheStaleChunks) {
    ScratchPPD scratch("keystore-base.ppd");
    const std::string longer = dataWithEncodedLength(404);
    scratch.applyStatusLines(statusLinesForData("QZTest", longer));
    const std::string shorter = "short value";
    // Status lines replace only the keywords they name. The short value writes chunk 0 and an
    // empty chunk 1, so chunk 2 of the longer value stays in the file.
    scratch.applyStatusLines(statusLinesForData("QZTest", shorter));
    OpenPPD opened(scratch.path());
    ASSERT_NE(opened.file, nullptr);
    qz::PPD ppd(opened.file);
    EXPECT_TRUE(ppd.ppdValueForKey("QZTest.2")); // the stale chunk is still there
    EXPECT_EQ(ppd.ppdValueForKey("QZTest.1"), "");
    auto back = DynamicPPDReader::readerWithPPD(opened.file)->dataForPPDKey("QZTest");
    ASSERT_TRUE(back);
    // The reader stops at the empty chunk 1 and never gets to the stale one. That makes the end
    // chunk essential whenever a value shrinks.
    EXPECT_EQ(std::string(back->begin(), back->end()), shorter);
}

TEST(KeyStoreChunks, JoiningStopsAtTheEmptyChunkAndNeedsEveryChunkBeforeIt) {
    ScratchPPD scratch("keystore-base.ppd");
    scratch.setKeyword("QZJoin.0", "abc");
    scratch.setKeyword("QZJoin.1", "def");
    // A value written as a pair of quotes ends the chain just as a bare empty one does, so "stale"
    // in the next chunk must not appear in the result.
    scratch.setKeyword("QZJoin.2", "\"\"");
    scratch.setKeyword("QZJoin.3", "stale");
    // No empty chunk follows, so the reader cannot tell a complete value from one cut off and
    // answers nothing.
    scratch.setKeyword("QZBroken.0", "abc");
    scratch.setKeyword("QZBroken.1", "def");
    // Chunk 1 is left out. The end chunk at 2 does not help, because the reader goes up from 0 and
    // needs each chunk on the way.
    scratch.setKeyword("QZGap.0", "abc");
    scratch.setKeyword("QZGap.2", "");
    scratch.setKeyword("QZNoFirst.1", "abc");
    scratch.setKeyword("QZNoFirst.2", "");
    scratch.setKeyword("QZEmptyFirst.0", "");
    OpenPPD opened(scratch.path());
    ASSERT_NE(opened.file, nullptr);
    qz::PPD ppd(opened.file);
    EXPECT_EQ(DynamicPPDReader::QV_combinedPPDValueForKey("QZJoin", ppd), "abcdef");
    EXPECT_EQ(DynamicPPDReader::QV_combinedPPDValueForKey("QZBroken", ppd), std::nullopt);
    EXPECT_EQ(DynamicPPDReader::QV_combinedPPDValueForKey("QZGap", ppd), std::nullopt);
    EXPECT_EQ(DynamicPPDReader::QV_combinedPPDValueForKey("QZNoFirst", ppd), std::nullopt);
    EXPECT_EQ(DynamicPPDReader::QV_combinedPPDValueForKey("QZAbsent", ppd), std::nullopt);
    // An empty first chunk is a complete chain with no text, which differs from nullopt for a
    // chain that is absent or broken.
    EXPECT_EQ(DynamicPPDReader::QV_combinedPPDValueForKey("QZEmptyFirst", ppd), "");

    auto reader = DynamicPPDReader::readerWithPPD(opened.file);
    testing::internal::CaptureStderr();
    EXPECT_EQ(reader->dataForPPDKey("QZBroken"), std::nullopt);
    EXPECT_EQ(reader->arrayForPPDKey("QZAbsent"), std::nullopt);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // absent keys are silent
    testing::internal::CaptureStderr();
    // The chain exists but holds zero bytes, and these are no zlib stream. This case therefore
    // reports an error, while the broken and absent chains above stay silent.
    EXPECT_EQ(reader->dataForPPDKey("QZEmptyFirst"), std::nullopt);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ERROR: inflate: "), std::string::npos);
}

TEST(KeyStoreDecoding, Base64StopsAtTheFirstCharacterOutsideTheAlphabet) {
    struct Case {
        const char* text;
        const char* bytes;
    };
    // Four characters give three bytes, and one or two padding signs reduce that to two or one.
    // Spaces and line breaks count as foreign characters too, so text after them is lost, and a
    // leading padding sign gives no bytes at all.
    const Case cases[] = {
        {"", ""},
        {"QUJD", "ABC"},
        {"QUI=", "AB"},
        {"QQ==", "A"},
        {"QUJDREVG", "ABCDEF"},
        {"QUJD*REVG", "ABC"},
        {"QUJD REVG", "ABC"},
        {"QUJD\nREVG", "ABC"},
        {"=QUJD", ""},
    };
    for (const Case& c : cases) {
        const auto bytes = DynamicPPDReader::decodeBase64String(c.text);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes) << c.text;
    }
}

TEST(KeyStoreDecoding, CorruptDataGivesNothingWithAnInflateError) {
    const std::string good = QVPPDUpdater::encodedText(std::string(3000, 'x') + "<plist/>");
    const auto goodBytes = DynamicPPDReader::decodeBase64String(good);
    auto flipped = goodBytes;
    // Inverts all eight bits of a byte in the middle of the stream.
    flipped[flipped.size() / 2] ^= 0xff;
    auto badChecksum = goodBytes;
    // The last byte belongs to the checksum that closes a zlib stream, so here the compressed data
    // is intact and only the final comparison can fail.
    badChecksum.back() ^= 0x01;
    // "truncated" loses five bytes, the four of the checksum and one of the compressed data.
    // "header only" keeps the two header bytes and nothing to inflate.
    const std::vector<std::pair<const char*, DynamicPPDReader::Data>> cases = {
        {"empty", {}},
        {"not zlib", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"truncated", DynamicPPDReader::Data(goodBytes.begin(), goodBytes.end() - 5)},
        {"header only", DynamicPPDReader::Data(goodBytes.begin(), goodBytes.begin() + 2)},
        {"flipped", flipped},
        {"bad checksum", badChecksum},
    };
    for (const auto& [name, bytes] : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(DynamicPPDReader::decompressByteData(bytes), std::nullopt) << name;
        const std::string err = testing::internal::GetCapturedStderr();
        // The error text has to be the first output, which also rules out other messages before
        // it.
        EXPECT_EQ(err.rfind("ERROR: inflate", 0), 0u) << name << ": " << err;
    }
    // The unchanged bytes still inflate, so the failures above come from the changes made to them.
    EXPECT_TRUE(DynamicPPDReader::decompressByteData(goodBytes));
}

TEST(KeyStoreDecoding, BadBase64AndTruncatedChunksInThePPDReadAsAbsent) {
    ScratchPPD scratch("keystore-base.ppd");
    const PropertyList value(Array{mediaEntry("m1", 80), mediaEntry("m2", 90)});
    const std::string status = statusLinesForData("QZMedia", *platform::propertyListToXML(value));
    scratch.applyStatusLines(status);
    // Makes sure that the value reads well before it is damaged; otherwise the nullopt results
    // below would prove nothing.
    ASSERT_EQ(readBack(scratch, "QZMedia"), value);

    OpenPPD first(scratch.path());
    // Copied out of the PPD before any change, so each damaged form starts from the good chunk and
    // not from the previous damage.
    const std::string chunk = *qz::PPD(first.file).ppdValueForKey("QZMedia.0");
    // A stray character in the middle of the chunk.
    scratch.setKeyword("QZMedia.0", chunk.substr(0, 20) + "*" + chunk.substr(21));
    testing::internal::CaptureStderr();
    // Decoding stops at the stray character, so just the first 20 characters of this chunk, 15
    // bytes, can reach inflating.
    EXPECT_EQ(readBack(scratch, "QZMedia"), std::nullopt);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ERROR: inflate"), std::string::npos);
    // The chunk cut short.
    scratch.setKeyword("QZMedia.0", chunk.substr(0, chunk.size() - 8));
    testing::internal::CaptureStderr();
    // Eight characters are two whole Base64 groups, so what is left of the chunk still decodes;
    // the loss shows only in the compressed data.
    EXPECT_EQ(readBack(scratch, "QZMedia"), std::nullopt);
    testing::internal::GetCapturedStderr();
    // Data that inflates but is no property list.
    scratch.applyStatusLines(statusLinesForData("QZMedia", "not a property list"));
    // Inflating succeeds this time and the property list parser refuses the text. The caller gets
    // the same nullopt as for damaged data.
    EXPECT_EQ(readBack(scratch, "QZMedia"), std::nullopt);
}

TEST(KeyStoreDecoding, InflatingIsCappedAtSixteenMebibytes) {
    // The limit is inclusive: exactly kMaxInflatedPPDValue bytes are accepted, and one byte more,
    // tested next, is refused as a whole and not cut to the limit.
    const std::string atCap(qz::kMaxInflatedPPDValue, ' ');
    auto encodedAt = DynamicPPDReader::decodeBase64String(QVPPDUpdater::encodedText(atCap));
    auto inflated = DynamicPPDReader::decompressByteData(encodedAt);
    ASSERT_TRUE(inflated);
    EXPECT_EQ(inflated->size(), qz::kMaxInflatedPPDValue);

    const std::string overCap(qz::kMaxInflatedPPDValue + 1, ' ');
    auto encodedOver = DynamicPPDReader::decodeBase64String(QVPPDUpdater::encodedText(overCap));
    testing::internal::CaptureStderr();
    EXPECT_EQ(DynamicPPDReader::decompressByteData(encodedOver), std::nullopt);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ERROR: inflate: "), std::string::npos);

    // The same through a PPD: a small key that would inflate far beyond the cap.
    ScratchPPD scratch("keystore-base.ppd");
    // 67,108,864 equal characters compress to a small fraction of their size, so a modest set of
    // chunks stands for far more data than the cap allows.
    const std::string huge = QVPPDUpdater::encodedText(std::string(64u << 20, '<'));
    std::size_t index = 0;
    // Cuts the text by hand into chunks of 200 characters, the size the updater uses. The index
    // keeps counting so that it names the end chunk after the loop.
    for (std::size_t start = 0; start < huge.size(); start += 200, ++index) {
        scratch.setKeyword("QZBomb." + std::to_string(index), huge.substr(start, 200));
    }
    // Without this end chunk the chain would count as broken, and the test would pass without ever
    // inflating anything.
    scratch.setKeyword("QZBomb." + std::to_string(index), "");
    testing::internal::CaptureStderr();
    EXPECT_EQ(readData(scratch, "QZBomb"), std::nullopt);
    testing::internal::GetCapturedStderr();
}

TEST(KeyStoreKeys, OnlyQZPlusLettersAndDigitsAreStored) {
    // The cases cover the prefix, its letter case, foreign characters and the length. "QZ" needs
    // at least one more character, and with 31 more it is 33 characters long, one too many. The
    // key with a line break would add a status line of its own if it were printed. The last key is
    // built with an explicit length so that its NUL is kept.
    const std::string refused[] = {
        "",
        "QZ",
        "Media",
        "qzMedia",
        " QZMedia",
        "QZMedia ",
        "QZ Media",
        "QZMedia=1",
        "QZMe\"dia",
        "QZMedia.0",
        "QZMedia\nPPD: DefaultFinisher=Stapler",
        "QZ_Media",
        "QZM\xc3\xa9"
        "dia",
        "QZ" + std::string(31, 'a'),
        std::string("QZ\0a", 4),
    };
    for (const std::string& key : refused) {
        EXPECT_FALSE(qz::isStorablePPDKey(key)) << key;
        std::ostringstream out;
        EXPECT_FALSE(QVPPDUpdater(out).updatePPDWithNameAndData(key, "<plist/>")) << key;
        const std::string printed = out.str();
        EXPECT_EQ(printed.rfind("ERROR: ", 0), 0u) << key;
        // Even the error message must not repeat the key in a way that prints "PPD: ", or the key
        // with the line break would set an option through its own refusal.
        EXPECT_EQ(printed.find("PPD: "), std::string::npos) << key;
        // One line break means one error line, whatever the key contains.
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << key;

        auto sender = std::make_shared<platform::MemoryCommandSender>();
        auto printer = std::make_shared<platform::PMPrinter>("q", sender);
        qz::DynamicPPDWriter writer(nullptr);
        EXPECT_FALSE(writer.writePPDForPPDKey(key, PropertyList(Array{}), printer)) << key;
        EXPECT_TRUE(sender->sent().empty()) << key;
        EXPECT_EQ(qz::DynamicPPDWriter::QV_commandStringWithPPDKey(key, PropertyList(Array{})),
                  std::nullopt);
    }
    // The longest accepted key has 30 characters after "QZ", 32 in all, which is the upper limit
    // opposite the refused 33.
    for (const std::string& key : {std::string("QZMedia"), std::string("QZ1"),
                                   "QZ" + std::string(30, 'Z'), std::string("QZPSDValues")}) {
        EXPECT_TRUE(qz::isStorablePPDKey(key)) << key;
    }
}

// Command jobs store only the keywords the driver's own writers use; the keywords the PPD's
// static configuration and the auto-configuration own are refused like a bad key by the writer
// and by the updater's command-job road, while the auto-configuration still writes its own.
TEST(KeyStoreKeys, CommandJobsStoreOnlyTheWritersKeywords) {
    const std::vector<std::string> written(qz::userStoredPPDKeys().begin(),
                                           qz::userStoredPPDKeys().end());
    // Fixes the order as well as the content, so a writer that stores a new keyword needs an entry
    // here too.
    EXPECT_EQ(written,
              (std::vector<std::string>{"QZPSDValues", "QZCustomPaperSize", "QZWatermarkPresets",
                                        "QZColorPresets", "QZSpecialTonerPresets"}));
    const char* const owned[] = {
        // the PPD's static configuration
        "QZPsdDirectory", "QZPsdModelName", "QZPsdPpdConversionMap", "QZOIDInstallableOptions",
        // the auto-configuration
        "QZMedia", "QZColorProfile", "QZHalftone", "QZSpecialTonerName", "QZGenericFunctionType",
        // names no writer uses, and a writer's key in other letter case
        "QZUserPresets", "QZpsdvalues"};
    for (const char* key : owned) {
        SCOPED_TRACE(key);
        // QZMedia passes isStorablePPDKey in the test above and is refused here: the rule for
        // command jobs is narrower than the rule for the form of a key.
        EXPECT_FALSE(qz::isUserStorablePPDKey(key));
        std::ostringstream out;
        EXPECT_FALSE(QVPPDUpdater(out).updatePPDWithUserKeyAndData(key, "<plist/>"));
        EXPECT_EQ(out.str().rfind("ERROR: ", 0), 0u);
        EXPECT_EQ(out.str().find("PPD: "), std::string::npos);

        auto sender = std::make_shared<platform::MemoryCommandSender>();
        auto printer = std::make_shared<platform::PMPrinter>("q", sender);
        EXPECT_FALSE(
            qz::DynamicPPDWriter(nullptr).writePPDForPPDKey(key, PropertyList(Array{}), printer));
        // The writer refuses before sending, so no job is created that the updater would have to
        // turn down.
        EXPECT_TRUE(sender->sent().empty());
    }
    for (const std::string& key : written) {
        std::ostringstream out;
        EXPECT_TRUE(QVPPDUpdater(out).updatePPDWithUserKeyAndData(key, "<plist/>")) << key;
        EXPECT_NE(out.str().find("PPD: " + key + ".0="), std::string::npos) << out.str();
    }
    std::ostringstream autoConfiguration;
    // The same key that was refused above is stored through the general entry point. Code that
    // handles command jobs must therefore call the user-key method, or the restriction is lost.
    EXPECT_TRUE(QVPPDUpdater(autoConfiguration).updatePPDWithNameAndData("QZMedia", "<plist/>"));
}

TEST(KeyStoreUpdater, DataIsCutAtNulAndMustBeUtf8) {
    ScratchPPD scratch("keystore-base.ppd");
    // The explicit length of 12, made up of 4 characters, the NUL and 7 more, keeps the NUL in the
    // string; a plain literal would already end at "kept".
    scratch.applyStatusLines(statusLinesForData("QZCut", std::string("kept\0dropped", 12)));
    auto back = readData(scratch, "QZCut");
    ASSERT_TRUE(back);
    EXPECT_EQ(std::string(back->begin(), back->end()), "kept");

    // In order: a byte that never occurs in UTF-8, an overlong form, a surrogate, a three-byte
    // sequence that ends early, and a value above U+10FFFF.
    for (const char* bad :
         {"\xff", "\xc0\xaf", "\xed\xa0\x80", "abc\xe2\x82", "\xf4\x90\x80\x80"}) {
        std::ostringstream out;
        EXPECT_FALSE(QVPPDUpdater(out).updatePPDWithNameAndData("QZBad", bad));
        EXPECT_EQ(out.str().rfind("ERROR: ", 0), 0u);
        EXPECT_EQ(out.str().find("PPD: "), std::string::npos);
    }
    // Well-formed sequences of two, three and four bytes.
    EXPECT_TRUE(qz::isWellFormedUtf8("\xc3\xa9\xe2\x82\xac\xf0\x9f\x96\xa8"));

    // A key with nothing after the command line still stores (an empty text).
    const std::string empty = statusLinesForData("QZEmptyText", "");
    // An empty text still compresses to a few bytes, so there is one data chunk besides the end
    // chunk and the count.
    EXPECT_EQ(qztest::splitLines(empty).size(), 3u);
    scratch.applyStatusLines(empty);
    auto emptyBack = readData(scratch, "QZEmptyText");
    // The result is present and empty, so a stored empty text can be told from a key that was
    // never stored.
    ASSERT_TRUE(emptyBack);
    EXPECT_TRUE(emptyBack->empty());
}

TEST(KeyStoreUpdater, ValueFormSerialisesFirst) {
    const PropertyList value(Dict{{"a", PropertyList(1)}});
    std::ostringstream viaValue;
    ASSERT_TRUE(QVPPDUpdater(viaValue).updatePPDWithNameAndValue("QZValue", value));
    // Both forms must print identical lines, so a value may be handed over as a property list or
    // as its XML text.
    EXPECT_EQ(viaValue.str(), statusLinesForData("QZValue", *platform::propertyListToXML(value)));

    std::ostringstream bad;
    // A string with a NUL has no XML form, so the updater reports an error where the value would
    // be stored.
    EXPECT_FALSE(QVPPDUpdater(bad).updatePPDWithNameAndValue(
        "QZValue", PropertyList(std::string("nul\0", 4))));
    EXPECT_EQ(bad.str().rfind("ERROR: ", 0), 0u);
}

TEST(KeyStoreReader, TypesAreNotTestedAndTheMediaCatalogDropsEntriesWithoutId) {
    ScratchPPD scratch("keystore-base.ppd");
    const PropertyList dict(Dict{{"k", PropertyList("v")}});
    scratch.applyStatusLines(statusLinesForData("QZDict", *platform::propertyListToXML(dict)));
    // Of the six entries two remain, in their original order. The others have an empty id, no id,
    // a number as id, or are no dictionary.
    const PropertyList catalog(Array{
        mediaEntry("first", 80),
        PropertyList(Dict{{"media-id", PropertyList("")}}),
        PropertyList(Dict{{"media-weight-metric", PropertyList(80)}}),
        PropertyList(Dict{{"media-id", PropertyList(12)}}),
        PropertyList("not a dictionary"),
        mediaEntry("second", 90),
    });
    scratch.applyStatusLines(statusLinesForData("QZMedia", *platform::propertyListToXML(catalog)));
    OpenPPD opened(scratch.path());
    ASSERT_NE(opened.file, nullptr);
    auto reader = DynamicPPDReader::readerWithPPDObject(qz::PPD::ppdWithPPDStruct(opened.file));
    // Both accessors return whatever property list is stored, whatever their names say, so callers
    // have to check the type themselves.
    EXPECT_EQ(reader->arrayForPPDKey("QZDict"), dict);
    EXPECT_EQ(reader->dictionaryForPPDKey("QZDict"), dict);
    EXPECT_EQ(reader->validMediaCatalog(),
              (Array{mediaEntry("first", 80), mediaEntry("second", 90)}));

    // A media catalog that is not an array reads as empty.
    ScratchPPD other("keystore-base.ppd");
    other.applyStatusLines(statusLinesForData("QZMedia", *platform::propertyListToXML(dict)));
    OpenPPD otherOpened(other.path());
    // Here the type is checked: a dictionary under the catalog key gives an empty catalog, the
    // same as the absent key below.
    EXPECT_TRUE(DynamicPPDReader::readerWithPPD(otherOpened.file)->validMediaCatalog().empty());
    OpenPPD base(qztest::fixturePPDPath("keystore-base.ppd"));
    EXPECT_TRUE(DynamicPPDReader::readerWithPPD(base.file)->validMediaCatalog().empty());
}

TEST(KeyStoreWriter, SendingNeedsPrinterTitleAndASuccessfulSend) {
    OpenPPD base(qztest::fixturePPDPath("keystore-base.ppd"));
    ASSERT_NE(base.file, nullptr);
    EXPECT_EQ(qz::DynamicPPDWriter::writerWithPPDFile(nullptr), nullptr);
    EXPECT_EQ(qz::DynamicPPDWriter::writerWithPPDObject(nullptr), nullptr);
    auto writer = qz::DynamicPPDWriter::writerWithPPDFile(base.file);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->ppdObject());
    // The writer refers to the PPD it was given and does not open another one.
    EXPECT_EQ(writer->ppdObject()->ppdFile(), base.file);

    const PropertyList value(Dict{{"k", PropertyList("v")}});
    auto sender = std::make_shared<platform::MemoryCommandSender>();
    auto printer = std::make_shared<platform::PMPrinter>("queue1", sender);

    // Each refusal has one cause: no printer, an empty title, a value without an XML form, and a
    // printer without a sender.
    EXPECT_FALSE(writer->writePPDForPPDKey("QZPSDValues", value, nullptr));
    EXPECT_FALSE(writer->writePPDForPPDKey("QZPSDValues", value, "", printer));
    EXPECT_FALSE(
        writer->writePPDForPPDKey("QZPSDValues", PropertyList(std::string("\0", 1)), printer));
    EXPECT_FALSE(writer->writePPDForPPDKey(
        "QZPSDValues", value, std::make_shared<platform::PMPrinter>("queue1", nullptr)));
    EXPECT_TRUE(sender->sent().empty());

    // The form without a title uses "Update PPD", and the next call supplies its own. Both must
    // send the same command bytes.
    ASSERT_TRUE(writer->writePPDForPPDKey("QZPSDValues", value, printer));
    ASSERT_TRUE(writer->writePPDForPPDKey("QZPSDValues", value, "Updating PPD.", printer));
    ASSERT_EQ(sender->sent().size(), 2u);
    EXPECT_EQ(sender->sent()[0].queueName, "queue1");
    EXPECT_EQ(sender->sent()[0].jobTitle, "Update PPD");
    EXPECT_EQ(sender->sent()[1].jobTitle, "Updating PPD.");
    const std::string expected = std::string(qz::VendorCommandPrefix) +
                                 ".StoreUserPresets QZPSDValues\n" +
                                 *platform::propertyListToXML(value);
    EXPECT_EQ(sender->sent()[0].commandBytes, expected);
    EXPECT_EQ(qz::DynamicPPDWriter::QV_commandStringWithPPDKey("QZPSDValues", value), expected);
    // The command text is sent without the usual CUPS command file header line.
    EXPECT_EQ(expected.find("#CUPS-COMMAND"), std::string::npos);

    sender->setFailing(true);
    // The failure of the sender becomes the writer's result, and the count below shows that
    // nothing more was recorded as sent.
    EXPECT_FALSE(writer->writePPDForPPDKey("QZPSDValues", value, printer));
    EXPECT_EQ(sender->sent().size(), 2u);
}

} // namespace

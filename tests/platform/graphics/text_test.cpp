// Fonts and text measurement: the font files by path, faces and traits, metrics stable across
// runs and wider for bold, covered characters, single-line and wrapped sizes, line objects,
// malformed text, and images read from PNG files.
#include "platform/graphics/image.h"
#include "platform/graphics/text.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace platform;

TEST(Font, FacesComeFromTheirFilesByPath) {
    for (FontFace face : {FontFace::Regular, FontFace::Bold, FontFace::Oblique,
                          FontFace::BoldOblique}) {
        // Checked apart from the metrics, so that a missing font file is reported with its path.
        EXPECT_TRUE(std::filesystem::is_regular_file(fontFilePath(face))) << fontFilePath(face);
        EXPECT_GT(NSFont(face, 12).ascender(), 0);
    }
    // A size of zero stands for the system size, and the last check of this test expects the same
    // of a negative one.
    const NSFont system = NSFont::systemFontOfSize(0);
    EXPECT_EQ(system.pointSize(), NSFont::systemFontSize());
    EXPECT_EQ(NSFont::defaultFont().pointSize(), 12);
    EXPECT_EQ(system.fontWithTraits(true, true).fontName(), "DejaVuSans-BoldOblique");
    EXPECT_EQ(system.fontWithTraits(false, true).fontName(), "DejaVuSans-Oblique");
    EXPECT_TRUE(NSFont::boldSystemFontOfSize(9).isBold());
    // The two flags replace the traits instead of adding to them, so passing false for both turns
    // a bold font back to regular.
    EXPECT_FALSE(NSFont::boldSystemFontOfSize(9).fontWithTraits(false, false).isBold());
    EXPECT_EQ(NSFont(FontFace::Bold, -3).pointSize(), NSFont::systemFontSize());
}

TEST(Font, MetricsAreStableScaleWithSizeAndBoldIsWider) {
    const std::string sample = "Quorvane 1234 staple";
    const NSFont regular = NSFont::systemFontOfSize(13);
    const double first = regular.widthOfText(sample);
    EXPECT_GT(first, 0);
    for (int run = 0; run < 3; ++run) {
        // Exact equality is meant here: repeated measuring must not drift, for instance through
        // state left over from an earlier call.
        EXPECT_EQ(regular.widthOfText(sample), first);
    }
    // Twice the size gives twice the width only if advances are not rounded to whole pixels; the
    // small tolerance admits floating-point error alone.
    EXPECT_NEAR(NSFont::systemFontOfSize(26).widthOfText(sample), 2 * first, 1e-6);
    EXPECT_GT(regular.fontWithTraits(true, false).widthOfText(sample), first);
    EXPECT_GT(regular.fontWithTraits(true, true).widthOfText(sample), first);
    // The descender is negative, so subtracting it adds the depth below the baseline to the
    // height.
    EXPECT_NEAR(regular.defaultLineHeight(),
                regular.ascender() - regular.descender() + regular.leading(), 1e-9);
    EXPECT_LT(regular.descender(), 0);
    EXPECT_GT(regular.capHeight(), regular.xHeight());
    EXPECT_LT(regular.capHeight(), regular.ascender());
}

TEST(Font, CoveredCharacters) {
    const NSFont font = NSFont::systemFontOfSize(32);
    EXPECT_TRUE(font.coversCharacter(U'A'));
    EXPECT_TRUE(font.coversCharacter(U'\u00E9'));
    EXPECT_FALSE(font.coversCharacter(U'\uF041')); // the symbol-font letters are not in it
    EXPECT_FALSE(font.coversCharacter(0));
}

TEST(Text, SingleLineSizeUsesTheFontsAdvancesAndLineHeight) {
    TextAttributes attributes;
    attributes.font = NSFont::systemFontOfSize(13);
    const NSSize size = sizeWithAttributes("Punch", attributes);
    EXPECT_EQ(size.width, attributes.font->widthOfText("Punch"));
    EXPECT_EQ(size.height, defaultLineHeightForFont(*attributes.font));
    const NSSize two = sizeWithAttributes("Punch\nStaple", attributes);
    // The width of several lines is that of the widest one, here "Staple", while the heights add
    // up.
    EXPECT_EQ(two.width, attributes.font->widthOfText("Staple"));
    EXPECT_EQ(two.height, 2 * size.height);
    EXPECT_EQ(sizeWithAttributes("", attributes).width, 0);
    // Without a font the default font measures.
    EXPECT_EQ(sizeWithAttributes("Punch", {}).width, NSFont::defaultFont().widthOfText("Punch"));
}

TEST(Text, WrappedSizeInAContainerWithLineFragmentPadding) {
    TextAttributes attributes;
    attributes.font = NSFont::systemFontOfSize(12);
    const AttributedString text("alpha beta gamma", attributes);
    const NSFont& font = *attributes.font;
    const double lineHeight = font.defaultLineHeight();
    const double twoWords = font.widthOfText("alpha beta");

    // Wide enough for everything: one line, padding on both sides.
    const NSSize wide = usedSizeInContainer(text, NSMakeSize(1000, 3.4028234663852886e38), 0);
    // The container's size is only a limit: the used width is that of the text, not the 1000 on
    // offer.
    EXPECT_EQ(wide.width, font.widthOfText("alpha beta gamma"));
    EXPECT_EQ(wide.height, lineHeight);
    const NSSize padded = usedSizeInContainer(text, NSMakeSize(1000, 10), 5);
    // The padding of 5 counts once on each side, which gives the 10.
    EXPECT_EQ(padded.width, wide.width + 10);

    // Room for two words: "alpha beta" / "gamma".
    const NSSize wrapped = usedSizeInContainer(text, NSMakeSize(twoWords + 1, 100), 0);
    EXPECT_EQ(wrapped.height, 2 * lineHeight);
    // The space at which the line breaks is not measured, so the width is exactly that of "alpha
    // beta". In the next check a padding of 5 leaves 9 units less than that, which puts each word
    // on a line of its own.
    EXPECT_EQ(wrapped.width, twoWords);
    // The padding takes room from the line: the same container with padding wraps more.
    EXPECT_EQ(usedSizeInContainer(text, NSMakeSize(twoWords + 1, 100), 5).height, 3 * lineHeight);

    // A word wider than the container is broken between characters.
    const AttributedString word("abcdefghij", attributes);
    // Half a unit of slack lets "abcd" fit without leaving room for a fifth letter.
    const auto lines = layOutText(word, font.widthOfText("abcd") + 0.5);
    // A lower bound only, since later letters may be narrower and more of them may fit on a line.
    ASSERT_GE(lines.size(), 3u);
    // A line is given as a half-open range of offsets into the string, so end minus start is its
    // length.
    EXPECT_EQ(word.string().substr(lines[0].start, lines[0].end - lines[0].start), "abcd");
    // Clipping never wraps.
    AttributedString clipped("alpha beta gamma", attributes);
    TextAttributes clipping = attributes;
    clipping.paragraphStyle = ParagraphStyle{TextAlignment::Left, LineBreakMode::Clipping};
    // Sets the text again together with the clipping attributes, which replace those given at
    // construction.
    clipped.setString("alpha beta gamma", clipping);
    EXPECT_EQ(layOutText(clipped, 10).size(), 1u);
}

TEST(Text, LineObjectsMeasureLikeTheLayout) {
    TextAttributes big;
    big.font = NSFont::systemFontOfSize(30);
    // The first part has no font, so it is measured in the default font at 12 points beside the 30
    // of the second.
    AttributedString text("Tab ", {});
    text.append("Index", big);
    const TextLine line(text);
    EXPECT_NEAR(line.width(), NSFont::defaultFont().widthOfText("Tab ") + big.font->widthOfText("Index"),
                1e-9);
    // The tallest run decides the ascent of the whole line, here the 30 point one.
    EXPECT_EQ(line.ascent(), big.font->ascender());
    // The line reports its descent as a positive depth, whereas the font's descender is negative.
    EXPECT_EQ(line.descent(), -big.font->descender());
    const TextLine empty{AttributedString()};
    EXPECT_EQ(empty.width(), 0);
    // An empty line has no width but still has an ascent, so it keeps a height.
    EXPECT_GT(empty.ascent(), 0);
}

TEST(Text, MalformedUTF8IsMeasuredAsReplacementCharacters) {
    // The length of 2 is needed to keep the NUL, at which a plain literal would end. The lone lead
    // byte, the invalid byte and the NUL must each turn into one replacement character.
    const std::string bad = std::string("A\xC3") + "\xFF" + std::string("\0B", 2);
    // The literal is split before the B because B is a hex digit and would be read as part of the
    // escape.
    EXPECT_EQ(validUTF8(bad), "A\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "B");
    EXPECT_EQ(validUTF8("caf\xC3\xA9"), "caf\xC3\xA9");
    // Each of the two bytes is replaced on its own, not the pair as one.
    EXPECT_EQ(validUTF8("\xC0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD"); // overlong NUL
    const NSFont font = NSFont::systemFontOfSize(12);
    EXPECT_GT(font.widthOfText(bad), font.widthOfText("AB"));
    // The font stays usable afterwards.
    EXPECT_EQ(font.widthOfText("AB"), font.widthOfText("AB"));
}

TEST(Image, OnlyReadablePNGFilesOfBoundedSizeMakeImages) {
    const std::string folder = std::string(QZ_FIXTURES_DIR) + "/bundle/sample";
    EXPECT_EQ(NSImage::imageWithContentsOfFile(folder + "/top.png"), nullptr); // text, not PNG
    EXPECT_EQ(NSImage::imageWithContentsOfFile(folder + "/missing.png"), nullptr);
    // A resource name that steps out of the folder yields no image.
    EXPECT_EQ(NSImage::imageForResource(Bundle(folder), "../top"), nullptr);

    // A header that claims a huge picture is refused before anything is decoded.
    const std::string huge = (std::filesystem::temp_directory_path() /
                              ("qz-huge-" + std::to_string(getpid()) + ".png"))
                                 .string();
    {
        // The inner block closes the stream, so the bytes are on disk before the file is read
        // back.
        std::ofstream out(huge, std::ios::binary);
        const unsigned char header[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13,
                                        'I', 'H', 'D', 'R', 0, 1, 0, 0, 0, 1, 0, 0, 8, 6, 0, 0, 0};
        out.write(reinterpret_cast<const char*>(header), sizeof header);
    }
    EXPECT_EQ(NSImage::imageWithContentsOfFile(huge), nullptr);
    std::filesystem::remove(huge);

    // Two by two needs four pixels and only one is given.
    EXPECT_EQ(NSImage::imageWithPixels(2, 2, {PixelRGBA{}}), nullptr); // pixel count
    // Here the pixel count does match the size, so it is the zero size itself that is refused.
    EXPECT_EQ(NSImage::imageWithPixels(0, 0, {}), nullptr);
}

} // namespace

// Fonts of the toolkit: the system font in its standard sizes, the default font for text drawn
// without one, bold and italic variants and the characters a font covers. Every font is one of
// the four DejaVu Sans faces, loaded from its file by path (never through a font search), and
// its metrics are the ones layout and drawing both use.
#pragma once

#include <string>

namespace platform {

// The four faces the toolkit draws with.
enum class FontFace { Regular, Bold, Oblique, BoldOblique };

// The font file of a face (Debian's fonts-dejavu-core and fonts-dejavu-extra).
std::string fontFilePath(FontFace face);

class NSFont {
public:
    // The default font: the regular face at 12 points (text drawn without a font).
    NSFont() = default;
    NSFont(FontFace face, double pointSize);

    // The system font at a size; sizes of 0 or less give the standard size.
    static NSFont systemFontOfSize(double size);
    static NSFont boldSystemFontOfSize(double size);
    // The standard sizes of the system font.
    static double systemFontSize() { return 13.0; }
    static double smallSystemFontSize() { return 11.0; }
    static double labelFontSize() { return 10.0; }
    // The font of text drawn without one.
    static NSFont defaultFont() { return NSFont(); }

    // The same font with the bold or italic trait added or removed.
    NSFont fontWithTraits(bool bold, bool italic) const;
    NSFont fontWithSize(double size) const { return NSFont(face_, size); }
    bool isBold() const { return face_ == FontFace::Bold || face_ == FontFace::BoldOblique; }
    bool isItalic() const { return face_ == FontFace::Oblique || face_ == FontFace::BoldOblique; }

    FontFace face() const { return face_; }
    double pointSize() const { return size_; }
    // The PostScript name ("DejaVuSans-Bold") and the family name ("DejaVu Sans").
    std::string fontName() const;
    std::string familyName() const { return "DejaVu Sans"; }

    // Metrics in points at the font's size; 0 when the font file cannot be read.
    double ascender() const;
    // Below the baseline: negative.
    double descender() const;
    double leading() const;
    double capHeight() const;
    double xHeight() const;
    // The default line height of text laid out in this font (ascender - descender + leading).
    double defaultLineHeight() const;
    // The advance width of a text set in this font (no wrapping, line breaks ignored).
    double widthOfText(const std::string& text) const;

    // Whether the font has a glyph for the character.
    bool coversCharacter(char32_t character) const;

    // Same face and size.
    bool isEqual(const NSFont& other) const { return face_ == other.face_ && size_ == other.size_; }
    // "DejaVuSans-Bold 13pt" for messages and display lists.
    std::string description() const;

private:
    FontFace face_ = FontFace::Regular;
    double size_ = 12.0;
};

// The text with every byte sequence that is not valid UTF-8 replaced by U+FFFD.
std::string validUTF8(const std::string& text);

} // namespace platform

// Text of the toolkit: attribute sets (font, colour, paragraph style, vertical forms),
// attributed strings made of runs, the laid-out lines that measurement and drawing share, line
// objects with their typographic metrics, and the measurements the views use (single-line size,
// wrapped size in a container, default line height).
#pragma once

#include "platform/foundation/geometry.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class TextAlignment { Left, Right, Center, Justified, Natural };
enum class LineBreakMode { WordWrapping, CharWrapping, Clipping };

struct ParagraphStyle {
    TextAlignment alignment = TextAlignment::Natural;
    LineBreakMode lineBreakMode = LineBreakMode::WordWrapping;
};

// The attributes of a run of text; an attribute not set takes the default (the default font,
// black, natural alignment with word wrapping, horizontal forms).
struct TextAttributes {
    std::optional<NSFont> font;
    std::optional<NSColor> foregroundColor;
    std::optional<ParagraphStyle> paragraphStyle;
    std::optional<bool> verticalForms;

    NSFont fontOrDefault() const { return font.value_or(NSFont::defaultFont()); }
    NSColor colorOrDefault() const { return foregroundColor.value_or(NSColor::blackColor()); }
    ParagraphStyle paragraphOrDefault() const { return paragraphStyle.value_or(ParagraphStyle{}); }
};

// A text whose runs carry attributes. Offsets are UTF-8 byte offsets.
class AttributedString {
public:
    struct Run {
        std::size_t start = 0;
        std::size_t length = 0;
        TextAttributes attributes;
    };

    AttributedString() = default;
    AttributedString(std::string text, TextAttributes attributes = {});

    // Replaces the whole contents by one run.
    void setString(std::string text, TextAttributes attributes = {});
    // Appends a run.
    void append(const std::string& text, const TextAttributes& attributes = {});

    const std::string& string() const { return text_; }
    std::size_t length() const { return text_.size(); }
    const std::vector<Run>& runs() const { return runs_; }
    // The attributes at a byte offset (those of the last run past the end; defaults when empty).
    TextAttributes attributesAt(std::size_t offset) const;

private:
    std::string text_;
    std::vector<Run> runs_;
};

// One laid-out line: a byte span of the text, its width and vertical metrics.
struct LaidOutLine {
    std::size_t start = 0;
    std::size_t end = 0; // trailing blanks and the line break excluded
    double width = 0;
    double ascent = 0;
    double descent = 0; // positive, below the baseline
    double height = 0;  // default line height of the largest font on the line
};

// Lays the text out in lines no wider than maxWidth (infinite: only line breaks end lines),
// breaking at blanks, or inside a word that alone is too wide; the first paragraph style
// decides the break mode (clipping never wraps). An empty text gives no line.
std::vector<LaidOutLine> layOutText(const AttributedString& text, double maxWidth);
// The width of a byte span of the text, run by run.
double widthOfSpan(const AttributedString& text, std::size_t start, std::size_t end);

// Size of a text drawn without wrapping: widest line, lines x their height.
NSSize sizeWithAttributes(const std::string& text, const TextAttributes& attributes);
NSSize sizeOfAttributedString(const AttributedString& text);
// The used size of a text laid out in a container of that size (the height limits nothing),
// with `lineFragmentPadding` on both sides of every line (the layout default is 5).
NSSize usedSizeInContainer(const AttributedString& text, NSSize container,
                           double lineFragmentPadding = 5.0);
// The layout's default line height of a font.
double defaultLineHeightForFont(const NSFont& font);

// A line object of a text (line breaks are not interpreted): its typographic width, ascent,
// descent and leading, drawn at a context's text position.
class TextLine {
public:
    explicit TextLine(AttributedString text);

    const AttributedString& text() const { return text_; }
    double width() const { return width_; }
    double ascent() const { return ascent_; }
    double descent() const { return descent_; }
    double leading() const { return leading_; }

private:
    AttributedString text_;
    double width_ = 0;
    double ascent_ = 0;
    double descent_ = 0;
    double leading_ = 0;
};

} // namespace platform

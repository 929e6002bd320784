// Text layout: runs, greedy line breaking at blanks with the fonts' advances, and the sizes and
// line metrics built on it.
#include "platform/graphics/text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

namespace {

// Works in byte offsets into UTF-8 text. layOutText() splits the string at line feeds,
// breakParagraph() cuts each paragraph to the width, and lineMetrics() gives each line its ascent,
// descent and height from the runs it touches. The size functions and the drawing context take
// their lines from the same layout. setString() and append() keep the runs end to end in text
// order, which the span arithmetic relies on. TextLine skips the layout and measures its text as
// one line.
bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The offset after the character that starts at `offset`.
std::size_t nextCharacter(const std::string& text, std::size_t offset) {
    // Moves on by at least one byte, which the loops in breakParagraph() need to end. A two-byte
    // character at offset 4 gives 6.
    std::size_t next = offset + 1;
    while (next < text.size() && isContinuationByte(text[next])) {
        ++next;
    }
    return next;
}

void lineMetrics(const AttributedString& text, LaidOutLine& line) {
    line.ascent = line.descent = line.height = 0;
    bool any = false;
    for (const auto& run : text.runs()) {
        const std::size_t runEnd = run.start + run.length;
        // Both spans are half-open, so a run that ends exactly where the line starts does not
        // count.
        const bool touches = run.start < line.end && runEnd > line.start;
        // An empty line takes the font of the run it sits in.
        const bool holds = line.start == line.end && run.start <= line.start && line.start <= runEnd;
        if (!touches && !holds) {
            continue;
        }
        const NSFont font = run.attributes.fontOrDefault();
        line.ascent = std::max(line.ascent, font.ascender());
        line.descent = std::max(line.descent, -font.descender());
        line.height = std::max(line.height, font.defaultLineHeight());
        any = true;
    }
    // With no run to go by, the line still gets a height, from the attributes attributesAt() falls
    // back to.
    if (!any) {
        const NSFont font = text.attributesAt(line.start).fontOrDefault();
        line.ascent = font.ascender();
        line.descent = -font.descender();
        line.height = font.defaultLineHeight();
    }
}

// Breaks one paragraph (no line feed inside) into lines.
void breakParagraph(const AttributedString& text, std::size_t start, std::size_t end,
                    double maxWidth, LineBreakMode mode, std::vector<LaidOutLine>& lines) {
    const std::string& s = text.string();
    auto push = [&](std::size_t from, std::size_t to) {
        // Blanks at the end are left out of the span, so they affect neither width nor alignment.
        // A line of blanks alone becomes empty but keeps its height.
        std::size_t trimmed = to;
        while (trimmed > from && s[trimmed - 1] == ' ') {
            --trimmed;
        }
        LaidOutLine line{from, trimmed, widthOfSpan(text, from, trimmed), 0, 0, 0};
        lineMetrics(text, line);
        lines.push_back(line);
    };
    // An empty paragraph has width 0 and normally leaves here with one empty line; the loop below
    // would produce none for it.
    if (mode == LineBreakMode::Clipping || !std::isfinite(maxWidth) ||
        widthOfSpan(text, start, end) <= maxWidth) {
        push(start, end);
        return;
    }
    std::size_t lineStart = start;
    while (lineStart < end) {
        // The longest prefix that fits, ending at a blank when one is available.
        std::size_t fit = lineStart;
        std::size_t lastBreak = std::string::npos;
        for (std::size_t i = lineStart; i < end; i = nextCharacter(s, i)) {
            const std::size_t after = nextCharacter(s, i);
            // A blank never ends the search, even past the edge, because push() trims it. The
            // width is measured from the line's start each time.
            if (s[i] != ' ' && widthOfSpan(text, lineStart, after) > maxWidth) {
                break;
            }
            fit = after;
            if (s[i] == ' ') {
                lastBreak = after;
            }
        }
        std::size_t lineEnd;
        if (fit >= end) {
            lineEnd = end;
        } else if (mode == LineBreakMode::WordWrapping && lastBreak != std::string::npos) {
            // With characters 10 wide and a width of 50, "abc def" fits up to offset 5. Word
            // wrapping goes back to offset 4 and gives "abc"; a mode that breaks by character
            // gives "abc d".
            lineEnd = lastBreak;
        } else {
            // A word wider than the line: broken between characters (at least one per line).
            lineEnd = fit > lineStart ? fit : nextCharacter(s, lineStart);
        }
        push(lineStart, lineEnd);
        // The end chosen above lies past the start in each case, so the loop advances even at
        // width 0.
        lineStart = lineEnd;
        // Matters after a single character forced onto a line: a blank that follows it does not
        // open the next line, and blanks at the very end add no empty line.
        while (lineStart < end && s[lineStart] == ' ') {
            ++lineStart;
        }
    }
}

} // namespace

AttributedString::AttributedString(std::string text, TextAttributes attributes) {
    setString(std::move(text), std::move(attributes));
}

void AttributedString::setString(std::string text, TextAttributes attributes) {
    text_ = std::move(text);
    runs_.clear();
    // Even an empty text gets a run, of length 0, so that its attributes are kept for
    // attributesAt().
    runs_.push_back(Run{0, text_.size(), std::move(attributes)});
}

void AttributedString::append(const std::string& text, const TextAttributes& attributes) {
    // Drops the zero-length run of an empty string; otherwise its font would still count in
    // TextLine's metrics although it covers no text.
    if (runs_.size() == 1 && runs_.front().length == 0 && text_.empty()) {
        runs_.clear();
    }
    // The run is added before the text grows, as its start is the old length.
    runs_.push_back(Run{text_.size(), text.size(), attributes});
    text_ += text;
}

TextAttributes AttributedString::attributesAt(std::size_t offset) const {
    for (const Run& run : runs_) {
        if (offset >= run.start && offset < run.start + run.length) {
            return run.attributes;
        }
    }
    // Offsets at or past the end take the last run's attributes; a zero-length run can only be
    // found this way.
    return runs_.empty() ? TextAttributes{} : runs_.back().attributes;
}

double widthOfSpan(const AttributedString& text, std::size_t start, std::size_t end) {
    double width = 0;
    for (const auto& run : text.runs()) {
        // Each piece is measured in its own run's font: with runs 0 to 5 and 5 to 9, the span 3 to
        // 7 is the sum of 3 to 5 and 5 to 7.
        const std::size_t from = std::max(start, run.start);
        const std::size_t to = std::min(end, run.start + run.length);
        if (from < to) {
            width += run.attributes.fontOrDefault().widthOfText(text.string().substr(from, to - from));
        }
    }
    return width;
}

std::vector<LaidOutLine> layOutText(const AttributedString& text, double maxWidth) {
    std::vector<LaidOutLine> lines;
    const std::string& s = text.string();
    // Empty text has no lines and so no height, whereas a lone line feed gives one empty line.
    if (s.empty()) {
        return lines;
    }
    // The break mode at offset 0 holds for all paragraphs.
    const LineBreakMode mode = text.attributesAt(0).paragraphOrDefault().lineBreakMode;
    std::size_t start = 0;
    while (start <= s.size()) {
        // The line feed itself belongs to no line: "a\n\nb" gives "a", an empty line and "b".
        std::size_t end = s.find('\n', start);
        const bool last = end == std::string::npos;
        if (last) {
            end = s.size();
        }
        breakParagraph(text, start, end, maxWidth, mode, lines);
        if (last) {
            break;
        }
        start = end + 1;
        if (start == s.size()) {
            break; // a final line feed opens no further line
        }
    }
    return lines;
}

NSSize sizeOfAttributedString(const AttributedString& text) {
    NSSize size{};
    for (const LaidOutLine& line : layOutText(text, std::numeric_limits<double>::infinity())) {
        size.width = std::max(size.width, line.width);
        size.height += line.height;
    }
    return size;
}

NSSize sizeWithAttributes(const std::string& text, const TextAttributes& attributes) {
    return sizeOfAttributedString(AttributedString(text, attributes));
}

NSSize usedSizeInContainer(const AttributedString& text, NSSize container,
                           double lineFragmentPadding) {
    // Padding comes off both sides before wrapping and is added back to each line: a container 100
    // wide with padding 5 wraps at 90, and a line of 60 counts as 70. Negative padding counts as
    // 0. The container's height is not consulted, so the result can be taller.
    const double padding = std::max(0.0, lineFragmentPadding);
    const double available = std::max(0.0, container.width - 2 * padding);
    NSSize size{};
    for (const LaidOutLine& line : layOutText(text, available)) {
        size.width = std::max(size.width, line.width + 2 * padding);
        size.height += line.height;
    }
    return size;
}

double defaultLineHeightForFont(const NSFont& font) {
    return font.defaultLineHeight();
}

TextLine::TextLine(AttributedString text) : text_(std::move(text)) {
    // Reads text_, since the parameter has been moved from. Line feeds do not split the text here.
    width_ = widthOfSpan(text_, 0, text_.length());
    for (const auto& run : text_.runs()) {
        const NSFont font = run.attributes.fontOrDefault();
        ascent_ = std::max(ascent_, font.ascender());
        descent_ = std::max(descent_, -font.descender());
        leading_ = std::max(leading_, font.leading());
    }
    if (text_.runs().empty()) {
        const NSFont font = NSFont::defaultFont();
        ascent_ = font.ascender();
        descent_ = -font.descender();
        leading_ = font.leading();
    }
}

} // namespace platform

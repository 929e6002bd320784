// Fonts: the face table, FreeType loading of the font files (once per process, kept for the
// process's lifetime), metrics from the faces' own tables and advances through cairo.
#include "platform/graphics/font.h"

#include "platform/foundation/loghook.h"
#include "platform/graphics/fontfaces.h"

#include <array>
#include <cairo-ft.h>
#include <charconv>
#include <ft2build.h>
#include <mutex>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

namespace platform {

namespace {

// Loads each font file at most once and answers metrics from the loaded faces. faceMetric,
// cairoFontFace and coversCharacter lock the table, then call loadedFace, which takes no lock
// itself. The mutex is not recursive, so code holding it must not call them. A failed load is
// remembered and yields zero metrics or a null face. Text widths go through a cairo scaled font
// instead, with the same options as drawing.
constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";

struct FaceInfo {
    const char* file;
    const char* postScriptName;
};

// Indexed by the FontFace value, so the rows must keep the enum's order. The arrays in FaceTable
// have the same length and must grow with this one.
constexpr std::array<FaceInfo, 4> kFaces = {{
    {"DejaVuSans.ttf", "DejaVuSans"},
    {"DejaVuSans-Bold.ttf", "DejaVuSans-Bold"},
    {"DejaVuSans-Oblique.ttf", "DejaVuSans-Oblique"},
    {"DejaVuSans-BoldOblique.ttf", "DejaVuSans-BoldOblique"},
}};

// A null ft marks a face that is not loaded. Once loading succeeds, the cairo face owns ft, so ft
// must not be released separately.
struct LoadedFace {
    FT_Face ft = nullptr;
    cairo_font_face_t* cairo = nullptr;
    // Metrics in font units.
    double unitsPerEm = 0;
    double ascender = 0;
    double descender = 0;
    double lineGap = 0;
    double capHeight = 0;
    double xHeight = 0;
};

// The faces are loaded at first use and kept for the process's lifetime (they stay reachable,
// and cairo's own caches refer to them until exit).
struct FaceTable {
    // Guards every field below and also the use of the FreeType faces, whose glyph slot is
    // overwritten by each glyph load.
    std::mutex mutex;
    FT_Library library = nullptr;
    bool libraryTried = false;
    std::array<LoadedFace, 4> faces{};
    // Set on the first attempt, successful or not, so a missing file is opened and logged once.
    std::array<bool, 4> tried{};
};

// Initialisation of the static is thread-safe. The table is never deleted, so no destructor can
// pull it away from code still running at exit.
FaceTable& faceTable() {
    static FaceTable* const table = new FaceTable;
    return *table;
}

// cairo identifies user data by the key's address; its contents do not matter.
const cairo_user_data_key_t kFaceKey{};

// The height of a character's outline above the baseline, in font units; 0 when it is missing.
double glyphTop(FT_Face face, char32_t character) {
    const FT_UInt glyph = FT_Get_Char_Index(face, character);
    // Index 0 means the font has no glyph for the character. Loading unscaled needs no size set on
    // the face and gives font units, like the other metrics.
    if (glyph == 0 || FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) != 0) {
        return 0.0;
    }
    return static_cast<double>(face->glyph->metrics.horiBearingY);
}

// Returns a pointer into the permanent table, or null when FreeType or the file failed. Later
// calls skip the loading block, and the final test on ft reports a remembered failure.
LoadedFace* loadedFace(FontFace face) {
    FaceTable& table = faceTable();
    const auto index = static_cast<std::size_t>(face);
    // Callers hold the table's mutex.
    if (!table.libraryTried) {
        table.libraryTried = true;
        if (FT_Init_FreeType(&table.library) != 0) {
            table.library = nullptr;
            logMessage(LogLevel::Full, "graphics: FreeType could not be initialised");
        }
    }
    if (table.library == nullptr) {
        return nullptr;
    }
    LoadedFace& loaded = table.faces[index];
    if (!table.tried[index]) {
        table.tried[index] = true;
        const std::string path = fontFilePath(face);
        if (FT_New_Face(table.library, path.c_str(), 0, &loaded.ft) != 0) {
            loaded.ft = nullptr;
            logMessage(LogLevel::Full, "graphics: cannot read the font file %s", path.c_str());
            return nullptr;
        }
        loaded.cairo = cairo_ft_font_face_create_for_ft_face(loaded.ft, 0);
        // The FreeType face goes with the cairo face, as cairo documents it.
        cairo_font_face_set_user_data(loaded.cairo, &kFaceKey, loaded.ft,
                                      [](void* ft) { FT_Done_Face(static_cast<FT_Face>(ft)); });
        loaded.unitsPerEm = loaded.ft->units_per_EM;
        loaded.ascender = loaded.ft->ascender;
        loaded.descender = loaded.ft->descender;
        // FreeType's height is the distance between baselines, so the gap is what remains beyond
        // ascent and descent. With ascender 1900, descender -500 and height 2500 it is 100.
        loaded.lineGap = loaded.ft->height - (loaded.ft->ascender - loaded.ft->descender);
        auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(loaded.ft, FT_SFNT_OS2));
        // The two height fields exist only from version 2 of this table; otherwise they stay 0 and
        // the glyph outlines below are measured.
        if (os2 != nullptr && os2->version >= 2) {
            loaded.capHeight = os2->sCapHeight;
            loaded.xHeight = os2->sxHeight;
        }
        // Older tables lack the two heights: the tops of "H" and "x" give them.
        if (loaded.capHeight <= 0) {
            loaded.capHeight = glyphTop(loaded.ft, U'H');
        }
        if (loaded.xHeight <= 0) {
            loaded.xHeight = glyphTop(loaded.ft, U'x');
        }
    }
    return loaded.ft != nullptr ? &loaded : nullptr;
}

// Scales a value from font units to points while the lock is held: 1024 units at size 12 with 2048
// units per em give 6 points. The reader must not ask the font for another metric, which would
// lock again.
template <typename Read>
double faceMetric(FontFace face, double size, Read read) {
    FaceTable& table = faceTable();
    std::lock_guard lock(table.mutex);
    const LoadedFace* loaded = loadedFace(face);
    if (loaded == nullptr || loaded->unitsPerEm <= 0) {
        return 0.0;
    }
    return read(*loaded) * size / loaded->unitsPerEm;
}

FontFace faceWith(bool bold, bool italic) {
    if (bold) {
        return italic ? FontFace::BoldOblique : FontFace::Bold;
    }
    return italic ? FontFace::Oblique : FontFace::Regular;
}

} // namespace

namespace detail {

// The pointer stays valid after the lock is released because faces are never dropped. No reference
// is added, so callers must not destroy it.
cairo_font_face_t* cairoFontFace(FontFace face) {
    FaceTable& table = faceTable();
    std::lock_guard lock(table.mutex);
    LoadedFace* loaded = loadedFace(face);
    return loaded != nullptr ? loaded->cairo : nullptr;
}

// Built once and shared, so callers must neither change nor destroy it. With hinting off, advances
// are not rounded to whole pixels and grow in proportion to the size.
const cairo_font_options_t* textFontOptions() {
    static cairo_font_options_t* const options = [] {
        cairo_font_options_t* made = cairo_font_options_create();
        cairo_font_options_set_hint_style(made, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(made, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(made, CAIRO_ANTIALIAS_GRAY);
        return made;
    }();
    return options;
}

// The caller owns the result and must destroy it. The identity device matrix makes its
// measurements come out in points.
cairo_scaled_font_t* createScaledFont(const NSFont& font) {
    cairo_font_face_t* face = cairoFontFace(font.face());
    if (face == nullptr) {
        return nullptr;
    }
    cairo_matrix_t fontMatrix;
    cairo_matrix_init_scale(&fontMatrix, font.pointSize(), font.pointSize());
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    cairo_scaled_font_t* scaled =
        cairo_scaled_font_create(face, &fontMatrix, &identity, textFontOptions());
    // cairo reports failure through an error object, not null, so it is checked and turned into
    // null here.
    if (cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) {
        cairo_scaled_font_destroy(scaled);
        return nullptr;
    }
    return scaled;
}

} // namespace detail

std::string fontFilePath(FontFace face) {
    return std::string(kFontFolder) + kFaces[static_cast<std::size_t>(face)].file;
}

NSFont::NSFont(FontFace face, double pointSize) : face_(face), size_(pointSize) {
    // The negated test also catches NaN. Size 10000 is kept; 10001 falls back to 13.
    if (!(size_ > 0) || size_ > 10000) {
        size_ = systemFontSize();
    }
}

NSFont NSFont::systemFontOfSize(double size) {
    return NSFont(FontFace::Regular, size > 0 ? size : systemFontSize());
}

NSFont NSFont::boldSystemFontOfSize(double size) {
    return NSFont(FontFace::Bold, size > 0 ? size : systemFontSize());
}

// Sets both traits rather than adding to the present ones: asking a bold font for italic without
// bold gives the plain oblique face.
NSFont NSFont::fontWithTraits(bool bold, bool italic) const {
    return NSFont(faceWith(bold, italic), size_);
}

std::string NSFont::fontName() const {
    return kFaces[static_cast<std::size_t>(face_)].postScriptName;
}

double NSFont::ascender() const {
    return faceMetric(face_, size_, [](const LoadedFace& f) { return f.ascender; });
}

double NSFont::descender() const {
    return faceMetric(face_, size_, [](const LoadedFace& f) { return f.descender; });
}

double NSFont::leading() const {
    return faceMetric(face_, size_, [](const LoadedFace& f) { return f.lineGap; });
}

double NSFont::capHeight() const {
    return faceMetric(face_, size_, [](const LoadedFace& f) { return f.capHeight; });
}

double NSFont::xHeight() const {
    return faceMetric(face_, size_, [](const LoadedFace& f) { return f.xHeight; });
}

double NSFont::defaultLineHeight() const {
    return faceMetric(face_, size_, [](const LoadedFace& f) {
        // The descender is negative, so subtracting it adds its depth: 1900 + 500 + 100 gives 2500
        // units.
        return f.ascender - f.descender + f.lineGap;
    });
}

double NSFont::widthOfText(const std::string& text) const {
    if (text.empty()) {
        return 0.0;
    }
    cairo_scaled_font_t* scaled = detail::createScaledFont(*this);
    if (scaled == nullptr) {
        return 0.0;
    }
    // Malformed bytes would make cairo fail, and a NUL would cut the C string short. Both are
    // replaced, so the text after them still counts.
    const std::string valid = validUTF8(text);
    cairo_text_extents_t extents{};
    cairo_scaled_font_text_extents(scaled, valid.c_str(), &extents);
    cairo_scaled_font_destroy(scaled);
    // The advance, unlike the ink width, includes trailing spaces and side bearings.
    return extents.x_advance;
}

bool NSFont::coversCharacter(char32_t character) const {
    FaceTable& table = faceTable();
    std::lock_guard lock(table.mutex);
    const LoadedFace* loaded = loadedFace(face_);
    return loaded != nullptr && character != 0 && FT_Get_Char_Index(loaded->ft, character) != 0;
}

std::string NSFont::description() const {
    char size[32];
    auto result = std::to_chars(size, size + sizeof size, size_);
    return fontName() + " " + std::string(size, result.ptr) + "pt";
}

// Decodes one sequence at a time and copies it unchanged when valid. After a failure it moves on
// by one byte, so a good character behind a broken one survives: E2 82 41 becomes two replacement
// characters and "A".
std::string validUTF8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char lead = bytes[i];
        std::size_t length = 0;
        char32_t cp = 0;
        if (lead < 0x80) {
            length = 1;
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            cp = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            cp = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            cp = lead & 0x07;
        }
        // A length of 0 means the byte cannot start a sequence. The bounds test rejects a sequence
        // cut off by the end before its missing bytes are read.
        bool ok = length > 0 && i + length <= n;
        for (std::size_t k = 1; ok && k < length; ++k) {
            ok = (bytes[i + k] & 0xC0) == 0x80;
            // Each continuation byte adds six bits: C3 A9 starts with 3 and becomes (3 << 6) |
            // 0x29, which is 0xE9.
            cp = (cp << 6) | (bytes[i + k] & 0x3F);
        }
        // No overlong forms, surrogates or code points beyond U+10FFFF; NUL ends cairo's text.
        constexpr char32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        // The minimum is indexed by sequence length: C1 81 decodes to 0x41, below the 0x80
        // required of two bytes, and is refused as overlong.
        ok = ok && cp >= minimum[length] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF) &&
             cp != 0;
        if (ok) {
            out.append(text, i, length);
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

} // namespace platform

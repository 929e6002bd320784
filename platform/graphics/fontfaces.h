// Private to the graphics library: the loaded faces (FreeType faces wrapped as cairo font
// faces) and the font options under which layout and drawing measure the same.
#pragma once

#include "platform/graphics/font.h"

#include <cairo.h>

namespace platform::detail {

// The cairo face of a font face, or nullptr when its file cannot be read (logged once).
cairo_font_face_t* cairoFontFace(FontFace face);
// Options for measuring and drawing: no hinting, unhinted metrics, grey antialiasing.
const cairo_font_options_t* textFontOptions();
// A new scaled font of a font for an identity device transform (the caller destroys it), or
// nullptr when the face is missing.
cairo_scaled_font_t* createScaledFont(const NSFont& font);

} // namespace platform::detail

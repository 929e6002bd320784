// Aids for developing the dialog's nibs that work on views: the grey label naming a control's
// item beside it, the measure of a text as the text preview lays it out, the tool tip of a
// bound view, and the clipping checks that report views whose text does not fit.
#pragma once

#include "platform/appkit/appkit.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/tabview.h"

#include <string>

namespace qz {

class PSDKeyLabeler {
public:
    PSDKeyLabeler() = delete;

    // Adds to the view's superview a bordered, light grey, unselectable label with the view's
    // item name at the view's origin moved by the margins; nothing for a view without item.
    static void showPSDKeyLabelForView(platform::NSView& view, double marginX, double marginY);
    // The used size of the text laid out with the font in a container 1000 points wide and
    // of the largest single-precision height, with no line-fragment padding.
    static platform::NSSize QV_sizeForStringDrawing(const std::string& text,
                                                    const platform::NSFont& font);
};

// The debug tool tip of a bound view: its frame and its item's description.
std::string QV_debugToolTipForView(const platform::NSView& view);

// Clipping checks: each logs "見切れ: <text> (hint:<hint>)" through the system log when the
// view's text does not fit, and marks the view where the toolkit can (a text field gets a red
// background). Answers whether the text was found clipped.
bool QV_markClippingWithHint(platform::NSTextField& field, const std::string& hint);
bool QV_markClippingWithHint(platform::NSButton& button, const std::string& hint);
bool QV_markClippingWithHint(platform::NSButtonCell& cell, const std::string& hint);
bool QV_markClippingWithHint(platform::NSCell& cell, const std::string& hint);
bool QV_markClippingWithHint(platform::NSBox& box, const std::string& hint);
bool QV_markClippingWithHint(platform::NSWindow& window, const std::string& hint);
bool QV_markClippingWithHint(platform::NSTabViewItem& item, const std::string& hint);
bool QV_markClippingWithHint(platform::NSMenu& menu, const std::string& hint);
bool QV_markClippingWithHint(platform::NSMenuItem& item, const std::string& hint);

} // namespace qz

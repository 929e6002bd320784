// Key labels, text measures, view tool tips and clipping checks for nib development.
#include "dialog/controls/psdkeylabeler.h"

#include "dialog/controls/debugaids.h"
#include "dialog/controls/qvviewif.h"
#include "platform/foundation/systemlog.h"
#include "platform/graphics/text.h"

#include <limits>

namespace qz {

namespace {

// Helps to develop dialogs by naming, measuring and checking views. One part places a label with
// the item name next to a bound view, sized by the same text measure that is offered to callers;
// another builds a debug tool tip from a view's frame and item name. The clipping checks compare
// the width a text needs with the width it has, per kind of view, and report through this one
// function, whose constant true becomes their answer.
bool logClipped(const std::string& text, const std::string& hint) {
    platform::systemLog("見切れ: %s (hint:%s)", text.c_str(), hint.c_str());
    return true;
}

std::string itemNameOf(const platform::NSView& view) {
    const auto* bound = dynamic_cast<const QVViewIF*>(&view);
    return bound ? bound->itemName() : std::string();
}

} // namespace

void PSDKeyLabeler::showPSDKeyLabelForView(platform::NSView& view, double marginX, double marginY) {
    const std::string name = itemNameOf(view);
    // The label becomes a sibling of the view, so a view without a superview has nowhere to put
    // it.
    const auto parent = view.superview();
    if (name.empty() || !parent) {
        return;
    }
    const platform::NSSize size = QV_sizeForStringDrawing(
        name, platform::NSFont::systemFontOfSize(platform::NSFont::systemFontSize()));
    auto label = platform::NSTextField::labelWithString(name);
    label->setSelectable(false);
    label->setEditable(false);
    label->setBordered(true);
    label->setDrawsBackground(true);
    label->setBackgroundColor(platform::NSColor::lightGrayColor());
    const platform::NSRect frame = view.frame();
    // The view's frame is in its superview's coordinates, so it can place the sibling directly.
    // The 4 extra points leave room around the text: a name measuring 60 by 13 gets a label of 64
    // by 17.
    label->setFrame(platform::NSMakeRect(frame.origin.x + marginX, frame.origin.y + marginY,
                                         size.width + 4, size.height + 4));
    parent->addSubview(label);
}

platform::NSSize PSDKeyLabeler::QV_sizeForStringDrawing(const std::string& text,
                                                        const platform::NSFont& font) {
    platform::TextAttributes attributes;
    attributes.font = font;
    return platform::usedSizeInContainer(
        platform::AttributedString(text, attributes),
        platform::NSMakeSize(1000, static_cast<double>(std::numeric_limits<float>::max())), 0.0);
}

std::string QV_debugToolTipForView(const platform::NSView& view) {
    return DebugToolTip::sharedInstance()->stringForToolTip(
        platform::NSStringFromRect(view.frame()), itemNameOf(view));
}

bool QV_markClippingWithHint(platform::NSTextField& field, const std::string& hint) {
    // An exact fit is not clipping: a cell needing 80 in a field 80 wide passes, one needing 81 is
    // marked.
    if (field.cell()->cellSize().width <= field.bounds().size.width) {
        return false;
    }
    field.setDrawsBackground(true);
    field.setBackgroundColor(platform::NSColor::redColor());
    return logClipped(field.stringValue(), hint);
}

bool QV_markClippingWithHint(platform::NSButton& button, const std::string& hint) {
    if (button.cell()->cellSize().width <= button.bounds().size.width) {
        return false;
    }
    return logClipped(button.title(), hint);
}

bool QV_markClippingWithHint(platform::NSButtonCell& cell, const std::string& hint) {
    const auto view = cell.controlView();
    // A cell has no width of its own to compare with, so one that is in no control answers false.
    if (!view || cell.cellSize().width <= view->bounds().size.width) {
        return false;
    }
    return logClipped(cell.title(), hint);
}

// No width is compared for a general cell; this overload logs the cell's description and answers
// true.
bool QV_markClippingWithHint(platform::NSCell& cell, const std::string& hint) {
    return logClipped(cell.description(), hint);
}

bool QV_markClippingWithHint(platform::NSBox& box, const std::string& hint) {
    if (box.titleRect().size.width <= box.bounds().size.width) {
        return false;
    }
    return logClipped(box.title(), hint);
}

bool QV_markClippingWithHint(platform::NSWindow& window, const std::string& hint) {
    // The comparison uses the narrowest frame that shows the title with this window's style, so
    // the style mask affects the result as well as the text.
    if (platform::NSWindow::minFrameWidthWithTitle(window.title(), window.styleMask()) <=
        window.frame().size.width) {
        return false;
    }
    return logClipped(window.title(), hint);
}

bool QV_markClippingWithHint(platform::NSTabViewItem& item, const std::string& hint) {
    const auto view = item.view();
    // The label is measured against the width of the item's content view, and an item without one
    // answers false.
    if (!view || item.sizeOfLabel(false).width <= view->bounds().size.width) {
        return false;
    }
    return logClipped(item.label(), hint);
}

bool QV_markClippingWithHint(platform::NSMenu&, const std::string&) {
    return false;
}

bool QV_markClippingWithHint(platform::NSMenuItem&, const std::string&) {
    return false;
}

} // namespace qz

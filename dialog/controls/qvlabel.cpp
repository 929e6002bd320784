// Bound labels, the trim-size label and the focus-ring scroll view.
#include "dialog/controls/qvlabel.h"

#include "dialog/controls/displaytexts.h"
#include "dialog/controls/zadilocalizer.h"
#include "platform/appkit/registration.h"
#include "platform/appkit/window.h"
#include "platform/foundation/bundle.h"
#include "platform/graphics/graphicscontext.h"

namespace qz {

// Keeps label texts and colours in step with the settings items they describe, fills a trim-size
// label, and draws a focus ring around a scroll view. A label without an item name borrows that of
// its linked view, then takes the item's label text, which the load may replace with the value.
// The nib colour is saved first because the load can overwrite it and later needs it to undo the
// disabled look. After that, database changes lead back into the same load. The scroll view
// decides about its ring when asked whether it needs display, and uses that answer when drawing.
void QVLabel::awakeFromNib() {
    ibTextColor_ = textColor();
    const auto linked = view();
    if (itemName_.empty()) {
        if (const auto* bound = dynamic_cast<const QVViewIF*>(linked.get())) {
            itemName_ = bound->itemName();
        }
    }
    // A label that names no item keeps its nib text.
    if (!itemName_.empty()) {
        setStringValue(QVDisplayTexts::labelNameForItemName(itemName_));
    }
    QV_setupLinkedWidgetVoiceOver();
    QV_setupMyselfVoiceOver();
    QV_loadCapsDB();
    QV_observeDatabase(QVDisplayTexts::capsDB(), *this, &QVLabel::onPSDItemValueChanged);
}

void QVLabel::setStringValue(const std::string& text) {
    platform::NSTextField::setStringValue(text);
    // The parent is told to redraw before the label is resized, so the area covered by the old,
    // perhaps longer, text is included.
    if (showValue_ || showNameValue_) {
        if (const auto parent = superview()) {
            parent->setNeedsDisplayInRect(frame());
        }
    }
    const auto align = alignment();
    // Labels with other alignments keep their frame, because their text is placed relative to its
    // width.
    if (align == platform::NSTextAlignment::Left || align == platform::NSTextAlignment::Natural) {
        sizeToFit();
    }
}

// Text and colour come from separate lookups: the text from the label's own item, the colour from
// the linked view's item, and the two may differ. If the label's item is not found, the text stays
// as it is.
void QVLabel::QV_loadCapsDB() {
    if (showValue_ || showNameValue_) {
        if (const PSDItemPtr item = QV_sharedItem(itemName_)) {
            const std::string value = QVDisplayTexts::displayValueOfItem(*item);
            // The plain value wins when both flags are set. Otherwise a short name "Copies" with
            // value "2" gives "Copies:  2".
            setStringValue(showValue_
                               ? value
                               : ZADILocalizer::localizedShortNameForItem(*item) + ":  " + value);
        }
    }
    const auto linked = view();
    if (const auto* bound = dynamic_cast<const QVViewIF*>(linked.get())) {
        const PSDItemPtr item = QV_sharedItem(bound->itemName());
        // A missing item counts as unconstrained, so the label returns to its nib colour.
        setTextColor(item && item->isConstrained() ? platform::NSColor::disabledControlTextColor()
                                                   : ibTextColor_);
    }
}

// Links both ways: the control names this label as its title, and the label lists the control it
// serves. This needs a linked view and a label held by a shared pointer.
void QVLabel::QV_setupLinkedWidgetVoiceOver() {
    const auto linked = view();
    const auto self = sharedAs<platform::NSView>();
    if (!linked || !self) {
        return;
    }
    linked->setAccessibilityTitleUIElement(self);
    setAccessibilityServesAsTitleForUIElements({linked});
}

void QVLabel::QV_setupMyselfVoiceOver() {
    setAccessibilityRole(platform::NSAccessibilityStaticTextRole);
}

// The list is not examined, since a change to either the label's item or the linked view's item
// can matter.
void QVLabel::onPSDItemValueChanged(const PSDItemList&) {
    QV_loadCapsDB();
}

// The database must be fetched before initView, which reads the item from it.
void TrimSizeLabelController::awakeFromNib() {
    capsDB_ = QVDisplayTexts::capsDB();
    initView();
}

// The item's string value serves as the key of the localized text. Without a label, item or value
// the field keeps its present text.
void TrimSizeLabelController::initView() {
    const auto field = label();
    const PSDItemPtr item = capsDB_ ? capsDB_->item(itemName_) : nullptr;
    if (!field || !item || !item->value()) {
        return;
    }
    field->setStringValue(
        QVDisplayTexts::localizedString(item->value()->stringValue().value_or(std::string())));
}

// Answers yes in each case; the real work is the side effect of noting whether the focused view
// lies inside this one. While the window is not key, the earlier note stands.
bool FocusScrollView::needsDisplay() const {
    const auto win = window();
    if (win && win->isKeyWindow()) {
        const auto responder = win->firstResponder();
        const auto* view = dynamic_cast<const platform::NSView*>(responder.get());
        shouldDrawFocusRing_ = view != nullptr && view->isDescendantOf(*this);
    }
    return true;
}

void FocusScrollView::drawRect(platform::NSRect dirtyRect) {
    platform::NSScrollView::drawRect(dirtyRect);
    if (!shouldDrawFocusRing_) {
        return;
    }
    if (auto* context = platform::GraphicsContext::currentContext()) {
        context->saveGraphicsState();
        // With this placement the fill paints only the ring and leaves the content visible. The
        // saved state is put back so that later drawing is not affected.
        context->setFocusRingPlacement(platform::FocusRingPlacement::Only);
        context->fillRect(dirtyRect);
        context->restoreGraphicsState();
    }
}

namespace {

const platform::ClassRegistrar kQVLabel(platform::describeClass<QVLabel>(
    "QZ52M7K4_CLS_QVLabel", "NSTextField",
    boundViewProperties<QVLabel>() +
        std::vector<platform::PropertyDescriptor>{
            platform::property<QVLabel>("view", &QVLabel::view, &QVLabel::setView),
            platform::property<QVLabel>("showValue", &QVLabel::showValue, &QVLabel::setShowValue),
            platform::property<QVLabel>("showNameValue", &QVLabel::showNameValue,
                                        &QVLabel::setShowNameValue)}));

// The controller is not a view, so it registers under the root class and reaches its text field
// through the "label" property.
const platform::ClassRegistrar
    kTrimSizeLabelController(platform::describeClass<TrimSizeLabelController>(
        "QZ52M7K4_CLS_TrimSizeLabelController", platform::RootClassName,
        {platform::property<TrimSizeLabelController>("itemName", &TrimSizeLabelController::itemName,
                                                     &TrimSizeLabelController::setItemName),
         platform::property<TrimSizeLabelController>("label", &TrimSizeLabelController::label,
                                                     &TrimSizeLabelController::setLabel)}));

const platform::ClassRegistrar kFocusScrollView(
    platform::describeClass<FocusScrollView>("QZ52M7K4_CLS_FocusScrollView", "NSScrollView"));

} // namespace

} // namespace qz

// The image well that follows its items, the restorable container and the image-and-text cell.
#include "dialog/controls/qvimagewell.h"

#include "dialog/controls/debugaids.h"
#include "dialog/controls/displaytexts.h"
#include "model/database/metadata.h"
#include "platform/appkit/registration.h"
#include "platform/appkit/window.h"
#include "platform/foundation/bundle.h"
#include "platform/graphics/graphicscontext.h"
#include "platform/graphics/image.h"
#include "platform/graphics/text.h"
#include "qz/vocabulary.h"

#include <algorithm>

namespace qz {

// Turns item values into pictures, restores groups of items to their defaults, and paints cells
// that show images followed by text. The image well builds a resource name from its items' current
// values, finds the PNG of that name in the bundle, and does so again when a change names one of
// its items. The container walks its own view tree to learn which items are bound inside it, then
// hands one list of names first to the database and then to an installed callback. The cell draws
// its images first, because their total width decides where the text begins.
std::shared_ptr<platform::NSImage> QV_bundleImageNamed(const std::string& name) {
    const auto bundle = QVDisplayTexts::bundle();
    const std::string path = bundle ? bundle->pathForResource(name, "png") : "";
    return path.empty() ? nullptr : platform::NSImage::imageWithContentsOfFile(path);
}

// ---------------------------------------------------------------------------------------------
// QVDynamicImageWell

QVDynamicImageWell::QVDynamicImageWell() : capsDB_(QVDisplayTexts::capsDB()) {}

// Fetches the database again after decoding, so the well holds the one current at that moment and
// not the one from construction.
void QVDynamicImageWell::initWithCoder(platform::NSCoder& coder) {
    platform::NSImageView::initWithCoder(coder);
    capsDB_ = QVDisplayTexts::capsDB();
}

// The item names must be set before this runs, since the first load builds the image name from
// them. Registration needs a database and a view held by a shared pointer; without either, later
// changes do not reach the well.
void QVDynamicImageWell::awakeFromNib() {
    QV_assertUserDefinedRuntimeAttributes();
    QV_initView();
    QV_observeDatabase(capsDB_, *this, &QVDynamicImageWell::onPSDItemValueChanged);
    QV_loadCapsDB();
    DebugToolTip::addDebugToolTipToView(this);
}

bool QVDynamicImageWell::sendAction(const std::string& action,
                                    const std::shared_ptr<platform::Object>& target) {
    const bool sent = platform::NSImageView::sendAction(action, target);
    QV_saveCapsDB();
    return sent;
}

// Joins names and values with underscores. With prefix "p" and items a, b, c holding 1, 2, 3 the
// result is "p_a_1_b_2_c_3"; with item a alone and no prefix it is "a_1". The second item name
// decides between the long and the short form.
std::string QVDynamicImageWell::imageName() const {
    auto valueOf = [this](const std::string& name) {
        const PSDItemPtr item = capsDB_ ? capsDB_->item(name) : nullptr;
        // A missing database, item, value or string form gives an empty part, not a failure; the
        // separator stays, so item a without a value yields "a_".
        return item && item->value() ? item->value()->stringValue().value_or("") : std::string();
    };
    std::string name;
    if (!itemName2_.empty()) {
        name = itemName_ + "_" + valueOf(itemName_) + "_" + itemName2_ + "_" + valueOf(itemName2_) +
               "_" + itemName3_ + "_" + valueOf(itemName3_);
    } else {
        name = itemName_ + "_" + valueOf(itemName_);
    }
    return prefix_.empty() ? name : prefix_ + "_" + name;
}

void QVDynamicImageWell::QV_loadCapsDB() {
    // Names built from values go through the bundle, which refuses "/" and "..".
    if (auto image = QV_bundleImageNamed(imageName())) {
        setImage(std::move(image));
    }
}

void QVDynamicImageWell::onPSDItemValueChanged(const PSDItemList& items) {
    for (const PSDItemPtr& item : items) {
        if (!item) {
            continue;
        }
        const std::string& name = item->name();
        // Unset second and third names are left out of the comparison, so an item with an empty
        // name cannot match them.
        if (name == itemName_ || (!itemName2_.empty() && name == itemName2_) ||
            (!itemName3_.empty() && name == itemName3_)) {
            // One reload reads the current values of the items anew, so the rest of the list need
            // not be looked at.
            QV_loadCapsDB();
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// QVRestorableView

std::vector<std::string> QVRestorableView::ignoreItems() {
    return {vocabulary::psd_documentsize, vocabulary::psd_copies, vocabulary::psd_orientation};
}

// A bound view's name comes before those of its descendants. Views that are not bound add no name
// but are still searched. A name bound by two views appears twice, and without a database the
// result is empty because no name can qualify.
std::vector<std::string> QVRestorableView::QV_collectItemNamesRecursively(
    const std::vector<std::shared_ptr<platform::NSView>>& views) const {
    const auto db = QVDisplayTexts::capsDB();
    const std::vector<std::string> ignored = ignoreItems();
    std::vector<std::string> names;
    for (const auto& view : views) {
        const auto* bound = dynamic_cast<const QVViewIF*>(view.get());
        if (bound == nullptr) {
            const auto more = QV_collectItemNamesRecursively(view->subviews());
            names.insert(names.end(), more.begin(), more.end());
            continue;
        }
        const std::string name = bound->itemName();
        if (name.empty() || !db || !db->hasItem(name) ||
            std::find(ignored.begin(), ignored.end(), name) != ignored.end()) {
            continue; // the view and everything inside it stay as they are
        }
        names.push_back(name);
        const auto more = QV_collectItemNamesRecursively(view->subviews());
        names.insert(names.end(), more.begin(), more.end());
    }
    return names;
}

namespace {

// The function-local static is created on first use, so a callback can be installed during another
// unit's static initialisation without depending on the order of units.
QVRestorableView::SpecialPagesRestorer& specialPagesRestorer() {
    static QVRestorableView::SpecialPagesRestorer restorer;
    return restorer;
}

} // namespace

// Replaces the callback installed before; an empty function switches the extra step off.
void QVRestorableView::setSpecialPagesRestorer(SpecialPagesRestorer restorer) {
    specialPagesRestorer() = std::move(restorer);
}

// The names are collected once, before anything is restored, so both steps work on the same list
// even if the restore changes the view tree. The callback also runs when there is no database or
// the list is empty.
void QVRestorableView::restoreDefaults(const std::shared_ptr<platform::Object>&) {
    const std::vector<std::string> names = QV_collectItemNamesRecursively(subviews());
    if (const auto db = Metadata::sharedInstance()->capsDB()) {
        db->restoreDefaultsForItems(names);
    }
    if (const auto& restore = specialPagesRestorer()) {
        restore(names);
    }
}

// ---------------------------------------------------------------------------------------------
// QVCustomCell

QVCustomCell::QVCustomCell(std::string text) : QVCustomCell(std::move(text), {}) {}

QVCustomCell::QVCustomCell(std::string text, std::vector<std::shared_ptr<platform::NSImage>> images)
    : platform::NSTextFieldCell(std::move(text)), images_(std::move(images)) {}

// The new cell gets its own vector, but the shared pointers in it refer to the same image objects.
std::shared_ptr<platform::NSCell> QVCustomCell::copy() const {
    auto cell = std::make_shared<QVCustomCell>(title(), images_);
    copyTextInto(*cell);
    return cell;
}

// Each image is scaled to the frame's height with its proportions kept. For a frame at x 10 with
// height 16, images of 32x32 and 64x32 become 16 and 32 wide, are drawn at x 13 and 29, and the
// result is 48. The 3 points of inset are not part of that result.
double QVCustomCell::QV_drawImage(platform::NSRect frame, platform::NSView&,
                                  const std::vector<std::shared_ptr<platform::NSImage>>& images) {
    auto* context = platform::GraphicsContext::currentContext();
    double x = frame.origin.x + 3;
    double width = 0;
    for (const auto& image : images) {
        // The height is the divisor below, so an image without height is skipped and takes up no
        // room.
        if (!image || image->size().height <= 0) {
            continue;
        }
        const double w = image->size().width * frame.size.height / image->size().height;
        // Without a graphics context nothing is drawn, but the width is still measured.
        if (context != nullptr) {
            context->drawImage(image,
                               platform::NSMakeRect(x, frame.origin.y, w, frame.size.height));
        }
        x += w;
        width += w;
    }
    return width;
}

// Takes the width returned by the image step. For a frame at x 10 that is 200 wide and an image
// width of 48, the text starts at 10 + 3 + 48 + 3 = 64 and has 146 left; without images it starts
// at 13. The rectangle is returned even when nothing is drawn.
platform::NSRect QVCustomCell::QV_drawText(platform::NSRect frame, platform::NSView& view,
                                           const std::string& text, double imageSize) {
    const double left = frame.origin.x + 3 + (imageSize > 0 ? imageSize + 3 : 0);
    const platform::NSRect rect = platform::NSMakeRect(
        left, frame.origin.y, frame.size.width - (left - frame.origin.x), frame.size.height);
    auto* context = platform::GraphicsContext::currentContext();
    if (context == nullptr || text.empty()) {
        return rect;
    }
    const auto window = view.window();
    const auto responder = window && window->isKeyWindow() ? window->firstResponder() : nullptr;
    // A highlighted cell uses the highlight colour only while its view has the keyboard focus in
    // the key window; otherwise the text keeps the normal colour.
    const bool highlighted = isHighlighted() && responder.get() == &view;
    platform::TextAttributes attributes;
    attributes.foregroundColor =
        highlighted ? platform::NSColor::highlightColor() : platform::NSColor::textColor();
    context->drawAttributedStringInRect(platform::AttributedString(text, attributes), rect);
    return rect;
}

void QVCustomCell::drawInteriorWithFrame(platform::NSRect cellFrame,
                                         platform::NSView& controlView) {
    // The object value is the menu list's cell for the row, else this cell itself.
    const auto shown = std::dynamic_pointer_cast<QVCustomCell>(objectValue().object());
    const QVCustomCell& source = shown ? *shown : *this;
    const double width = QV_drawImage(cellFrame, controlView, source.images());
    // Title and images come from the source cell, but the call is made on this cell, so the
    // highlight state is that of the cell being drawn.
    QV_drawText(cellFrame, controlView, source.title(), width);
}

namespace {

// Registered during static initialisation. The property strings are the keys by which the
// attributes are set, so renaming one here also means renaming it in the nibs that use it.
const platform::ClassRegistrar kQVDynamicImageWell(platform::describeClass<QVDynamicImageWell>(
    "QZ52M7K4_CLS_QVDynamicImageWell", "NSImageView",
    boundViewProperties<QVDynamicImageWell>() +
        std::vector<platform::PropertyDescriptor>{
            platform::property<QVDynamicImageWell>("itemName2", &QVDynamicImageWell::itemName2,
                                                   &QVDynamicImageWell::setItemName2),
            platform::property<QVDynamicImageWell>("itemName3", &QVDynamicImageWell::itemName3,
                                                   &QVDynamicImageWell::setItemName3),
            platform::property<QVDynamicImageWell>("prefix", &QVDynamicImageWell::prefix,
                                                   &QVDynamicImageWell::setPrefix)}));

const platform::ClassRegistrar kQVRestorableView(platform::describeClass<QVRestorableView>(
    "QZ52M7K4_CLS_QVRestorableView", "NSView", {},
    {platform::action<QVRestorableView>("restoreDefaults:", &QVRestorableView::restoreDefaults)}));

} // namespace

} // namespace qz

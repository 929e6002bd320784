// Tab views and their items: the item list, selection with the delegate's calls, the selected
// item's view shown in the content area, label geometry from the font metrics, clicks on a
// label, drawing of the labels, and the registrations.
#include "platform/appkit/tabview.h"

#include "platform/appkit/event.h"
#include "platform/appkit/registration.h"
#include "platform/foundation/keyvalue.h"
#include "platform/foundation/sortdescriptor.h"
#include "platform/graphics/graphicscontext.h"

#include <algorithm>

namespace platform {

namespace {
// Height of the label strip. labelRectAtIndex gives it to each label and contentRect starts below
// it, so both move together when it changes.
constexpr double LabelHeight = 24;
// Added on both sides of a label's text, so a label takes its text width plus 20.
constexpr double LabelPadding = 10;
// Where the first label starts. sizeOfLabel also keeps this much free after the last label when it
// shares out the width.
constexpr double FirstLabelX = 10;

TextAttributes labelAttributes(const NSFont& font) {
    TextAttributes attributes;
    attributes.font = font;
    attributes.foregroundColor = NSColor::controlTextColor();
    return attributes;
}

// Objects match by identity, and a reference to a null object matches nothing. Two nil values are
// equal, so looking up nil finds the first item without an identifier. Other values match when
// compareValues orders them the same.
bool sameIdentifier(const ObjectValue& a, const ObjectValue& b) {
    if (a.refersToObject() || b.refersToObject()) {
        return a.object() != nullptr && a.object() == b.object();
    }
    if (a.isNil() || b.isNil()) {
        return a.isNil() && b.isNil();
    }
    return compareValues(a, b) == ComparisonResult::OrderedSame;
}
} // namespace

void NSTabViewItem::setLabel(const std::string& label) {
    label_ = label;
    if (auto tabView = tabView_.lock()) {
        // A longer or shorter label shifts the labels after it and can change the hit areas, so
        // the whole tab view is redrawn rather than one label.
        tabView->setNeedsDisplay(true);
    }
}

void NSTabViewItem::setView(std::shared_ptr<NSView> view) {
    view_ = std::move(view);
    if (auto tabView = tabView_.lock()) {
        // view_ already holds the new view here, so the tab view can't learn from the item which
        // view was replaced; itemViewChanged works around that.
        tabView->itemViewChanged(*this);
    }
}

// Measures the text alone, without padding. Truncation caps the width at an equal share of the tab
// view but never widens a short label. An item outside a tab view is measured in the system font
// and never capped.
NSSize NSTabViewItem::sizeOfLabel(bool shouldTruncateLabel) const {
    auto tabView = tabView_.lock();
    const NSFont font = tabView != nullptr ? tabView->font() : NSFont::systemFontOfSize(0);
    NSSize size = sizeWithAttributes(label_, labelAttributes(font));
    if (shouldTruncateLabel && tabView != nullptr && tabView->numberOfTabViewItems() > 0) {
        // With a width of 400 and 4 items the share is (400 - 20) / 4 - 20 = 75. Four labels of 75
        // + 20 then fill 380, from 10 to 390. In a very narrow tab view the share turns negative,
        // so it is raised to 0 below.
        const double share = (tabView->bounds().size.width - 2 * FirstLabelX) /
                                 double(tabView->numberOfTabViewItems()) -
                             2 * LabelPadding;
        size.width = std::min(size.width, std::max(share, 0.0));
    }
    return size;
}

// Centres the measured text box in labelRect. It draws nothing without a current graphics context
// or a tab view, which supplies the font.
void NSTabViewItem::drawLabel(bool shouldTruncateLabel, NSRect labelRect) {
    GraphicsContext* context = GraphicsContext::currentContext();
    auto tabView = tabView_.lock();
    if (context == nullptr || tabView == nullptr) {
        return;
    }
    const NSSize size = sizeOfLabel(shouldTruncateLabel);
    const NSRect textRect =
        NSMakeRect(NSMidX(labelRect) - size.width / 2, NSMidY(labelRect) - size.height / 2,
                   size.width, size.height);
    context->drawAttributedStringInRect(AttributedString(label_, labelAttributes(tabView->font())),
                                        textRect);
}

// Takes a child only when the kind is "view" and the object really is a view. A refusal fills in
// error and leaves the current view alone.
bool NSTabViewItem::addNibChild(std::string_view kind, const std::shared_ptr<Object>& child,
                                std::string& error) {
    auto view = std::dynamic_pointer_cast<NSView>(child);
    if (kind != "view" || view == nullptr) {
        error = "a tab view item takes only its view";
        return false;
    }
    setView(view);
    return true;
}

NSTabView::NSTabView() = default;

NSTabView::NSTabView(NSRect frame) : NSView(frame) {}

// Out-of-range indexes give nullptr, which selectTabViewItem ignores. The selection methods below
// rely on this and pass on indexes such as -1 unchecked.
std::shared_ptr<NSTabViewItem> NSTabView::tabViewItemAtIndex(long index) const {
    if (index < 0 || index >= numberOfTabViewItems()) {
        return nullptr;
    }
    return items_[static_cast<std::size_t>(index)];
}

long NSTabView::indexOfTabViewItem(const NSTabViewItem* item) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].get() == item) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

long NSTabView::indexOfTabViewItemWithIdentifier(const ObjectValue& identifier) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (sameIdentifier(items_[i]->identifier(), identifier)) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

void NSTabView::addTabViewItem(const std::shared_ptr<NSTabViewItem>& item) {
    insertTabViewItem(item, numberOfTabViewItems());
}

// Does nothing for null or for an item already here, so the list holds no nulls or duplicates, and
// inserting again does not move an item. The index is clamped: below 0 goes first, past the end
// goes last.
void NSTabView::insertTabViewItem(const std::shared_ptr<NSTabViewItem>& item, long index) {
    if (item == nullptr || indexOfTabViewItem(item.get()) >= 0) {
        return;
    }
    if (auto old = item->tabView()) {
        // An item belongs to one tab view at a time. Leaving the old one takes its view off that
        // screen area and clears its back link before the new link is set.
        old->removeTabViewItem(item);
    }
    index = std::clamp(index, 0L, numberOfTabViewItems());
    items_.insert(items_.begin() + index, item);
    item->tabView_ = sharedAs<NSTabView>();
    if (auto delegate = delegate_.lock()) {
        delegate->tabViewDidChangeNumberOfTabViewItems(*this);
    }
    // The first item added becomes selected by the ordinary route, so the delegate hears of the
    // new count first and may then refuse the selection, leaving none.
    if (selectedTabViewItem() == nullptr) {
        selectTabViewItem(item);
    }
    setNeedsDisplay(true);
}

// When the selected item goes, the first remaining item is offered for selection. The delegate may
// refuse it, and then nothing is selected although items remain.
void NSTabView::removeTabViewItem(const std::shared_ptr<NSTabViewItem>& item) {
    const long index = item != nullptr ? indexOfTabViewItem(item.get()) : -1;
    if (index < 0) {
        return;
    }
    const bool wasSelected = selectedTabViewItem() == item;
    if (wasSelected && item->view() != nullptr) {
        item->view()->removeFromSuperview();
    }
    items_.erase(items_.begin() + index);
    item->tabView_.reset();
    if (auto delegate = delegate_.lock()) {
        delegate->tabViewDidChangeNumberOfTabViewItems(*this);
    }
    if (wasSelected) {
        selected_.reset();
        if (!items_.empty()) {
            selectTabViewItem(items_.front());
        }
    }
    setNeedsDisplay(true);
}

// The single route for clicks, code and actions, so the delegate can refuse each of them. The
// order is should, will, swap of views, did. Null, foreign and already selected items return
// before any delegate call.
void NSTabView::selectTabViewItem(const std::shared_ptr<NSTabViewItem>& item) {
    if (item == nullptr || indexOfTabViewItem(item.get()) < 0 || selectedTabViewItem() == item) {
        return;
    }
    auto delegate = delegate_.lock();
    if (delegate != nullptr && !delegate->tabViewShouldSelectTabViewItem(*this, item.get())) {
        return;
    }
    if (delegate != nullptr) {
        delegate->tabViewWillSelectTabViewItem(*this, item.get());
    }
    // The old view must leave before selected_ changes, because afterwards the old item can no
    // longer be found through selectedTabViewItem.
    if (auto old = selectedTabViewItem(); old != nullptr && old->view() != nullptr) {
        old->view()->removeFromSuperview();
    }
    selected_ = item;
    showSelectedView();
    setNeedsDisplay(true);
    if (delegate != nullptr) {
        delegate->tabViewDidSelectTabViewItem(*this, item.get());
    }
}

void NSTabView::selectTabViewItemAtIndex(long index) {
    selectTabViewItem(tabViewItemAtIndex(index));
}

void NSTabView::selectTabViewItemWithIdentifier(const ObjectValue& identifier) {
    selectTabViewItem(tabViewItemAtIndex(indexOfTabViewItemWithIdentifier(identifier)));
}

void NSTabView::selectFirstTabViewItem(const std::shared_ptr<Object>&) {
    selectTabViewItemAtIndex(0);
}

void NSTabView::selectLastTabViewItem(const std::shared_ptr<Object>&) {
    selectTabViewItemAtIndex(numberOfTabViewItems() - 1);
}

// Stops at the last item instead of wrapping round. With no selection the index is -1, so index +
// 1 is 0 and the first item is chosen.
void NSTabView::selectNextTabViewItem(const std::shared_ptr<Object>&) {
    const long index = indexOfTabViewItem(selectedTabViewItem().get());
    if (index + 1 < numberOfTabViewItems()) {
        selectTabViewItemAtIndex(index + 1);
    }
}

// Does nothing on the first item, and also nothing without a selection, unlike
// selectNextTabViewItem.
void NSTabView::selectPreviousTabViewItem(const std::shared_ptr<Object>&) {
    const long index = indexOfTabViewItem(selectedTabViewItem().get());
    if (index > 0) {
        selectTabViewItemAtIndex(index - 1);
    }
}

// The area under the labels, less a one-unit border at the sides and the far edge. Bounds of 200
// by 100 at the origin give x 1, y 24, width 198, height 75. Sizes stop at 0 when the tab view is
// too small.
NSRect NSTabView::contentRect() const {
    const NSRect b = bounds();
    return NSMakeRect(b.origin.x + 1, b.origin.y + LabelHeight, std::max(b.size.width - 2, 0.0),
                      std::max(b.size.height - LabelHeight - 1, 0.0));
}

// Adds up the widths of the labels before this one; neighbours touch without a gap. With text
// widths 30 and 50, index 1 starts at 10 + 30 + 20 = 60 and is 70 wide. An index outside the list
// gives a rectangle of zero width.
NSRect NSTabView::labelRectAtIndex(long index) const {
    double x = bounds().origin.x + FirstLabelX;
    for (long i = 0; i < index && i < numberOfTabViewItems(); ++i) {
        x += items_[static_cast<std::size_t>(i)]->sizeOfLabel(true).width + 2 * LabelPadding;
    }
    const auto item = tabViewItemAtIndex(index);
    const double width = item != nullptr ? item->sizeOfLabel(true).width + 2 * LabelPadding : 0;
    return NSMakeRect(x, bounds().origin.y, width, LabelHeight);
}

// Tests the same rectangles that drawRect uses, so a click lands on the label seen there.
std::shared_ptr<NSTabViewItem> NSTabView::tabViewItemAtPoint(NSPoint point) const {
    for (long i = 0; i < numberOfTabViewItems(); ++i) {
        if (NSPointInRect(point, labelRectAtIndex(i))) {
            return tabViewItemAtIndex(i);
        }
    }
    return nullptr;
}

// The selected view is fitted again here. Views of other items keep their old frames until
// showSelectedView runs on their selection.
void NSTabView::setFrame(NSRect frame) {
    NSView::setFrame(frame);
    showSelectedView();
}

void NSTabView::showSelectedView() {
    auto item = selectedTabViewItem();
    if (item == nullptr || item->view() == nullptr) {
        return;
    }
    auto view = item->view();
    view->setFrame(contentRect());
    // Resizing comes through here too, so a view already in place only gets its new frame and is
    // not added again.
    if (view->superview().get() != this) {
        addSubview(view);
    }
}

// A new view for an unselected item needs no work now, since selecting the item will show it.
void NSTabView::itemViewChanged(NSTabViewItem& item) {
    if (selectedTabViewItem().get() != &item) {
        return;
    }
    // The old view of the selected item leaves; the new one is shown.
    for (const auto& subview : std::vector<std::shared_ptr<NSView>>(subviews())) {
        // The replaced view is unknown here, so every subview except the new one goes. The loop
        // walks a copy because removal changes the subview list. A null new view leaves the
        // content area empty.
        if (subview != item.view()) {
            subview->removeFromSuperview();
        }
    }
    showSelectedView();
}

void NSTabView::mouseDown(const NSEvent& event) {
    const NSPoint point = convertPointFromView(event.locationInWindow(), nullptr);
    if (auto item = tabViewItemAtPoint(point)) {
        selectTabViewItem(item);
    }
}

void NSTabView::drawRect(NSRect) {
    GraphicsContext* context = GraphicsContext::currentContext();
    if (context == nullptr) {
        return;
    }
    context->saveGraphicsState();
    context->setStrokeColor(NSColor::gridColor());
    context->strokeRect(NSInsetRect(contentRect(), 0.5, 0.5));
    const auto selected = selectedTabViewItem();
    for (long i = 0; i < numberOfTabViewItems(); ++i) {
        const NSRect rect = labelRectAtIndex(i);
        const bool isSelected = tabViewItemAtIndex(i) == selected;
        context->setFillColor(isSelected ? NSColor::selectedControlColor()
                                         : NSColor::controlColor());
        // The insets leave a gap between touching labels. A label at x 10, 50 wide, is filled from
        // 11 to 59 and outlined from 11.5 to 58.5, just inside the fill.
        context->fillRect(NSInsetRect(rect, 1, 2));
        context->strokeRect(NSInsetRect(rect, 1.5, 2.5));
    }
    context->restoreGraphicsState();
    // Titles are drawn after the restore, on top of all the fills and with their own text
    // attributes rather than the colours set above.
    for (long i = 0; i < numberOfTabViewItems(); ++i) {
        items_[static_cast<std::size_t>(i)]->drawLabel(true, labelRectAtIndex(i));
    }
}

bool NSTabView::addNibChild(std::string_view kind, const std::shared_ptr<Object>& child,
                            std::string& error) {
    auto item = std::dynamic_pointer_cast<NSTabViewItem>(child);
    if (kind != "tabViewItem" || item == nullptr) {
        error = "a tab view takes only tab view items";
        return false;
    }
    // Children are appended in the order they arrive, so the first one normally ends up selected.
    addTabViewItem(item);
    return true;
}

namespace {
const ClassRegistrar tabViewItemRegistrar(describeClass<NSTabViewItem>(
    "NSTabViewItem", RootClassName,
    {
        property<NSTabViewItem>("identifier", &NSTabViewItem::identifier,
                                &NSTabViewItem::setIdentifier),
        property<NSTabViewItem>("label", &NSTabViewItem::label, &NSTabViewItem::setLabel),
        property<NSTabViewItem>("toolTip", &NSTabViewItem::toolTip, &NSTabViewItem::setToolTip),
        property<NSTabViewItem>("view", &NSTabViewItem::view, &NSTabViewItem::setView),
        readOnlyProperty<NSTabViewItem>("tabView", &NSTabViewItem::tabView),
    }));

// The method is a template argument, so the lambda captures nothing and one adapter serves all
// four selection actions.
template <void (NSTabView::*Select)(const std::shared_ptr<Object>&)>
ActionDescriptor tabAction(const char* selector) {
    return action<NSTabView>(selector, [](NSTabView& view, const std::shared_ptr<Object>& sender) {
        (view.*Select)(sender);
    });
}

const ClassRegistrar tabViewRegistrar(describeClass<NSTabView>(
    "NSTabView", "NSView",
    {
        property<NSTabView>(
            "delegate",
            [](const NSTabView& t) { return std::dynamic_pointer_cast<Object>(t.delegate()); },
            [](NSTabView& t, std::shared_ptr<Object> delegate) {
                // An object that does not implement the delegate interface casts to nullptr, so
                // setting it leaves the tab view without a delegate.
                t.setDelegate(std::dynamic_pointer_cast<NSTabViewDelegate>(delegate));
            }),
        readOnlyProperty<NSTabView>("selectedTabViewItem", &NSTabView::selectedTabViewItem),
        readOnlyProperty<NSTabView>("numberOfTabViewItems", &NSTabView::numberOfTabViewItems),
    },
    {
        tabAction<&NSTabView::selectFirstTabViewItem>("selectFirstTabViewItem:"),
        tabAction<&NSTabView::selectLastTabViewItem>("selectLastTabViewItem:"),
        tabAction<&NSTabView::selectNextTabViewItem>("selectNextTabViewItem:"),
        tabAction<&NSTabView::selectPreviousTabViewItem>("selectPreviousTabViewItem:"),
    }));
} // namespace

} // namespace platform

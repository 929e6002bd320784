// Outline views: the visible rows of the data source's tree, expanding and collapsing with
// their notifications and delegate calls, the selection kept on its items, the disclosure
// click, the indentation of the tree column, and the registration.
#include "platform/appkit/outlineview.h"

#include "platform/appkit/event.h"
#include "platform/appkit/registration.h"
#include "platform/foundation/keyvalue.h"
#include "platform/foundation/notificationcenter.h"

#include <algorithm>
#include <utility>

namespace platform {

// Shows a data source's tree as the rows of a table. rows_ is a flat copy of the visible part of
// the tree, with the parent and level of each item, and expanded_ lists the open items by weak
// reference. Expanding, collapsing, reloading or changing the source goes through rebuildRows,
// which walks the source again and carries the selection over. Lookups by row or item read rows_
// alone, so they know only items that are currently visible. A click on the disclosure mark ends
// in expandItem or collapseItem, and other clicks go to the table.
NSOutlineView::NSOutlineView() = default;

NSOutlineView::NSOutlineView(NSRect frame) : NSTableView(frame) {}

void NSOutlineView::setOutlineDataSource(const std::shared_ptr<NSOutlineViewDataSource>& source) {
    outlineSource_ = source;
    // Marks the old rows as stale, so a row count requested during the reload is taken from the
    // new source.
    rowsBuilt_ = false;
    reloadData();
}

// Kept twice: outlineDelegate_ receives the outline's own calls, and setDelegate passes the same
// object to the table part.
void NSOutlineView::setOutlineDelegate(const std::shared_ptr<NSOutlineViewDelegate>& delegate) {
    outlineDelegate_ = delegate;
    setDelegate(delegate);
}

// The chosen column counts only while it exists and still belongs to this view. Otherwise the
// first visible column carries the tree, and with every column hidden there is none.
std::shared_ptr<NSTableColumn> NSOutlineView::outlineTableColumn() const {
    if (auto column = outlineColumn_.lock();
        column != nullptr && column->tableView().get() == this) {
        return column;
    }
    for (const auto& column : tableColumns()) {
        if (!column->isHidden()) {
            return column;
        }
    }
    return nullptr;
}

// The null item stands for the root, which is always open. Past that test the item is not null, so
// an expired reference, which locks to null, cannot match it.
bool NSOutlineView::isItemExpanded(const std::shared_ptr<Object>& item) const {
    if (item == nullptr) {
        return true;
    }
    return std::any_of(expanded_.begin(), expanded_.end(),
                       [&](const std::weak_ptr<Object>& e) { return e.lock() == item; });
}

bool NSOutlineView::isExpandable(const std::shared_ptr<Object>& item) {
    auto source = outlineSource_.lock();
    return item != nullptr && source != nullptr && source->outlineViewIsItemExpandable(*this, item);
}

// Walks depth first, so an item's visible descendants follow it directly. With A open over A1 and
// A2, and B beside A, the rows are A at level 0, A1 and A2 at level 1, then B at level 0.
void NSOutlineView::appendChildren(const std::shared_ptr<Object>& parent, long level,
                                   std::vector<Row>& rows) {
    auto source = outlineSource_.lock();
    if (source == nullptr) {
        return;
    }
    const long count = source->outlineViewNumberOfChildrenOfItem(*this, parent);
    for (long i = 0; i < count; ++i) {
        auto child = source->outlineViewChildOfItem(*this, i, parent);
        if (child == nullptr) {
            continue;
        }
        rows.push_back(Row{child, parent, level});
        // A loop in the data source's tree (an item among its own descendants) is cut.
        const bool loops = std::any_of(rows.begin(), rows.end() - 1, [&](const Row& r) {
            // The search leaves out the row just added. If A contains B and B contains A again,
            // the second A gets a row at level 2, matches the A at level 0, and is not opened
            // further, which ends the recursion.
            return r.item == child && r.level < level;
        });
        if (!loops && isItemExpanded(child) && isExpandable(child)) {
            appendChildren(child, level + 1, rows);
        }
    }
}

void NSOutlineView::rebuildRows() {
    std::vector<std::shared_ptr<Object>> selected;
    // The selection is remembered as items, because row numbers shift. If row 0 closes over two
    // visible children, an item selected at row 3 has to be selected at row 1 afterwards.
    for (auto i : selectedRowIndexes().indexes()) {
        if (i < rows_.size()) {
            selected.push_back(rows_[i].item);
        }
    }
    // Items the data source has released leave dead references behind; dropping them here keeps
    // the list from growing.
    expanded_.erase(std::remove_if(expanded_.begin(), expanded_.end(),
                                   [](const std::weak_ptr<Object>& e) { return e.expired(); }),
                    expanded_.end());
    // Filled separately and moved in at the end, so a data source that queries the outline during
    // the walk sees the previous complete rows.
    std::vector<Row> rows;
    appendChildren(nullptr, 0, rows);
    rows_ = std::move(rows);
    rowsBuilt_ = true;
    // Selected items that are no longer visible, such as those under a collapsed parent, drop out
    // of the selection here.
    IndexSet kept;
    for (const auto& item : selected) {
        const long row = rowForItem(item);
        if (row >= 0) {
            kept.addIndex(static_cast<std::uint64_t>(row));
        }
    }
    (void)changeSelection(kept);
    // Must name the base class: the override in this class calls rebuildRows and would recurse
    // without end.
    NSTableView::reloadData();
}

// Builds the rows on demand if they are stale, without touching the selection or reloading the
// table, since the table itself may be the one asking.
long NSOutlineView::rowCountFromSource() {
    if (!rowsBuilt_) {
        std::vector<Row> rows;
        appendChildren(nullptr, 0, rows);
        rows_ = std::move(rows);
        rowsBuilt_ = true;
    }
    return static_cast<long>(rows_.size());
}

// The table asks by row, the data source answers by item, and rows_ translates between them. A row
// out of range or a missing source gives nil.
ObjectValue NSOutlineView::valueFromSource(NSTableColumn* column, long row) const {
    auto source = outlineSource_.lock();
    if (source == nullptr || row < 0 || row >= static_cast<long>(rows_.size())) {
        return ObjectValue();
    }
    return source->outlineViewObjectValueForTableColumnByItem(
        const_cast<NSOutlineView&>(*this), column, rows_[static_cast<std::size_t>(row)].item);
}

// Only the tree column is indented. With a step of 16, level 0 gives 16 and level 2 gives 48; a
// row out of range has level -1 and gives 0.
double NSOutlineView::indentationForCell(long column, long row) const {
    auto outline = outlineTableColumn();
    if (outline == nullptr || indexOfTableColumn(outline.get()) != column) {
        return 0;
    }
    // Room for the disclosure mark, then one step per level.
    return indentation_ * double(levelForRow(row) + 1);
}

void NSOutlineView::reloadData() {
    rebuildRows();
}

// Rebuilds everything whatever the arguments, as a change in one item can move all the rows below
// it.
void NSOutlineView::reloadItem(const std::shared_ptr<Object>& item, bool reloadChildren) {
    (void)item, (void)reloadChildren;
    rebuildRows();
}

void NSOutlineView::post(const char* name, const std::shared_ptr<Object>& item) {
    Notification note{name, sharedAs<Object>(), {}};
    // Notifications carry property lists only: observers read the item from the outline.
    auto saved = std::exchange(notifying_, item);
    // The delegate hears of the change before the observers of the notification center do.
    if (auto delegate = outlineDelegate_.lock()) {
        const std::string n = name;
        if (n == NSOutlineViewItemWillExpandNotification) {
            delegate->outlineViewItemWillExpand(note);
        } else if (n == NSOutlineViewItemDidExpandNotification) {
            delegate->outlineViewItemDidExpand(note);
        } else if (n == NSOutlineViewItemWillCollapseNotification) {
            delegate->outlineViewItemWillCollapse(note);
        } else if (n == NSOutlineViewItemDidCollapseNotification) {
            delegate->outlineViewItemDidCollapse(note);
        }
    }
    NotificationCenter::defaultCenter().postNotification(note);
    // Puts the previous item back, so an observer that expands another item during a notification
    // does not change the one the outer notification is about.
    notifying_ = std::move(saved);
}

void NSOutlineView::expandItem(const std::shared_ptr<Object>& item, bool expandChildren) {
    if (item == nullptr) {
        // The root is always open; expanding it with its children opens every top item.
        if (expandChildren) {
            // Works on a copy because each expansion replaces rows_. Level 0 is enough, as the
            // recursion reaches the deeper items.
            for (auto top : std::vector<Row>(rows_)) {
                if (top.level == 0) {
                    expandItem(top.item, true);
                }
            }
        }
        return;
    }
    if (!isExpandable(item)) {
        return;
    }
    if (!isItemExpanded(item)) {
        auto delegate = outlineDelegate_.lock();
        // A refusal ends the whole call, so the children are not expanded either.
        if (delegate != nullptr && !delegate->outlineViewShouldExpandItem(*this, item)) {
            return;
        }
        // The first notification goes out with the old rows and the last with the new ones, so a
        // handler of the second can already find the children by row.
        post(NSOutlineViewItemWillExpandNotification, item);
        expanded_.push_back(item);
        rebuildRows();
        post(NSOutlineViewItemDidExpandNotification, item);
    }
    // Also runs when the item was already open, so its closed descendants still get expanded.
    if (expandChildren) {
        auto source = outlineSource_.lock();
        const long count =
            source != nullptr ? source->outlineViewNumberOfChildrenOfItem(*this, item) : 0;
        for (long i = 0; i < count; ++i) {
            if (auto child = source->outlineViewChildOfItem(*this, i, item)) {
                expandItem(child, true);
            }
        }
    }
}

void NSOutlineView::collapseItem(const std::shared_ptr<Object>& item, bool collapseChildren) {
    if (item == nullptr) {
        if (collapseChildren) {
            for (auto top : std::vector<Row>(rows_)) {
                if (top.level == 0) {
                    collapseItem(top.item, true);
                }
            }
        }
        return;
    }
    // Descendants close before the item, even if the item itself is closed, so they do not
    // reappear open when it is next expanded. The delegate is asked about the item only
    // afterwards, so its refusal leaves the children collapsed.
    if (collapseChildren) {
        auto source = outlineSource_.lock();
        const long count = source != nullptr && isExpandable(item)
                               ? source->outlineViewNumberOfChildrenOfItem(*this, item)
                               : 0;
        for (long i = 0; i < count; ++i) {
            if (auto child = source->outlineViewChildOfItem(*this, i, item)) {
                collapseItem(child, true);
            }
        }
    }
    if (!isItemExpanded(item)) {
        return;
    }
    auto delegate = outlineDelegate_.lock();
    if (delegate != nullptr && !delegate->outlineViewShouldCollapseItem(*this, item)) {
        return;
    }
    post(NSOutlineViewItemWillCollapseNotification, item);
    expanded_.erase(
        std::remove_if(expanded_.begin(), expanded_.end(),
                       [&](const std::weak_ptr<Object>& e) { return e.lock() == item; }),
        expanded_.end());
    rebuildRows();
    post(NSOutlineViewItemDidCollapseNotification, item);
}

std::shared_ptr<Object> NSOutlineView::itemAtRow(long row) const {
    if (row < 0 || row >= static_cast<long>(rows_.size())) {
        return nullptr;
    }
    return rows_[static_cast<std::size_t>(row)].item;
}

// Gives -1 for an item hidden under a closed parent as well as for an unknown one, and
// levelForItem then gives -1 too.
long NSOutlineView::rowForItem(const std::shared_ptr<Object>& item) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].item == item) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

long NSOutlineView::levelForItem(const std::shared_ptr<Object>& item) const {
    return levelForRow(rowForItem(item));
}

long NSOutlineView::levelForRow(long row) const {
    if (row < 0 || row >= static_cast<long>(rows_.size())) {
        return -1;
    }
    return rows_[static_cast<std::size_t>(row)].level;
}

// nullptr has two meanings here: the item is at the top level, or it is not among the visible
// rows.
std::shared_ptr<Object> NSOutlineView::parentForItem(const std::shared_ptr<Object>& item) const {
    const long row = rowForItem(item);
    return row >= 0 ? rows_[static_cast<std::size_t>(row)].parent : nullptr;
}

void NSOutlineView::mouseDown(const NSEvent& event) {
    const NSPoint point = convertPointFromView(event.locationInWindow(), nullptr);
    const long row = rowAtPoint(point);
    auto outline = outlineTableColumn();
    if (row >= 0 && outline != nullptr) {
        const long column = indexOfTableColumn(outline.get());
        const NSRect cell = frameOfCellAtColumn(column, row);
        // The mark takes up the last step of the indentation. With a step of 16, level 2 and a
        // cell starting at 100, it runs from 132 up to but not including 148.
        const double markStart = cell.origin.x + indentation_ * double(levelForRow(row));
        auto item = itemAtRow(row);
        // For an item that cannot expand, a click in this area falls through to the table like any
        // other click.
        if (point.x >= markStart && point.x < markStart + indentation_ && isExpandable(item)) {
            if (isItemExpanded(item)) {
                // Holding Option applies the change to all the descendants as well.
                collapseItem(item, (event.modifierFlags() & NSEventModifierFlagOption) != 0);
            } else {
                expandItem(item, (event.modifierFlags() & NSEventModifierFlagOption) != 0);
            }
            // Returning here keeps a click on the mark from reaching the table's own mouse
            // handling.
            return;
        }
    }
    NSTableView::mouseDown(event);
}

namespace {
const ClassRegistrar outlineRegistrar(describeClass<NSOutlineView>(
    "NSOutlineView", "NSTableView",
    {
        property<NSOutlineView>("indentationPerLevel", &NSOutlineView::indentationPerLevel,
                                &NSOutlineView::setIndentationPerLevel),
        property<NSOutlineView>("outlineTableColumn", &NSOutlineView::outlineTableColumn,
                                &NSOutlineView::setOutlineTableColumn),
        property<NSOutlineView>(
            "dataSource",
            [](const NSOutlineView& o) {
                // The table's source is preferred; the outline source answers when the object set
                // serves only the outline.
                auto table = std::dynamic_pointer_cast<Object>(o.dataSource());
                return table != nullptr ? table
                                        : std::dynamic_pointer_cast<Object>(o.outlineDataSource());
            },
            [](NSOutlineView& o, std::shared_ptr<Object> source) {
                // One object is offered in both roles, and a failed cast passes null for the role
                // it does not have. Setting nil therefore clears both.
                o.setDataSource(std::dynamic_pointer_cast<NSTableViewDataSource>(source));
                o.setOutlineDataSource(std::dynamic_pointer_cast<NSOutlineViewDataSource>(source));
            }),
        property<NSOutlineView>(
            "delegate",
            [](const NSOutlineView& o) { return std::dynamic_pointer_cast<Object>(o.delegate()); },
            [](NSOutlineView& o, std::shared_ptr<Object> delegate) {
                auto outline = std::dynamic_pointer_cast<NSOutlineViewDelegate>(delegate);
                // setOutlineDelegate also sets the table's delegate, so this branch needs one
                // call; an object that is only a table delegate takes the other branch.
                if (outline != nullptr) {
                    o.setOutlineDelegate(outline);
                } else {
                    o.setDelegate(std::dynamic_pointer_cast<NSTableViewDelegate>(delegate));
                }
            }),
    }));
} // namespace

} // namespace platform

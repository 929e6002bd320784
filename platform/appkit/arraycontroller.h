// The array controller of the dialog's list windows: content held by reference, the arranged
// (filtered, sorted) objects, the selection as indexes into them with empty selections avoided,
// and the changes it announces to the bindings of tables and controls.
#pragma once

#include "platform/appkit/bindings.h"
#include "platform/foundation/indexset.h"
#include "platform/foundation/sortdescriptor.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One element of a controller's content: a property-list value or an object, held strongly.
class ContentObject {
public:
    // An element holding a property-list value, or an object.
    ContentObject(PropertyList value) : value_(std::move(value)) {}
    ContentObject(std::shared_ptr<Object> object) : object_(std::move(object)) {}
    template <typename T>
    requires std::derived_from<T, Object> ContentObject(std::shared_ptr<T> object)
        : object_(std::static_pointer_cast<Object>(std::move(object))) {}

    // The object; nullptr for a property-list element.
    const std::shared_ptr<Object>& object() const { return object_; }
    // The property-list value; nullptr for an object element.
    const PropertyList* propertyList() const { return object_ ? nullptr : &value_; }
    // The element as a key-value value (an object is referred to, kept alive by this element).
    ObjectValue value() const;
    // The element's value at a key path: an object's property, a dictionary's entry (nil when
    // missing); nil when the path cannot be read.
    ObjectValue valueForKeyPath(const std::string& keyPath) const;
    // The same object, or an equal property-list value.
    bool isSame(const ContentObject& other) const;

private:
    PropertyList value_;
    std::shared_ptr<Object> object_;
};

using ContentArray = std::vector<ContentObject>;

class NSArrayController : public Object,
                          public KeyValueObservable,
                          public std::enable_shared_from_this<NSArrayController> {
public:
    NSArrayController();
    std::string className() const override { return "NSArrayController"; }

    // The content, by reference; nullptr when none. Setting it rearranges and, when the
    // selection would be empty and empty selections are avoided, selects the first object.
    const std::shared_ptr<ContentArray>& content() const { return content_; }
    void setContent(std::shared_ptr<ContentArray> content);

    // The content filtered and sorted, as shown.
    const ContentArray& arrangedObjects() const { return arranged_; }
    // Arranges the content again (after the caller changed it, or the sort or filter changed);
    // the selected objects stay selected where they are still arranged.
    void rearrangeObjects();

    // Sorting and filtering; setting either rearranges.
    const std::vector<SortDescriptor>& sortDescriptors() const { return sortDescriptors_; }
    void setSortDescriptors(std::vector<SortDescriptor> descriptors);
    using FilterPredicate = std::function<bool(const ContentObject&)>;
    void setFilterPredicate(FilterPredicate predicate);
    bool hasFilterPredicate() const { return static_cast<bool>(filter_); }

    // Selection: indexes into the arranged objects.
    const IndexSet& selectionIndexes() const { return selection_; }
    // Sets the selection (indexes beyond the arranged objects are dropped); answers whether it
    // was taken: false when it would be empty while empty selections are avoided and objects
    // are arranged.
    bool setSelectionIndexes(const IndexSet& indexes);
    // The first selected index; nothing when none is selected.
    std::optional<std::size_t> selectionIndex() const;
    bool setSelectionIndex(std::size_t index);
    // The selected arranged objects, in index order.
    ContentArray selectedObjects() const;
    bool avoidsEmptySelection() const { return avoidsEmptySelection_; }
    void setAvoidsEmptySelection(bool flag);
    // Whether objects added or inserted through the controller become the selection (true
    // unless set).
    bool selectsInsertedObjects() const { return selectsInsertedObjects_; }
    void setSelectsInsertedObjects(bool flag) { selectsInsertedObjects_ = flag; }

    // Adding, inserting and removing through the controller: the content (the caller's array)
    // changes, the objects are arranged again and the selection follows. Nothing happens
    // without content; an index beyond the arranged objects changes nothing.
    void addObject(ContentObject object);
    void addObjects(const ContentArray& objects);
    void insertObjectAtArrangedObjectIndex(ContentObject object, std::size_t index);
    void removeObjectAtArrangedObjectIndex(std::size_t index);
    void removeObjectsAtArrangedObjectIndexes(const IndexSet& indexes);
    // Removes the selected objects.
    void removeSelectedObjects();

    // Actions: remove: removes the selection.
    void remove(const std::shared_ptr<Object>& sender);

private:
    void arrange(const ContentArray& keepSelected, std::size_t fallback = 0);
    void announceArrangement();
    void announceSelection();
    bool applySelection(IndexSet indexes, bool announce);
    std::optional<std::size_t> contentIndexOf(const ContentObject& object) const;

    std::shared_ptr<ContentArray> content_;
    ContentArray arranged_;
    std::vector<SortDescriptor> sortDescriptors_;
    FilterPredicate filter_;
    IndexSet selection_;
    bool avoidsEmptySelection_ = true;
    bool selectsInsertedObjects_ = true;
};

// The array controller a table column's "value" binding reads from; nullptr when the column
// is bound to none.
std::shared_ptr<NSArrayController> boundArrayController(const Object& column);

} // namespace platform

// The array controller: arranging the content by filter and sort descriptors, keeping the
// selection on the same objects across rearrangements, avoiding an empty selection, and the
// changes of arrangedObjects and the selection announced to observers.
#include "platform/appkit/arraycontroller.h"

#include "platform/foundation/keyvalue.h"

#include <algorithm>

namespace platform {

namespace {

// Derives the arranged objects and the selection from a content array shared with the caller, and
// tells observers when they change. Edits go into the content first; arrange then rebuilds the
// filtered, sorted copies and finds the selection again by identity, since indexes into the old
// order mean nothing in the new one. The arrangement is announced next and the selection after it,
// once both are in their final state. Objects to keep selected must be collected before arrange
// runs, because it clears the array that the old indexes point into. Code that edits the shared
// array directly has to call rearrangeObjects afterwards.
const ClassRegistrar registrar([] {
    ClassDescription d;
    d.name = "NSArrayController";
    d.baseName = RootClassName;
    d.factory = factoryOf<NSArrayController>();
    d.properties = {
        property<NSArrayController>("avoidsEmptySelection",
                                    &NSArrayController::avoidsEmptySelection,
                                    &NSArrayController::setAvoidsEmptySelection),
        property<NSArrayController>("selectsInsertedObjects",
                                    &NSArrayController::selectsInsertedObjects,
                                    &NSArrayController::setSelectsInsertedObjects),
        readOnlyProperty<NSArrayController>("selectionIndex",
                                            [](const NSArrayController& c) {
                                                // Key-value readers get a plain integer, so an empty
                                                // selection reads as -1 where selectionIndex()
                                                // answers nullopt.
                                                auto index = c.selectionIndex();
                                                return index ? static_cast<std::int64_t>(*index)
                                                             : std::int64_t{-1};
                                            }),
    };
    d.actions = {action<NSArrayController>("remove:", &NSArrayController::remove)};
    return d;
}());

} // namespace

// object_ decides the kind of the element. One built from a null object pointer therefore counts
// as a property-list element and reads as the default value_.
ObjectValue ContentObject::value() const {
    if (object_) {
        return ObjectValue(object_);
    }
    return ObjectValue(value_);
}

ObjectValue ContentObject::valueForKeyPath(const std::string& keyPath) const {
    ObjectValue result;
    std::string ignored;
    // The platform:: prefix reaches the free function, which this member's name would otherwise
    // hide. The reason for a failure is dropped, so sorting and row reading go on with nil.
    if (!platform::valueForKeyPath(value(), keyPath, result, ignored)) {
        return ObjectValue();
    }
    return result;
}

// An object compared with a property-list value fails in the first branch, since one of the two
// pointers is null.
bool ContentObject::isSame(const ContentObject& other) const {
    if (object_ || other.object_) {
        return object_ == other.object_;
    }
    return value_ == other.value_;
}

NSArrayController::NSArrayController() = default;

// Nothing is carried over from the old content: with no objects to keep, arrange uses its default
// fallback of 0. A null content leaves both the arrangement and the selection empty.
void NSArrayController::setContent(std::shared_ptr<ContentArray> content) {
    content_ = std::move(content);
    arrange(ContentArray());
    announceArrangement();
    announceSelection();
}

void NSArrayController::rearrangeObjects() {
    // selectedObjects() returns copies, taken before arrange clears arranged_.
    arrange(selectedObjects());
    announceArrangement();
    announceSelection();
}

void NSArrayController::setSortDescriptors(std::vector<SortDescriptor> descriptors) {
    sortDescriptors_ = std::move(descriptors);
    rearrangeObjects();
}

// An empty predicate removes the filter, as arrange tests filter_ before calling it.
void NSArrayController::setFilterPredicate(FilterPredicate predicate) {
    filter_ = std::move(predicate);
    rearrangeObjects();
}

// Replaces arranged_ and selection_ without announcing anything, so callers follow it with
// announceArrangement and announceSelection. The fallback may lie past the end; it is clamped
// below.
void NSArrayController::arrange(const ContentArray& keepSelected, std::size_t fallback) {
    arranged_.clear();
    if (content_) {
        for (const ContentObject& object : *content_) {
            if (!filter_ || filter_(object)) {
                arranged_.push_back(object);
            }
        }
    }
    // Sorting comes before the selected objects are looked up, because the indexes gathered below
    // must refer to the final order.
    sortUsingDescriptors(arranged_, sortDescriptors_,
                         [](const ContentObject& element, const std::string& key) {
                             return element.valueForKeyPath(key);
                         });
    IndexSet kept;
    for (const ContentObject& selected : keepSelected) {
        for (std::size_t i = 0; i < arranged_.size(); ++i) {
            // Skipping places already taken lets equal property-list values claim separate
            // indexes: two equal strings arranged at 0 and 1 give {0, 1}, where a plain first
            // match would find 0 twice.
            if (arranged_[i].isSame(selected) && !kept.containsIndex(i)) {
                kept.addIndex(i);
                break;
            }
        }
    }
    // With empty selections avoided, the object now at the fallback place (or the last one)
    // is selected when none of the selected objects is arranged any more.
    if (kept.empty() && avoidsEmptySelection_ && !arranged_.empty()) {
        // With A, B, C, D arranged and B removed at index 1, min(1, 2) selects C, which moved into
        // its place. With D removed at index 3, min(3, 2) selects C, now the last.
        kept.addIndex(std::min(fallback, arranged_.size() - 1));
    }
    selection_ = kept;
}

bool NSArrayController::setSelectionIndexes(const IndexSet& indexes) {
    return applySelection(indexes, true);
}

bool NSArrayController::applySelection(IndexSet indexes, bool announce) {
    // With 3 objects arranged and {1, 4} requested, the range starts at 3 and has length 4 + 1 - 3
    // = 2, so {1} stays.
    if (!indexes.empty() && indexes.lastIndex() >= arranged_.size()) {
        indexes.removeIndexesInRange(
            NSRange{arranged_.size(), indexes.lastIndex() + 1 - arranged_.size()});
    }
    // Tested after the trimming, so a request made up of out-of-range indexes is refused too and
    // the old selection stays.
    if (indexes.empty() && avoidsEmptySelection_ && !arranged_.empty()) {
        return false;
    }
    // An unchanged selection counts as taken but is not announced, so an observer that sets the
    // same selection again does not start another round.
    if (indexes.isEqualToIndexSet(selection_)) {
        return true;
    }
    selection_ = indexes;
    if (announce) {
        announceSelection();
    }
    return true;
}

std::optional<std::size_t> NSArrayController::selectionIndex() const {
    if (selection_.empty()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(selection_.firstIndex());
}

bool NSArrayController::setSelectionIndex(std::size_t index) {
    return setSelectionIndexes(IndexSet(index));
}

ContentArray NSArrayController::selectedObjects() const {
    ContentArray selected;
    for (std::uint64_t index : selection_.indexes()) {
        if (index < arranged_.size()) {
            selected.push_back(arranged_[index]);
        }
    }
    return selected;
}

// Turning the flag on fills an empty selection at once with index 0; turning it off leaves the
// selection as it is.
void NSArrayController::setAvoidsEmptySelection(bool flag) {
    avoidsEmptySelection_ = flag;
    if (flag && selection_.empty() && !arranged_.empty()) {
        selection_ = IndexSet(0);
        announceSelection();
    }
}

void NSArrayController::addObject(ContentObject object) {
    addObjects(ContentArray{std::move(object)});
}

void NSArrayController::addObjects(const ContentArray& objects) {
    if (!content_ || objects.empty()) {
        return;
    }
    // Chosen before the content changes. If the filter rejects the added objects, arrange does not
    // find them and falls back to index 0 while empty selections are avoided.
    ContentArray keep = selectsInsertedObjects_ ? objects : selectedObjects();
    content_->insert(content_->end(), objects.begin(), objects.end());
    arrange(keep);
    announceArrangement();
    announceSelection();
}

// Among equal property-list values the first one in the content is found, whichever of them was
// arranged at the caller's index.
std::optional<std::size_t> NSArrayController::contentIndexOf(const ContentObject& object) const {
    if (!content_) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < content_->size(); ++i) {
        if ((*content_)[i].isSame(object)) {
            return i;
        }
    }
    return std::nullopt;
}

void NSArrayController::insertObjectAtArrangedObjectIndex(ContentObject object, std::size_t index) {
    if (!content_ || index > arranged_.size()) {
        return;
    }
    // The new object goes into the content before the object now arranged at that index.
    std::size_t at = content_->size();
    // Content C, A, B sorted as A, B, C: index 1 means B, which is at 2 in the content, so the
    // result is C, A, new, B. The sort still decides where the new object is shown. An index equal
    // to the arranged count appends.
    if (index < arranged_.size()) {
        at = contentIndexOf(arranged_[index]).value_or(content_->size());
    }
    // The object is copied here, before the next statement moves it into the content.
    ContentArray keep = selectsInsertedObjects_ ? ContentArray{object} : selectedObjects();
    content_->insert(content_->begin() + static_cast<std::ptrdiff_t>(at), std::move(object));
    arrange(keep);
    announceArrangement();
    announceSelection();
}

void NSArrayController::removeObjectAtArrangedObjectIndex(std::size_t index) {
    removeObjectsAtArrangedObjectIndexes(IndexSet(index));
}

void NSArrayController::removeObjectsAtArrangedObjectIndexes(const IndexSet& indexes) {
    // One index past the end rejects the whole request, so no part of it is carried out.
    if (!content_ || indexes.empty() || indexes.lastIndex() >= arranged_.size()) {
        return;
    }
    ContentArray keep;
    for (std::uint64_t index : selection_.indexes()) {
        if (!indexes.containsIndex(index)) {
            keep.push_back(arranged_[index]);
        }
    }
    // arranged_ holds its own copies and stays unchanged in this loop, so the indexes remain valid
    // while the content shrinks. The content position is searched afresh each time because earlier
    // erasures shift it.
    for (std::uint64_t index : indexes.indexes()) {
        if (auto at = contentIndexOf(arranged_[index])) {
            content_->erase(content_->begin() + static_cast<std::ptrdiff_t>(*at));
        }
    }
    // indexes may be selection_ itself, passed in by removeSelectedObjects. Its first index is
    // read before arrange replaces the selection; after this call the reference may show the new
    // one.
    arrange(keep, indexes.firstIndex());
    announceArrangement();
    announceSelection();
}

void NSArrayController::removeSelectedObjects() {
    removeObjectsAtArrangedObjectIndexes(selection_);
}

void NSArrayController::remove(const std::shared_ptr<Object>&) {
    removeSelectedObjects();
}

void NSArrayController::announceArrangement() {
    didChangeValueForKey(*this, "arrangedObjects");
}

// Observers are matched by exact key, so a change is announced under each name the selection can
// be read by. Bindings with a path such as "selection.name" listen to "selection".
void NSArrayController::announceSelection() {
    didChangeValueForKey(*this, "selectionIndexes");
    didChangeValueForKey(*this, "selectedObjects");
    didChangeValueForKey(*this, "selectionIndex");
    didChangeValueForKey(*this, "selection");
}

std::shared_ptr<NSArrayController> boundArrayController(const Object& column) {
    const BindingInfo* info = infoForBinding(column, "value");
    if (info == nullptr) {
        return nullptr;
    }
    // The cast gives nullptr both when the observed object is gone and when it is some other
    // class.
    return std::dynamic_pointer_cast<NSArrayController>(info->observed.lock());
}

} // namespace platform

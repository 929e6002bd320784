// The array controller and bindings: content held by reference, selection through changes,
// avoiding an empty selection, sorting and filtering, and bindings that carry values from a
// model object to a control and back, and rows of arranged objects to a table column.
#include "platform/appkit/arraycontroller.h"
#include "platform/foundation/keyvalue.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;

// Drives an NSArrayController over small rows of name and rank, then binds properties of test
// objects to a model or to such a controller. In the first half, edits, sorting and filtering are
// checked through the names of the arranged and selected objects. In the second half, a Swatch
// announces its changes, a bound Field receives them, and boundValueDidChange carries the field's
// text back. Binding tests must call registerBindingClasses first, because bindings reach the
// properties through the class descriptions registered there.
PropertyList row(const std::string& name, int rank) {
    return PropertyList(PropertyListDictionary{{"name", PropertyList(name)}, {"rank", rank}});
}

// An object without a text under "name" yields "?", so the result has one entry per object and a
// mismatch shows up in the comparison instead of dereferencing null.
std::vector<std::string> names(const ContentArray& objects) {
    std::vector<std::string> out;
    for (const ContentObject& object : objects) {
        const ObjectValue value = object.valueForKeyPath("name");
        out.push_back(value.propertyList() != nullptr && value.propertyList()->string() != nullptr
                          ? *value.propertyList()->string()
                          : "?");
    }
    return out;
}

// Each call makes a new array, so tests do not share edits. The ranks 3, 1, 2 are out of order, so
// sorting by rank visibly moves rows, whereas the names are already ascending and need a
// descending sort to show an effect.
std::shared_ptr<ContentArray> threeRows() {
    return std::make_shared<ContentArray>(
        ContentArray{row("cyan", 3), row("magenta", 1), row("yellow", 2)});
}

TEST(ArrayController, EditsThroughTheControllerActOnTheCallersArray) {
    auto rows = threeRows();
    NSArrayController controller;
    controller.setContent(rows);
    controller.addObject(row("black", 4));
    EXPECT_EQ(names(*rows), (std::vector<std::string>{"cyan", "magenta", "yellow", "black"}));
    EXPECT_EQ(controller.selectionIndex(), 3u) << "an added object becomes the selection";
    // Removing cyan moves black from index 3 to index 2; it stays selected, as the last check of
    // this test confirms.
    controller.removeObjectAtArrangedObjectIndex(0);
    EXPECT_EQ(names(*rows), (std::vector<std::string>{"magenta", "yellow", "black"}));

    // A change the caller makes itself shows after rearranging.
    std::swap((*rows)[0], (*rows)[1]);
    // The caller's array now starts with yellow, but the controller still shows the arrangement it
    // made before the swap.
    EXPECT_EQ(names(controller.arrangedObjects()).front(), "magenta");
    controller.rearrangeObjects();
    EXPECT_EQ(names(controller.arrangedObjects()).front(), "yellow");
    EXPECT_EQ(names(controller.selectedObjects()), (std::vector<std::string>{"black"}));
}

TEST(ArrayController, AvoidsAnEmptySelection) {
    NSArrayController controller;
    controller.setContent(threeRows());
    EXPECT_EQ(controller.selectionIndex(), 0u) << "new content selects its first object";
    // False tells the caller that the empty selection was refused, and the former index stays in
    // force.
    EXPECT_FALSE(controller.setSelectionIndexes(IndexSet()));
    EXPECT_EQ(controller.selectionIndex(), 0u);

    // Removing the selected object selects the one that takes its place, or the last one.
    controller.setSelectionIndex(1);
    // Magenta at index 1 goes and yellow moves up into index 1. The next removal leaves only cyan,
    // so index 1 no longer exists and the selection falls back to index 0.
    controller.removeSelectedObjects();
    EXPECT_EQ(names(controller.selectedObjects()), (std::vector<std::string>{"yellow"}));
    controller.removeSelectedObjects();
    EXPECT_EQ(names(controller.selectedObjects()), (std::vector<std::string>{"cyan"}));
    controller.removeSelectedObjects();
    EXPECT_FALSE(controller.selectionIndex().has_value()) << "nothing left to select";

    NSArrayController free;
    // Has to come before setContent, which would otherwise select the first object straight away.
    free.setAvoidsEmptySelection(false);
    free.setContent(threeRows());
    EXPECT_FALSE(free.selectionIndex().has_value());
    free.setSelectionIndex(2);
    free.removeSelectedObjects();
    EXPECT_FALSE(free.selectionIndex().has_value());
    EXPECT_TRUE(free.setSelectionIndexes(IndexSet()));
}

TEST(ArrayController, SortsAndFiltersKeepingTheSelectedObject) {
    NSArrayController controller;
    controller.setContent(threeRows());
    controller.setSelectionIndex(2); // yellow
    // Ascending ranks 1, 2, 3 give magenta, yellow, cyan, so the selected yellow moves from index
    // 2 to index 1.
    controller.setSortDescriptors({SortDescriptor{"rank", true}});
    EXPECT_EQ(names(controller.arrangedObjects()),
              (std::vector<std::string>{"magenta", "yellow", "cyan"}));
    EXPECT_EQ(controller.selectionIndex(), 1u) << "the selection follows the object";

    // Drops the row of rank 2, which is the selected yellow, so the selection has to move to a
    // remaining object.
    controller.setFilterPredicate([](const ContentObject& object) {
        const ObjectValue rank = object.valueForKeyPath("rank");
        return rank.propertyList() != nullptr && rank.propertyList()->integer().value_or(0) != 2;
    });
    EXPECT_EQ(names(controller.arrangedObjects()), (std::vector<std::string>{"magenta", "cyan"}));
    EXPECT_EQ(controller.selectionIndex(), 0u) << "a filtered-out selection falls back";
    EXPECT_EQ(controller.content()->size(), 3u) << "filtering leaves the content alone";

    controller.setSortDescriptors({SortDescriptor{"name", false}});
    // An empty function removes the filter. The sort order set just before, while the filter was
    // still active, now applies to all three rows.
    controller.setFilterPredicate({});
    EXPECT_EQ(names(controller.arrangedObjects()),
              (std::vector<std::string>{"yellow", "magenta", "cyan"}));
}

TEST(ArrayController, InsertsAtAnArrangedIndex) {
    auto rows = threeRows();
    NSArrayController controller;
    controller.setContent(rows);
    // Without sorting or filtering, arranged indexes equal content indexes, so black lands at
    // index 1 of the caller's array too.
    controller.insertObjectAtArrangedObjectIndex(row("black", 0), 1);
    EXPECT_EQ(names(*rows), (std::vector<std::string>{"cyan", "black", "magenta", "yellow"}));
    EXPECT_EQ(controller.selectionIndex(), 1u);
    controller.setSelectsInsertedObjects(false);
    // Index 4 equals the number of objects and is still valid: it appends. Index 9 below lies past
    // that limit.
    controller.insertObjectAtArrangedObjectIndex(row("white", 0), 4);
    EXPECT_EQ(names(*rows).back(), "white");
    EXPECT_EQ(controller.selectionIndex(), 1u);
    controller.insertObjectAtArrangedObjectIndex(row("grey", 0), 9);
    EXPECT_EQ(rows->size(), 5u) << "an index beyond the arranged objects changes nothing";
}

// A model object whose "name" can be observed.
class Swatch : public Object,
               public KeyValueObservable,
               public std::enable_shared_from_this<Swatch> {
public:
    std::string className() const override { return "ArrayControllerTestSwatch"; }
    const std::string& name() const { return name_; }
    void setName(std::string name) {
        // Stored before the notice goes out, so an observer that reads name() in response gets the
        // new text.
        name_ = std::move(name);
        didChangeValueForKey(*this, "name");
    }

private:
    std::string name_;
};

// A stand-in control with a string value and a hidden flag.
class Field : public Object {
public:
    std::string className() const override { return "ArrayControllerTestField"; }
    std::string stringValue;
    bool hidden = false;
    // Counts writes through the registered property only; a test that assigns stringValue directly
    // leaves it unchanged.
    int sets = 0;
};

// A stand-in table column.
class Column : public Object {
public:
    std::string className() const override { return "ArrayControllerTestColumn"; }
};

// The registrars are function statics, so every test may call this and the classes are registered
// just once. Their order matters for the last two: NSTableColumn has to exist before the class
// that names it as its base.
void registerBindingClasses() {
    static const ClassRegistrar swatch([] {
        ClassDescription d;
        d.name = "ArrayControllerTestSwatch";
        d.baseName = RootClassName;
        d.properties = {property<Swatch>("name", &Swatch::name, &Swatch::setName)};
        return d;
    }());
    static const ClassRegistrar field([] {
        ClassDescription d;
        d.name = "ArrayControllerTestField";
        d.baseName = RootClassName;
        d.properties = {
            property<Field>(
                "stringValue", [](const Field& f) { return f.stringValue; },
                [](Field& f, std::string text) {
                    f.stringValue = std::move(text);
                    ++f.sets;
                }),
            property<Field>(
                "hidden", [](const Field& f) { return f.hidden; },
                [](Field& f, bool hidden) { f.hidden = hidden; }),
        };
        return d;
    }());
    // The toolkit's table column class, stood in for when this build has none.
    static const ClassRegistrar toolkitColumn([] {
        ClassDescription d;
        d.name = classFromString("NSTableColumn") ? "ArrayControllerTestUnused" : "NSTableColumn";
        d.baseName = RootClassName;
        return d;
    }());
    static const ClassRegistrar column([] {
        ClassDescription d;
        d.name = "ArrayControllerTestColumn";
        d.baseName = "NSTableColumn";
        return d;
    }());
}

TEST(Bindings, CarryAValueBothWays) {
    registerBindingClasses();
    auto swatch = std::make_shared<Swatch>();
    swatch->setName("cyan");
    auto field = std::make_shared<Field>();
    std::string error;
    // The binding is called "value", but what it sets on a Field is the "stringValue" property, as
    // the next check shows.
    ASSERT_TRUE(bind(field, "value", swatch, "name", {}, error)) << error;
    EXPECT_EQ(field->stringValue, "cyan") << "binding reads the value at once";

    swatch->setName("magenta");
    EXPECT_EQ(field->stringValue, "magenta") << "a change of the model reaches the control";

    // Imitates typing: the text changes without the registered setter, so the binding learns of it
    // only from boundValueDidChange.
    field->stringValue = "yellow";
    const int setsBefore = field->sets;
    boundValueDidChange(*field);
    EXPECT_EQ(swatch->name(), "yellow") << "the user's change reaches the model";
    // Writing to the swatch calls setName, which announces a change the field is itself bound to.
    // An unchanged count shows that this notice did not come back as another write.
    EXPECT_EQ(field->sets, setsBefore) << "the write-back does not echo into the control";

    const BindingInfo* info = infoForBinding(*field, "value");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->keyPath, "name");
    // Unbinding leaves the field's last text in place and only stops later changes from arriving.
    unbind(*field, "value");
    swatch->setName("black");
    EXPECT_EQ(field->stringValue, "yellow");
    EXPECT_EQ(infoForBinding(*field, "value"), nullptr);
}

TEST(Bindings, RefuseWhatCannotBeBound) {
    registerBindingClasses();
    auto swatch = std::make_shared<Swatch>();
    auto field = std::make_shared<Field>();
    std::string error;
    EXPECT_FALSE(bind(field, "tint", swatch, "name", {}, error));
    EXPECT_EQ(error, "the class ArrayControllerTestField has no binding \"tint\"");
    // The binding exists this time, but the model has no such key. The refusal must come from bind
    // itself, with the key named in the error.
    EXPECT_FALSE(bind(field, "value", swatch, "colour", {}, error));
    EXPECT_NE(error.find("colour"), std::string::npos) << error;
    // A null model is refused by the return value as well.
    EXPECT_FALSE(bind(field, "value", nullptr, "name", {}, error));
}

TEST(Bindings, FollowAnArrayControllersSelectionAndRows) {
    registerBindingClasses();
    auto first = std::make_shared<Swatch>();
    first->setName("cyan");
    auto second = std::make_shared<Swatch>();
    second->setName("magenta");
    auto controller = std::make_shared<NSArrayController>();
    // New content selects its first object, which is why "selection.name" reads cyan without a
    // selection being set.
    controller->setContent(std::make_shared<ContentArray>(ContentArray{first, second}));

    auto field = std::make_shared<Field>();
    std::string error;
    ASSERT_TRUE(bind(field, "value", controller, "selection.name", {}, error)) << error;
    EXPECT_EQ(field->stringValue, "cyan");
    controller->setSelectionIndex(1);
    EXPECT_EQ(field->stringValue, "magenta") << "the selection change reaches the control";
    field->stringValue = "yellow";
    boundValueDidChange(*field);
    EXPECT_EQ(second->name(), "yellow") << "the control writes to the selected object";

    auto column = std::make_shared<Column>();
    // Under "arrangedObjects" the path delivers one value per row, independent of the selection
    // the field follows.
    ASSERT_TRUE(bind(column, "value", controller, "arrangedObjects.name", {}, error)) << error;
    ASSERT_EQ(boundRowCount(*column), 2u);
    // Row 1 is the second swatch, renamed from magenta by the field's write above.
    EXPECT_EQ(*boundRowValue(*column, 1).propertyList()->string(), "yellow");
    // With two rows the valid indexes are 0 and 1; the first one past the end gives nil rather
    // than an error.
    EXPECT_TRUE(boundRowValue(*column, 2).isNil());
    EXPECT_EQ(boundArrayController(*column), controller);
    controller->removeObjectAtArrangedObjectIndex(0);
    EXPECT_EQ(boundRowCount(*column), 1u);
}

TEST(Bindings, ReadArrangedObjectsAsAList) {
    registerBindingClasses();
    auto controller = std::make_shared<NSArrayController>();
    controller->setContent(threeRows());
    ObjectValue value;
    std::string error;
    ASSERT_TRUE(valueForBindingKeyPath(controller, "arrangedObjects.name", value, error));
    // A key behind "arrangedObjects" gathers the rows' values into one property list array, in
    // arranged order, so index 2 is yellow.
    const PropertyList::Array* list = value.propertyList()->array();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ(*(*list)[2].string(), "yellow");
}

} // namespace

// The toolkit's classes in the class registry: every class is found by name with its base,
// made by its factory, and declares the platform's own properties and actions (a text field
// has no setTitle:, a button has), with the nib forms of frames, enumerations and keys.
#include "appkitfixture.h"
#include "platform/foundation/keyvalue.h"

namespace {

using namespace platform;

// One row of the class table: a registered name and the name of its direct superclass. A more
// distant ancestor would fail, as the test compares one step up. The rows so check the tree link
// by link, for example NSOpenPanel to NSSavePanel, NSSavePanel to NSPanel, NSPanel to NSWindow.
struct ClassCase {
    const char* name;
    const char* base;
};

// Adds nothing to the base; it gives the suite its name and fixes the parameter type. The selector
// suite below does the same with its own row type.
class ToolkitClasses : public ::testing::TestWithParam<ClassCase> {};

TEST_P(ToolkitClasses, AreRegisteredWithTheirBaseAndMadeByName) {
    const ClassCase& c = GetParam();
    Class cls = classFromString(c.name);
    // Stops here for an unknown name, before the superclass of a class that wasn't found is asked
    // for.
    ASSERT_TRUE(cls) << c.name;
    EXPECT_EQ(cls.superclass().name(), c.base);
    // There is one shared application object per process, so the test makes no second one; for
    // this row just the lookup and the base are checked.
    if (std::string(c.name) != "NSApplication") {
        auto object = cls.instantiate();
        ASSERT_NE(object, nullptr) << c.name;
        // Asks the new object itself for its name, which catches a factory that builds the wrong
        // type: a NSPanel entry that made a plain NSWindow would answer "NSWindow".
        EXPECT_EQ(object->className(), c.name);
    }
}

// A new toolkit class needs a row here to be covered. The last argument turns the class name into
// the test's name, so a class may be listed once: the test framework refuses duplicate names.
INSTANTIATE_TEST_SUITE_P(
    All, ToolkitClasses,
    ::testing::Values(
        ClassCase{"NSResponder", "NSObject"}, ClassCase{"NSView", "NSResponder"},
        ClassCase{"NSControl", "NSView"}, ClassCase{"NSCell", "NSObject"},
        ClassCase{"NSActionCell", "NSCell"}, ClassCase{"NSTextFieldCell", "NSActionCell"},
        ClassCase{"NSSecureTextFieldCell", "NSTextFieldCell"},
        ClassCase{"NSButtonCell", "NSActionCell"}, ClassCase{"NSTextField", "NSControl"},
        ClassCase{"NSSecureTextField", "NSTextField"}, ClassCase{"NSButton", "NSControl"},
        ClassCase{"NSBox", "NSView"}, ClassCase{"NSImageView", "NSControl"},
        ClassCase{"NSStepper", "NSControl"}, ClassCase{"NSClipView", "NSView"},
        ClassCase{"NSScrollView", "NSView"}, ClassCase{"NSTextView", "NSView"},
        ClassCase{"NSWindow", "NSResponder"}, ClassCase{"NSPanel", "NSWindow"},
        ClassCase{"NSSavePanel", "NSPanel"}, ClassCase{"NSOpenPanel", "NSSavePanel"},
        ClassCase{"NSApplication", "NSResponder"}, ClassCase{"NSAlert", "NSObject"},
        ClassCase{"NSEvent", "NSObject"}),
    [](const ::testing::TestParamInfo<ClassCase>& info) { return std::string(info.param.name); });

// A row with answers set to false matters as much as one with true: it pins down that a class does
// not offer a selector which a related class has.
struct SelectorCase {
    const char* className;
    const char* selector;
    bool answers;
};

class ToolkitSelectors : public ::testing::TestWithParam<SelectorCase> {};

TEST_P(ToolkitSelectors, FollowThePlatformsSet) {
    const SelectorCase& c = GetParam();
    auto object = classFromString(c.className).instantiate();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(respondsToSelector(*object, c.selector), c.answers)
        << c.className << " " << c.selector;
}

// The pairs show where a selector starts or stops: setTitle: is answered by a button, a box and a
// window but not by a text field or a stepper, and setEnabled: is not answered by a plain view.
// Getters are listed under their own spelling, isEditable and isHidden.
INSTANTIATE_TEST_SUITE_P(All, ToolkitSelectors,
                         ::testing::Values(SelectorCase{"NSTextField", "setTitle:", false},
                                           SelectorCase{"NSTextField", "setStringValue:", true},
                                           SelectorCase{"NSTextField", "setEditable:", true},
                                           SelectorCase{"NSTextField", "isEditable", true},
                                           SelectorCase{"NSTextField", "setState:", false},
                                           SelectorCase{"NSButton", "setTitle:", true},
                                           SelectorCase{"NSButton", "setState:", true},
                                           SelectorCase{"NSButton", "setKeyEquivalent:", true},
                                           SelectorCase{"NSButton", "performClick:", true},
                                           SelectorCase{"NSButton", "setEditable:", false},
                                           SelectorCase{"NSBox", "setTitle:", true},
                                           SelectorCase{"NSBox", "setStringValue:", false},
                                           SelectorCase{"NSView", "setHidden:", true},
                                           SelectorCase{"NSView", "isHidden", true},
                                           SelectorCase{"NSView", "setFrame:", true},
                                           SelectorCase{"NSView", "setTag:", true},
                                           SelectorCase{"NSView", "setEnabled:", false},
                                           SelectorCase{"NSStepper", "setMaxValue:", true},
                                           SelectorCase{"NSStepper", "setTitle:", false},
                                           SelectorCase{"NSImageView", "setImage:", true},
                                           SelectorCase{"NSWindow", "performClose:", true},
                                           SelectorCase{"NSWindow", "setTitle:", true},
                                           SelectorCase{"NSScrollView", "setDocumentView:", true}),
                         [](const ::testing::TestParamInfo<SelectorCase>& info) {
                             // Builds a name from class and selector, as "NSTextField" and
                             // "setTitle:" give "NSTextField_setTitle". The colon is dropped
                             // because test names may hold only letters, digits and underscores.
                             // Two selectors of one class that differ just in colons would get the
                             // same name and clash.
                             std::string name = std::string(info.param.className) + "_";
                             for (const char* p = info.param.selector; *p != '\0'; ++p) {
                                 // The cast is needed because isalnum is undefined for a negative
                                 // char.
                                 if (std::isalnum(static_cast<unsigned char>(*p)) != 0) {
                                     name += *p;
                                 }
                             }
                             return name;
                         });

TEST(ToolkitProperties, TakeTheNibFormsOfTheirValues) {
    auto button = std::dynamic_pointer_cast<NSButton>(classFromString("NSButton").instantiate());
    ASSERT_NE(button, nullptr);
    std::string error;
    // The plain form lists x, y, width and height, so this is a 200 by 26 frame at 20, 280. The
    // braces form below groups the same four numbers as origin and size.
    ASSERT_TRUE(setValueForKey(*button, "frame", ObjectValue("20 280 200 26"), error)) << error;
    EXPECT_TRUE(NSEqualRects(button->frame(), NSMakeRect(20, 280, 200, 26)));
    ASSERT_TRUE(setValueForKey(*button, "frame", ObjectValue("{{1, 2}, {3, 4}}"), error)) << error;
    EXPECT_TRUE(NSEqualRects(button->frame(), NSMakeRect(1, 2, 3, 4)));
    // Three numbers make no rectangle. The call returns false and puts the reason in error, which
    // is read straight away because the same string serves every call of this test.
    EXPECT_FALSE(setValueForKey(*button, "frame", ObjectValue("1 2 3"), error));
    EXPECT_NE(error.find("rectangle"), std::string::npos) << error;
    // An enumeration is taken by name or by number: "switch" gives Switch and 4 gives Radio. A
    // word outside the set, such as "sideways", is refused and not turned into a default.
    ASSERT_TRUE(setValueForKey(*button, "buttonType", ObjectValue("switch"), error)) << error;
    EXPECT_EQ(button->buttonType(), NSButtonType::Switch);
    ASSERT_TRUE(setValueForKey(*button, "buttonType", ObjectValue(4), error)) << error;
    EXPECT_EQ(button->buttonType(), NSButtonType::Radio);
    EXPECT_FALSE(setValueForKey(*button, "buttonType", ObjectValue("sideways"), error));
    // Key names are translated on the way in: the word "return" is stored as the single carriage
    // return character.
    ASSERT_TRUE(setValueForKey(*button, "keyEquivalent", ObjectValue("return"), error)) << error;
    EXPECT_EQ(button->keyEquivalent(), "\r");
    ASSERT_TRUE(setValueForKey(*button, "state", ObjectValue(1), error)) << error;
    EXPECT_EQ(button->state(), NSControlStateValueOn);
    ASSERT_TRUE(setValueForKey(*button, "hidden", ObjectValue(true), error)) << error;
    EXPECT_TRUE(button->isHidden());
    ASSERT_TRUE(setValueForKey(*button, "tag", ObjectValue(5), error)) << error;
    EXPECT_EQ(button->tag(), 5);
    // The tag set on the button must also be seen on its cell, so the two can't drift apart.
    EXPECT_EQ(button->cell()->tag(), 5);
    ASSERT_TRUE(setValueForKey(*button, "alignment", ObjectValue("center"), error)) << error;
    EXPECT_EQ(button->alignment(), NSTextAlignment::Center);

    auto field = classFromString("NSTextField").instantiate();
    // Agrees with the selector table: a text field doesn't answer setTitle:, so the key is refused
    // here too.
    EXPECT_FALSE(setValueForKey(*field, "title", ObjectValue("x"), error));
    ASSERT_TRUE(setValueForKey(*field, "stringValue", ObjectValue("typed"), error)) << error;
    ObjectValue value;
    // Reads the text back through the same key; it arrives as a property list string inside the
    // value.
    ASSERT_TRUE(valueForKey(*field, "stringValue", value, error));
    EXPECT_EQ(*value.propertyList()->string(), "typed");
    // The text "NO" is taken as a boolean, the form in which a nib writes it.
    ASSERT_TRUE(setValueForKey(*field, "enabled", ObjectValue("NO"), error)) << error;
    EXPECT_FALSE(std::dynamic_pointer_cast<NSTextField>(field)->isEnabled());
}

TEST(ToolkitActions, ArePerformedBySelector) {
    // The window is shown first, so that isClosed afterwards reports the effect of the selector on
    // an open window. The null passed to performSelector is the sender.
    auto window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 100, 100));
    window->makeKeyAndOrderFront(nullptr);
    std::string error;
    ASSERT_TRUE(performSelector(*window, "performClose:", nullptr, error)) << error;
    EXPECT_TRUE(window->isClosed());
    // Clears the state of the shared application, which the key window has touched, so later tests
    // don't start with it.
    NSApplication::sharedApplication()->resetForTesting();
}

} // namespace

namespace {

using namespace platform;

// Takes both delegate roles and overrides none of their calls, so one object can serve the window
// and the field. It has no registrar here: the test makes it directly, and an outlet must accept
// it for the interfaces it implements, not for a registered name.
class Watcher : public Object, public NSWindowDelegate, public NSTextFieldDelegate {
public:
    std::string className() const override { return "QZTestWatcher"; }
};

TEST(ToolkitProperties, DelegateOutletsTakeObjectsThatAnswerTheDelegatesCalls) {
    auto window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 100, 100));
    auto field = std::make_shared<NSTextField>();
    auto watcher = std::make_shared<Watcher>();
    std::string error;
    ASSERT_TRUE(setValueForKey(*window, "delegate", ObjectValue(watcher), error)) << error;
    // The getter returns the delegate interface, which is just one part of the object, so it is
    // cast back to Watcher before the two are compared.
    EXPECT_EQ(std::dynamic_pointer_cast<Watcher>(window->delegate()), watcher);
    ASSERT_TRUE(setValueForKey(*field, "delegate", ObjectValue(watcher), error)) << error;
    EXPECT_EQ(std::dynamic_pointer_cast<Watcher>(field->delegate()), watcher);
    ObjectValue read;
    ASSERT_TRUE(valueForKey(*window, "delegate", read, error));
    EXPECT_EQ(read.object(), watcher);
    // An object that answers none of the calls is refused; nil clears.
    EXPECT_FALSE(setValueForKey(*window, "delegate", ObjectValue(field), error));
    // The field is a toolkit object but no window delegate; the message must name the key that
    // refused it.
    EXPECT_NE(error.find("delegate"), std::string::npos) << error;
    ASSERT_TRUE(setValueForKey(*window, "delegate", ObjectValue(), error)) << error;
    EXPECT_EQ(window->delegate(), nullptr);
    // Held weakly.
    ASSERT_TRUE(setValueForKey(*window, "delegate", ObjectValue(watcher), error)) << error;
    // The delegate was set again just above because nil had cleared it. Without that step the null
    // check below would pass on an outlet that was already empty and prove nothing about
    // ownership.
    watcher.reset();
    EXPECT_EQ(window->delegate(), nullptr);
}

} // namespace

// The class registry and key-value access: registered classes by name and their subclass tests,
// typed properties set and read by name (numbered families, inherited keys, nil, wrong types,
// unknown keys), selector tests, actions by name, the once-per-class hook, and a class that a
// module loaded with dlopen registers.
#include "platform/foundation/classregistry.h"
#include "platform/foundation/keyvalue.h"

#include <array>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using platform::ObjectValue;
using platform::PropertyList;

// The file describes two classes, a control and a button derived from it, and registers them
// through static objects, so they are known by name before the tests use them. The tests then
// write and read by key, selector or path and compare the outcome with the typed getters, the
// counters or the error text. The hook counters and the order text belong to the whole process and
// are not reset, so their checks must hold in whatever order the tests run. The last test repeats
// the round trip with a class from a loaded module.
int controlHookRuns = 0;
int buttonHookRuns = 0;
// Each hook appends its word and a space. It is defined above the registrars, so it is constructed
// before them.
std::string hookOrder;

// Holds one property for each kind of value under test: string, boolean, int, double, weak object
// and optional string.
class TestControl : public platform::Object {
public:
    // Key access finds the description through this text, so it must equal the name in
    // controlDescription().
    std::string className() const override { return "QZTestControl"; }

    std::string title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    double scale() const { return scale_; }
    void setScale(double scale) { scale_ = scale; }
    // The control does not own its delegate; once the last owner lets go, the weak pointer is
    // empty and the key reads nil.
    std::weak_ptr<platform::Object> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<platform::Object> delegate) { delegate_ = std::move(delegate); }
    // Entries count from one: n must lie in 1 to 20, and attrValue20 is slot 19. The registered
    // family keeps key access within that range.
    std::optional<std::string> attrValue(int n) const { return attrValues_[n - 1]; }
    void setAttrValue(int n, std::optional<std::string> value) { attrValues_[n - 1] = value; }
    bool isSortable() const { return sortable_; }
    void setSortable(bool sortable) { sortable_ = sortable; }

    void changed(const std::shared_ptr<platform::Object>& sender) {
        ++actionCount;
        // This is an owning reference, unlike the delegate, so the last sender lives at least as
        // long as the control or until the next action.
        lastSender = sender;
    }

    int actionCount = 0;
    std::shared_ptr<platform::Object> lastSender;

private:
    std::string title_;
    bool enabled_ = true;
    int tag_ = 0;
    double scale_ = 1.0;
    std::weak_ptr<platform::Object> delegate_;
    // The size must agree with the count given to numberedProperties. Entries start without a
    // value, which is what makes an unset key read nil.
    std::array<std::optional<std::string>, 20> attrValues_{};
    bool sortable_ = true;
};

// Describes only one key and one action of its own; everything else a test asks of a button has to
// be found in the description of its base.
class TestButton : public TestControl {
public:
    std::string className() const override { return "QZTestButton"; }
    std::string keyEquivalent() const { return keyEquivalent_; }
    void setKeyEquivalent(std::string key) { keyEquivalent_ = std::move(key); }
    // The sender is ignored, so a null one is fine here.
    void performClick(const std::shared_ptr<platform::Object>&) { ++clicks; }
    int clicks = 0;

private:
    std::string keyEquivalent_;
};

// Builds a fresh description on every call, which lets a test offer the same name to the registry
// a second time.
platform::ClassDescription controlDescription() {
    // The superclass is given by name and not by reference, so it need not be registered yet.
    platform::ClassDescription d{"QZTestControl", platform::RootClassName,
                                 platform::factoryOf<TestControl>(), {}, {}, {}};
    // The getter's selector is the key itself unless a name is passed, as for sortable: the key
    // stays "sortable" while the selector is "isSortable". The setter's selector comes from the
    // key in both cases.
    d.properties = {
        platform::property<TestControl>("title", &TestControl::title, &TestControl::setTitle),
        platform::property<TestControl>("enabled", &TestControl::enabled,
                                        &TestControl::setEnabled),
        platform::property<TestControl>("tag", &TestControl::tag, &TestControl::setTag),
        platform::property<TestControl>("scale", &TestControl::scale, &TestControl::setScale),
        platform::property<TestControl>("delegate", &TestControl::delegate,
                                        &TestControl::setDelegate),
        platform::property<TestControl>("sortable", &TestControl::isSortable,
                                        &TestControl::setSortable, "isSortable"),
    };
    // One pair of accessors serves twenty keys, attrValue1 to attrValue20; the number in the key
    // arrives as n.
    auto family = platform::numberedProperties<TestControl>(
        "attrValue", 20, [](const TestControl& c, int n) { return c.attrValue(n); },
        [](TestControl& c, int n, std::optional<std::string> v) { c.setAttrValue(n, v); });
    // Appended after the assignment above, which would otherwise replace the family.
    d.properties.insert(d.properties.end(), family.begin(), family.end());
    d.actions = {platform::action<TestControl>("changed:", &TestControl::changed)};
    // The hook captures nothing and touches only the counters of this file, so it can run at any
    // later time.
    d.initialize = [] {
        ++controlHookRuns;
        hookOrder += "control ";
    };
    return d;
}

platform::ClassDescription buttonDescription() {
    // The second name must match the one in controlDescription() exactly, since the chain of
    // superclasses is followed by name.
    platform::ClassDescription d{"QZTestButton", "QZTestControl", platform::factoryOf<TestButton>(),
                                 {}, {}, {}};
    d.properties = {platform::property<TestButton>("keyEquivalent", &TestButton::keyEquivalent,
                                                   &TestButton::setKeyEquivalent)};
    d.actions = {platform::action<TestButton>("performClick:", &TestButton::performClick)};
    d.initialize = [] {
        ++buttonHookRuns;
        hookOrder += "button ";
    };
    return d;
}

// Registered from this file, the way each class registers from its own source; the button
// comes first so that a base registered later is still found.
const platform::ClassRegistrar buttonRegistrar(buttonDescription());
// Objects in one file are initialized in the order of their definitions, so this registration runs
// after the button's.
const platform::ClassRegistrar controlRegistrar(controlDescription());

TEST(ClassRegistry, FindsClassesByNameAndAnswersSubclassTests) {
    ASSERT_TRUE(buttonRegistrar.registered());
    platform::Class button = platform::classFromString("QZTestButton");
    ASSERT_TRUE(button);
    // The base is found although it was registered after the button.
    EXPECT_EQ(button.superclass().name(), "QZTestControl");
    EXPECT_EQ(button.superclass().superclass().name(), platform::RootClassName);
    EXPECT_TRUE(platform::isSubclassOf("QZTestButton", "QZTestControl"));
    // A class counts as a subclass of itself.
    EXPECT_TRUE(platform::isSubclassOf("QZTestButton", "QZTestButton"));
    EXPECT_TRUE(platform::isSubclassOf("QZTestButton", platform::RootClassName));
    EXPECT_FALSE(platform::isSubclassOf("QZTestControl", "QZTestButton"));
    // An unknown name on either side of a question is an ordinary false, not an error.
    EXPECT_FALSE(platform::isSubclassOf("QZTestButton", "NoSuchClass"));
    EXPECT_FALSE(platform::classFromString("NoSuchClass"));
    // The whole name must match; a text that merely ends in a registered name finds nothing.
    EXPECT_FALSE(platform::classFromString("QZ52M7K4_CLS_QZTestButton"));
    // The first registration of a name stays.
    platform::ClassDescription again = controlDescription();
    // Without a factory this description could not make an object, so the instance made below
    // proves that the first one is still in use.
    again.factory = {};
    EXPECT_FALSE(platform::ClassRegistry::shared().registerClass(std::move(again)));
    EXPECT_TRUE(platform::classFromString("QZTestControl").instantiate() != nullptr);
}

TEST(ClassRegistry, InstantiatesByNameAndRunsEachHookOnceBaseFirst) {
    auto made = platform::classFromString("QZTestButton").instantiate();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->className(), "QZTestButton");
    EXPECT_TRUE(platform::isKindOfClass(*made, "QZTestControl"));
    // The cast shows that the factory made a real TestButton and not just an object that reports
    // the name.
    EXPECT_NE(std::dynamic_pointer_cast<TestButton>(made), nullptr);
    // A second instance must not run the hooks again; the counts below would then be 2.
    auto second = platform::classFromString("QZTestButton").instantiate();
    ASSERT_NE(second, nullptr);
    // The count is 1 even if another test made a control earlier, because the hook runs once per
    // process and not once per test.
    EXPECT_EQ(controlHookRuns, 1);
    EXPECT_EQ(buttonHookRuns, 1);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test:
    // the base's hook ran before the button's.
    EXPECT_EQ(hookOrder.rfind("control button", 0), 0u) << hookOrder;
    // The root class can be looked up but has no instances of its own.
    EXPECT_EQ(platform::classFromString(platform::RootClassName).instantiate(), nullptr);
}

struct KeyCase {
    const char* key;
    ObjectValue value;
    bool accepted;
    ObjectValue readBack; // nil: not read back
};

// All rows act on the same button in turn, so a row starts from what the rows before it left
// behind.
TEST(KeyValue, SetsAndReadsPropertiesByName) {
    auto button = std::make_shared<TestButton>();
    const std::string longText(300, 'x');
    // The order of the rows matters: each accepted write changes the stored value, so a write that
    // was silently dropped would show when read back. For example, enabled starts true and goes
    // false, true, false, true, false. In "-0001" the sign and the zeros are skipped and the 1
    // decides.
    const KeyCase cases[] = {
        {"title", "Print", true, "Print"},
        {"title", ObjectValue(), true, ""},                 // nil empties a string
        {"title", 12, false, {}},                           // wrong type
        {"enabled", false, true, false},
        {"enabled", "YES", true, true},                     // strings convert as the platform's
        {"enabled", "  no", true, false},
        {"enabled", "-0001", true, true},
        {"enabled", 0, true, false},
        {"enabled", ObjectValue(), false, {}},              // nil for a boolean
        {"tag", 7, true, 7},
        {"tag", "  42abc", true, 42},
        {"tag", 2.9, true, 2},                              // truncated
        {"tag", 1e12, false, {}},                           // beyond int
        {"tag", PropertyList(PropertyList::Array{}), false, {}},
        {"scale", "0.25", true, 0.25},
        {"scale", true, true, 1.0},
        {"scale", ObjectValue(), false, {}},
        {"keyEquivalent", "\r", true, "\r"},                // own key of the subclass
        {"attrValue1", "first", true, "first"},             // numbered family
        {"attrValue20", longText, true, ObjectValue(longText)},
        {"attrValue21", "beyond", false, {}},               // the family has twenty
        {"attrValue0", "below", false, {}},
        {"sortable", "NO", true, false},
        {"noSuchKey", "x", false, {}},
        {"", "x", false, {}},
    };
    for (const KeyCase& c : cases) {
        std::string error;
        const bool set = platform::setValueForKey(*button, c.key, c.value, error);
        EXPECT_EQ(set, c.accepted) << c.key << " " << error;
        if (!c.accepted) {
            // The error names the object's own class even when the key is inherited, and quotes
            // the key; for the empty key that means a bare pair of quotes.
            EXPECT_NE(error.find("QZTestButton"), std::string::npos) << error;
            EXPECT_NE(error.find(std::string("\"") + c.key + "\""), std::string::npos) << error;
            continue;
        }
        if (c.readBack.isNil()) {
            continue;
        }
        ObjectValue got;
        ASSERT_TRUE(platform::valueForKey(*button, c.key, got, error)) << error;
        // Must stop the test on null, because the comparison below dereferences the pointer.
        ASSERT_NE(got.propertyList(), nullptr) << c.key;
        EXPECT_TRUE(*got.propertyList() == *c.readBack.propertyList()) << c.key;
    }
    // The last accepted tag was 2.9, cut to 2; the refused 1e12 and the refused array must have
    // left it alone.
    EXPECT_EQ(button->tag(), 2);
}

TEST(KeyValue, NumberedFamilyEntryGoesBackToNilAndUnsetOnesReadNil) {
    auto control = std::make_shared<TestControl>();
    std::string error;
    // Stores a value first, so that the nil written next has something to clear.
    ASSERT_TRUE(platform::setValueForKey(*control, "attrValue3", "x", error));
    ASSERT_TRUE(platform::setValueForKey(*control, "attrValue3", ObjectValue(), error));
    // Starts as a text so that a read which succeeds without writing its result is noticed.
    ObjectValue got = "not nil";
    ASSERT_TRUE(platform::valueForKey(*control, "attrValue3", got, error));
    EXPECT_TRUE(got.isNil());
    ASSERT_TRUE(platform::valueForKey(*control, "attrValue7", got, error));
    EXPECT_TRUE(got.isNil());
}

TEST(KeyValue, ObjectPropertiesAreWeakAndTypeChecked) {
    auto control = std::make_shared<TestControl>();
    std::string error;
    {
        auto delegate = std::make_shared<TestButton>();
        ASSERT_TRUE(platform::setValueForKey(*control, "delegate", ObjectValue(delegate), error));
        // Declared inside the block so that no reference it may hold outlives the delegate.
        ObjectValue got;
        ASSERT_TRUE(platform::valueForKey(*control, "delegate", got, error));
        EXPECT_EQ(got.object(), delegate);
    }
    // The delegate's only owner ended with the block. Reading the key still succeeds and gives
    // nil.
    ObjectValue gone;
    ASSERT_TRUE(platform::valueForKey(*control, "delegate", gone, error));
    EXPECT_TRUE(gone.isNil());
    // An object for a string property is a wrong type.
    auto other = std::make_shared<TestControl>();
    EXPECT_FALSE(platform::setValueForKey(*control, "title", ObjectValue(other), error));
    // The word "object" marks this as the refused value's class; the target here has the same
    // class name.
    EXPECT_NE(error.find("object QZTestControl"), std::string::npos) << error;
}

TEST(KeyValue, UnregisteredClassIsAnErrorNamingIt) {
    // Derives from Object properly but has no description, so only its className can identify it
    // in the error.
    struct Stranger : platform::Object {
        std::string className() const override { return "QZStranger"; }
    } stranger;
    std::string error;
    ObjectValue got;
    EXPECT_FALSE(platform::valueForKey(stranger, "title", got, error));
    EXPECT_NE(error.find("QZStranger"), std::string::npos);
    EXPECT_FALSE(platform::respondsToSelector(stranger, "title"));
}

TEST(KeyValue, KeyPathWalksObjectsAndDictionaries) {
    auto owner = std::make_shared<TestControl>();
    auto delegate = std::make_shared<TestButton>();
    delegate->setTitle("inner");
    // The control keeps only a weak pointer; the local variable holds the delegate alive through
    // the loop.
    owner->setDelegate(delegate);
    PropertyList::Dictionary row{{"name", "A4"}, {"size", PropertyList::Dictionary{{"w", 595}}}};
    PropertyList rows(PropertyList::Array{PropertyList(row),
                                          PropertyList(PropertyList::Dictionary{{"name", "A3"}})});
    struct PathCase {
        ObjectValue start;
        const char* path;
        bool ok;
        ObjectValue expected;
    };
    // A missing dictionary key gives nil, and nil absorbs the rest of the path, so "missing.w"
    // succeeds. An array applies the key to each element and collects the answers. An unknown key
    // of an object, a step into a string and an empty step between two dots are errors.
    const PathCase cases[] = {
        {ObjectValue(owner), "delegate.title", true, "inner"},
        {ObjectValue(PropertyList(row)), "size.w", true, 595},
        {ObjectValue(PropertyList(row)), "missing.w", true, ObjectValue()},
        {ObjectValue(rows), "name", true, PropertyList(PropertyList::Array{"A4", "A3"})},
        {ObjectValue(), "anything.at.all", true, ObjectValue()},
        {ObjectValue(owner), "delegate.noSuchKey", false, {}},
        {ObjectValue(PropertyList(row)), "name.length", false, {}},
        {ObjectValue(owner), "delegate..title", false, {}},
    };
    for (const PathCase& c : cases) {
        ObjectValue got;
        std::string error;
        ASSERT_EQ(platform::valueForKeyPath(c.start, c.path, got, error), c.ok)
            << c.path << " " << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        // Nil is checked separately because the other branch needs a property list to compare.
        if (c.expected.isNil()) {
            EXPECT_TRUE(got.isNil()) << c.path;
        } else {
            ASSERT_NE(got.propertyList(), nullptr) << c.path;
            EXPECT_TRUE(*got.propertyList() == *c.expected.propertyList()) << c.path;
        }
    }
}

TEST(KeyValue, RespondsToGettersSettersAndActions) {
    TestButton button;
    TestControl control;
    // A setter answers to "set", the key with its first letter raised, and a colon. Case and colon
    // both count, so "settitle:" and "title:" fail. Actions are inherited downwards only: the
    // button answers "changed:", the control does not answer "performClick:".
    const struct {
        const platform::Object* object;
        const char* selector;
        bool answers;
    } cases[] = {
        {&button, "title", true},          {&button, "setTitle:", true},
        {&button, "changed:", true},       {&button, "performClick:", true},
        {&control, "performClick:", false}, {&control, "keyEquivalent", false},
        {&button, "isSortable", true},     {&button, "sortable", false},
        {&button, "setSortable:", true},   {&button, "setAttrValue20:", true},
        {&button, "setAttrValue21:", false}, {&button, "settitle:", false},
        {&button, "title:", false},        {&button, "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::respondsToSelector(*c.object, c.selector), c.answers) << c.selector;
    }
}

TEST(KeyValue, PerformsActionsByNameWithSender) {
    auto button = std::make_shared<TestButton>();
    auto sender = std::make_shared<TestControl>();
    std::string error;
    ASSERT_TRUE(platform::performSelector(*button, "changed:", sender, error)) << error;
    ASSERT_TRUE(platform::performSelector(*button, "performClick:", nullptr, error)) << error;
    EXPECT_EQ(button->actionCount, 1);
    EXPECT_EQ(button->lastSender, sender);
    EXPECT_EQ(button->clicks, 1);
    // The button responds to "title", but a getter is not an action and cannot be performed.
    EXPECT_FALSE(platform::performSelector(*button, "title", nullptr, error));
    EXPECT_NE(error.find("QZTestButton"), std::string::npos);
    EXPECT_NE(error.find("\"title\""), std::string::npos);
}

TEST(KeyValue, TextConversionsFollowThePlatform) {
    EXPECT_TRUE(platform::textBoolValue("yes"));
    EXPECT_TRUE(platform::textBoolValue("True"));
    // The space, the sign and the zeros are skipped; the 7 makes it true.
    EXPECT_TRUE(platform::textBoolValue(" +007"));
    EXPECT_FALSE(platform::textBoolValue("0"));
    EXPECT_FALSE(platform::textBoolValue("no"));
    EXPECT_FALSE(platform::textBoolValue(""));
    // Reads the longest number at the start, -1.5 times 100, and ignores the x.
    EXPECT_DOUBLE_EQ(platform::textDoubleValue("  -1.5e2x"), -150.0);
    // Words for infinity are not numbers here, whereas the C function strtod would accept this
    // one.
    EXPECT_DOUBLE_EQ(platform::textDoubleValue("inf"), 0.0);
    EXPECT_DOUBLE_EQ(platform::textDoubleValue(".5"), 0.5);
    EXPECT_EQ(platform::textIntegerValue("-12.7"), -12);
    // A number too large for 64 bits stops at the limit instead of wrapping round.
    EXPECT_EQ(platform::textIntegerValue("99999999999999999999"), INT64_MAX);
    EXPECT_EQ(platform::textIntegerValue("abc"), 0);
}

// A module loaded with dlopen (as the print-dialog host loads the plug-in) registers its class
// into the host's registry; the host finds it by name, makes it and reads it by key; the class
// goes when the module is unloaded.
TEST(ClassRegistry, ClassOfADlopenedModuleIsFoundFromTheHost) {
    // The name must be unknown beforehand, or finding it later would not show that the module
    // registered it.
    ASSERT_FALSE(platform::classFromString("QZModulePrincipal"));
    // Loading runs the module's static initializers before dlopen returns. With RTLD_LOCAL its
    // symbols are not offered to libraries loaded later, so the host reaches the class through the
    // registry alone.
    void* module = dlopen(QZ_REGISTRY_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    {
        platform::Class principal = platform::classFromString("QZModulePrincipal");
        ASSERT_TRUE(principal);
        EXPECT_TRUE(principal.isSubclassOfClass(platform::classFromString(platform::RootClassName)));
        // The object's code lives in the module, so it must be destroyed before dlclose; the
        // enclosing block sees to that.
        auto made = principal.instantiate();
        ASSERT_NE(made, nullptr);
        ObjectValue greeting;
        std::string error;
        ASSERT_TRUE(platform::valueForKey(*made, "greeting", greeting, error)) << error;
        EXPECT_EQ(*greeting.propertyList()->string(), "hello from the module");
    }
    EXPECT_EQ(dlclose(module), 0);
    // An entry left behind would refer to code that is no longer loaded.
    EXPECT_FALSE(platform::classFromString("QZModulePrincipal"));
}

} // namespace

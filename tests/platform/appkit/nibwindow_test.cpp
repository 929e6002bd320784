// Nibs of real toolkit windows and controls: a button's action reaches its nib target when the
// user clicks it, a text field bound to a model key shows the model's value and writes the
// user's edit back, and the application loads its main nib from the main bundle.
#include "platform/appkit/application.h"
#include "platform/appkit/arraycontroller.h"
#include "platform/appkit/bindings.h"
#include "platform/appkit/button.h"
#include "platform/appkit/controllers.h"
#include "platform/appkit/matrix.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/nibloader.h"
#include "platform/appkit/popupbutton.h"
#include "platform/appkit/tabview.h"
#include "platform/appkit/testing/bundlebuilder.h"
#include "platform/appkit/testing/uidriver.h"
#include "platform/appkit/textfield.h"
#include "platform/appkit/window.h"
#include "tests/platform/appkit/nibprobes.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;
using nibtest::Probe;

// A model object whose "name" can be observed.
class Model : public Object, public KeyValueObservable {
public:
    std::string className() const override { return "NibTestModel"; }
    const std::string& name() const { return name_; }
    // The name is stored before the change is announced, so an observer that reads name() in
    // response gets the new value. Announcing first would leave a bound field showing the old one.
    // Setting an equal name is announced as well.
    void setName(std::string name) {
        name_ = std::move(name);
        didChangeValueForKey(*this, "name");
    }

private:
    std::string name_;
};

// Being at namespace scope, this registers the class during static initialisation, while the
// probes wait for SetUp. The property key "name" must stay equal to the key that setName announces
// and to the last part of the key paths in the nibs below.
const ClassRegistrar modelRegistrar([] {
    ClassDescription d;
    d.name = "NibTestModel";
    d.baseName = RootClassName;
    d.factory = factoryOf<Model>();
    d.properties = {property<Model>("name", &Model::name, &Model::setName)};
    return d;
}());

class NibWindowTest : public ::testing::Test {
protected:
    void SetUp() override { nibtest::registerProbes(); }
    // The application and the main bundle are shared by the whole process, so they are put back
    // after each test, even one that a failed ASSERT cut short. Otherwise the main nib name and
    // bundle of one test would leak into the next.
    void TearDown() override {
        NSApp()->resetForTesting();
        setMainBundle(nullptr);
    }
};

// The two placeholders stand for objects the caller supplies: "owner" comes from options.owner and
// "model" from the externalObjects entry with the same key. The binding and the action name no
// source, as they belong to the element around them. The field covers x 20 to 220 and y 150 to
// 172, the button x 200 to 280 and y 20 to 50, so they don't overlap and a click meant for one
// can't land on the other.
const char* const kFormNib = R"(<nib version="1">
  <placeholder id="owner" class="NibTestProbe"/>
  <placeholder id="model" class="NibTestModel"/>
  <window id="w" title="Form" frame="100 100 300 200">
    <contentView>
      <view id="content" class="NSView" frame="0 0 300 200">
        <subviews>
          <view id="name" class="NSTextField" frame="20 150 200 22">
            <binding property="value" destination="model" keyPath="name"/>
          </view>
          <view id="ok" class="NSButton" frame="200 20 80 30" title="OK">
            <action selector="changed:" target="owner"/>
          </view>
        </subviews>
      </view>
    </contentView>
  </window>
</nib>)";

TEST_F(NibWindowTest, ControlsOfANibActAndStayBound) {
    auto owner = std::make_shared<Probe>();
    auto model = std::make_shared<Model>();
    // Named before the nib is loaded, so the field can show "cyan" only if the binding reads the
    // current value when it is made, without waiting for a change.
    model->setName("cyan");
    NibLoadOptions options;
    options.owner = owner;
    options.externalObjects["model"] = model;
    std::string error;
    auto nib = NibLoader::loadNibText(kFormNib, "Form", nullptr, options, error);
    ASSERT_NE(nib, nullptr) << error;
    auto window = nib->window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), "Form");
    auto field = nib->view<NSTextField>("name");
    auto ok = nib->view<NSButton>("ok");
    ASSERT_TRUE(field && ok);
    EXPECT_EQ(ok->title(), "OK");
    EXPECT_EQ(field->stringValue(), "cyan") << "the binding shows the model's value";

    // Nothing touches the field here: the new name has to travel from setName through the change
    // notice and the binding.
    model->setName("magenta");
    EXPECT_EQ(field->stringValue(), "magenta");

    // Typed keys go to the key window, so the window becomes key before the driver starts.
    window->makeKeyAndOrderFront(nullptr);
    platform::testing::UiDriver ui(window);
    ui.click(field);
    ui.type(field, "yellow");
    EXPECT_EQ(model->name(), "magenta") << "nothing is written while typing";
    ui.tab();
    // The exact text depends on where the click left the insertion point, so it isn't fixed here.
    // Together the checks want a changed name, the same text in field and model, and "yellow"
    // inside it: "magentayellow" would pass, an untouched "magenta" would not.
    EXPECT_NE(model->name(), "magenta") << "ending the edit writes the value back";
    EXPECT_EQ(model->name(), field->stringValue());
    EXPECT_NE(model->name().find("yellow"), std::string::npos);

    ui.click(ok);
    // The counter starts at 0, so 1 shows that the click sent the action once and that neither
    // loading nor typing sent it.
    EXPECT_EQ(owner->actions, 1);
}

TEST_F(NibWindowTest, AFieldFollowsTheSelectionOfANibsArrayController) {
    std::string error;
    auto nib = NibLoader::loadNibText(R"(<nib version="1">
      <object id="list" class="NSArrayController">
        <attributes><attr key="avoidsEmptySelection" type="boolean">NO</attr></attributes>
      </object>
      <view id="name" class="NSTextField" frame="0 0 200 22"/>
      <connections>
        <binding source="name" property="value" destination="list" keyPath="selection.name"/>
      </connections></nib>)",
                                      "List", nullptr, {}, error);
    ASSERT_NE(nib, nullptr) << error;
    auto list = nib->objectAs<NSArrayController>("list");
    auto field = nib->view<NSTextField>("name");
    ASSERT_TRUE(list && field);
    // This setting is what makes the empty case testable: a controller that avoids an empty
    // selection would select the first item as soon as it got content, and the field would show
    // "cyan" instead of nothing.
    EXPECT_FALSE(list->avoidsEmptySelection());
    auto first = std::make_shared<Model>();
    first->setName("cyan");
    auto second = std::make_shared<Model>();
    second->setName("magenta");
    // The content arrives after the binding was made, so the field has to follow the controller
    // and not a value read at load time.
    list->setContent(std::make_shared<ContentArray>(ContentArray{first, second}));
    EXPECT_EQ(field->stringValue(), "") << "nothing is selected";
    // Index 1 is the second model, so "magenta" also shows that the index counts from 0; "cyan"
    // would mean the first.
    list->setSelectionIndex(1);
    EXPECT_EQ(field->stringValue(), "magenta");
}

// The child elements of the design's panel nib reach their parents: a pop-up's menu and its
// items (with their own action), a matrix's cells, a tab view's items and an item's view.
TEST_F(NibWindowTest, ChildElementsReachTheirParents) {
    auto owner = std::make_shared<Probe>();
    NibLoadOptions options;
    options.owner = owner;
    std::string error;
    auto nib = NibLoader::loadNibText(R"(<nib version="1">
  <placeholder id="owner"/>
  <view id="root" class="NSView" frame="0 0 480 320">
    <subviews>
      <view id="dup" class="NSPopUpButton" frame="20 280 200 26">
        <menu id="menu">
          <menuItem id="one" title="One" tag="1"/>
          <menuItem id="two" title="Two" tag="2"><action selector="changed:" target="owner"/></menuItem>
        </menu>
      </view>
      <view id="grp" class="NSMatrix" frame="20 200 300 20" mode="radio" rows="1" columns="3">
        <cell title="a" tag="0"/><cell title="b" tag="1"/><cell title="c" tag="2"/>
      </view>
      <view id="tabs" class="NSTabView" frame="0 0 300 100">
        <tabViewItem id="first" label="A" identifier="1"><view id="page" class="NSView"/></tabViewItem>
        <tabViewItem id="second" label="B" identifier="2"/>
      </view>
    </subviews>
  </view>
</nib>)",
                                      "Panel", nullptr, options, error);
    ASSERT_NE(nib, nullptr) << error;
    auto popUp = nib->view<NSPopUpButton>("dup");
    ASSERT_NE(popUp, nullptr);
    EXPECT_EQ(popUp->numberOfItems(), 2);
    // The menu found by its own id must be the very object the pop-up holds, not a copy, or
    // changes made through one would not show in the other.
    EXPECT_EQ(popUp->menu(), nib->objectAs<NSMenu>("menu"));
    // The second item carries its own action element, so its target and selector are read from the
    // item and not from the pop-up around it.
    EXPECT_EQ(nib->objectAs<NSMenuItem>("two")->target(), owner);
    EXPECT_EQ(nib->objectAs<NSMenuItem>("two")->action(), "changed:");
    auto matrix = nib->view<NSMatrix>("grp");
    ASSERT_NE(matrix, nullptr);
    // One row by three columns makes room for the three cells a, b and c; the cells have no ids,
    // so the matrix is checked by its shape.
    EXPECT_EQ(matrix->numberOfRows(), 1);
    EXPECT_EQ(matrix->numberOfColumns(), 3);
    auto tabs = nib->view<NSTabView>("tabs");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->numberOfTabViewItems(), 2);
    // The page view is nested in the first tab item and must become that item's view, while
    // staying reachable by its own id. The second item has no child view and counts towards the
    // two items all the same.
    EXPECT_EQ(nib->objectAs<NSTabViewItem>("first")->view(), nib->view<NSView>("page"));
}

TEST_F(NibWindowTest, TheApplicationLoadsItsMainNib) {
    platform::testing::BundleBuilder builder("App");
    builder.nib("MainMenu", R"(<nib version="1"><placeholder id="owner" class="NSApplication"/>
      <object id="delegate" class="NibTestProbe" title="main"/></nib>)");
    // Bundle and nib name must both be in place before NSApplicationMain runs, as it takes no nib
    // argument and has to find "MainMenu" through them. The builder is a local, so it lives until
    // the end of the test body.
    setMainBundle(builder.bundle());
    NSApp()->setMainNibName("MainMenu");
    const char* argv[] = {"app", "-queue", "qpc7100"};
    // The call has to return for the checks after it to run; what it loaded is then fetched
    // through mainNibInstance.
    EXPECT_EQ(NSApplicationMain(3, argv), 0);
    auto nib = NibLoader::mainNibInstance();
    ASSERT_NE(nib, nullptr);
    EXPECT_EQ(nib->objectAs<Probe>("delegate")->title_, "main");
    // The owner placeholder of the main nib resolves to the shared application, though no options
    // are passed here.
    EXPECT_EQ(nib->object("owner"), NSApp());

    // The bundle is still set but holds no nib of this name, so the failure comes from the missing
    // nib and shows up as exit status 1. With a count of 1, just "app" is passed from the same
    // array.
    NSApp()->setMainNibName("NoSuchNib");
    EXPECT_EQ(NSApplicationMain(1, argv), 1);
}

} // namespace

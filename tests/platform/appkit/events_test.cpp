// Events through the UI driver: local monitors see a press before the control under it (in
// the order added, and may swallow it), clicks toggle and select before the action, key
// equivalents, steppers, hit testing and coordinate conversion with flipped views, and the
// test reset that keeps the monitors a class's once-per-class hook installed.
#include "appkitfixture.h"

#include <algorithm>

namespace {

using namespace platform;
using appkittest::eventLog;
using appkittest::note;
using platform::testing::UiDriver;

class EventsTest : public appkittest::AppKitTest {};

TEST_F(EventsTest, MonitorsSeeAPressBeforeTheButtonInTheOrderAdded) {
    auto window = makeWindow("Monitors");
    auto button = addButton(window, "OK", "ok:", NSMakeRect(10, 10, 80, 30));
    window->makeKeyAndOrderFront(nullptr);
    // Each handler returns the event it was given, which passes it on to the next monitor and
    // finally to the view.
    auto firstMonitor = NSEvent::addLocalMonitorForEventsMatchingMask(
        NSEventMaskLeftMouseDown | NSEventMaskRightMouseDown,
        [](const std::shared_ptr<NSEvent>& e) {
            note("first monitor at " + NSStringFromPoint(e->locationInWindow()));
            return e;
        });
    // This mask leaves out the right button, so the right click below reaches the first monitor
    // only.
    auto secondMonitor = NSEvent::addLocalMonitorForEventsMatchingMask(
        NSEventMaskLeftMouseDown, [](const std::shared_ptr<NSEvent>& e) {
            note("second monitor");
            return e;
        });
    auto upMonitor = NSEvent::addLocalMonitorForEventsMatchingMask(
        NSEventMaskLeftMouseUp, [](const std::shared_ptr<NSEvent>& e) {
            note("up");
            return e;
        });
    UiDriver ui(window);
    ui.click(button);
    // The button spans 10 to 90 across and 10 to 40 up, so the driver's press at its centre is at
    // {50, 25}. The action comes before \"up\": the button has acted by the time the release
    // reaches its monitor.
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"first monitor at {50, 25}", "second monitor",
                                                    "ok: from NSButton", "up"}));
    eventLog().clear();
    ui.rightClick(button);
    // A right click passes the first monitor but does not fire the button.
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"first monitor at {50, 25}"}));
    NSEvent::removeMonitor(firstMonitor);
    NSEvent::removeMonitor(secondMonitor);
    NSEvent::removeMonitor(upMonitor);
    eventLog().clear();
    ui.click(button);
    // With the monitors removed only the action is left, so removal takes effect for the next
    // event.
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"ok: from NSButton"}));
}

TEST_F(EventsTest, AMonitorCanSwallowThePress) {
    auto window = makeWindow("Swallow");
    auto button = addButton(window, "OK", "ok:", NSMakeRect(10, 10, 80, 30));
    auto swallow = NSEvent::addLocalMonitorForEventsMatchingMask(
        NSEventMaskLeftMouseDown, [](const std::shared_ptr<NSEvent>&) {
            note("swallowed");
            // A null event ends the delivery: neither the monitor added later nor the button gets
            // the press.
            return std::shared_ptr<NSEvent>();
        });
    auto later = NSEvent::addLocalMonitorForEventsMatchingMask(
        NSEventMaskLeftMouseDown, [](const std::shared_ptr<NSEvent>& e) {
            note("later monitor");
            return e;
        });
    UiDriver ui(window);
    ui.click(button);
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"swallowed"}));
    NSEvent::removeMonitor(swallow);
    NSEvent::removeMonitor(later);
}

TEST_F(EventsTest, AMonitorThatRemovesAnotherStopsItForTheSameEvent) {
    auto window = makeWindow("Removal");
    auto button = addButton(window, "OK", "ok:", NSMakeRect(10, 10, 80, 30));
    // Declared before the first monitor and captured by reference, because the token is known only
    // after the second monitor has been added. The order of adding matters: the first has to run
    // before the one it removes.
    std::shared_ptr<Object> second;
    auto first = NSEvent::addLocalMonitorForEventsMatchingMask(
        NSEventMaskLeftMouseDown, [&second](const std::shared_ptr<NSEvent>& e) {
            NSEvent::removeMonitor(second);
            return e;
        });
    second = NSEvent::addLocalMonitorForEventsMatchingMask(NSEventMaskLeftMouseDown,
                                                           [](const std::shared_ptr<NSEvent>& e) {
                                                               note("removed monitor ran");
                                                               return e;
                                                           });
    UiDriver ui(window);
    ui.click(button);
    // The second monitor was still registered when the press began, yet it does not run. The press
    // itself goes on to the button.
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"ok: from NSButton"}));
    NSEvent::removeMonitor(first);
}

// A control class whose once-per-class hook installs a monitor, as the dialog's fields do.
class HookedView : public NSView {
public:
    using NSView::NSView;
    std::string className() const override { return "QZTestHookedView"; }
};
// Counts runs of the hook across the whole program, so it lives outside the fixture.
int hookRuns = 0;
// The class monitor stays for the whole test program; it logs only for the test about it.
bool classMonitorLogs = false;
// The hook runs when the class is first instantiated and not when it is registered here. Its
// monitor outlives the test that caused it.
const ClassRegistrar
    hookedRegistrar(describeClass<HookedView>("QZTestHookedView", "NSView", {}, {}, [] {
        ++hookRuns;
        (void)NSEvent::addLocalMonitorForEventsMatchingMask(NSEventMaskLeftMouseDown,
                                                            [](const std::shared_ptr<NSEvent>& e) {
                                                                // Without this switch the monitor would add an entry
                                                                // to the logs of later tests that click with the
                                                                // left button.
                                                                if (classMonitorLogs) {
                                                                    note("class monitor");
                                                                }
                                                                return e;
                                                            });
    }));

TEST_F(EventsTest, TheTestResetKeepsMonitorsOfClassHooksAndDropsOthers) {
    (void)classFromString("QZTestHookedView").instantiate();
    (void)classFromString("QZTestHookedView").instantiate();
    // Two instances have been made, but the hook ran for the first only. A repeated run of this
    // test in the same process still finds 1.
    EXPECT_EQ(hookRuns, 1);
    (void)NSEvent::addLocalMonitorForEventsMatchingMask(NSEventMaskLeftMouseDown,
                                                        [](const std::shared_ptr<NSEvent>& e) {
                                                            note("test monitor");
                                                            return e;
                                                        });
    // The reset must tell the two monitors apart by where they were added: the one from the hook
    // stays, since the hook will not run again to restore it, and the one added by the test goes.
    NSApplication::sharedApplication()->resetForTesting();
    auto window = makeWindow("After reset");
    auto button = addButton(window, "OK", "ok:", NSMakeRect(10, 10, 80, 30));
    UiDriver ui(window);
    // Switched on around the one click only, so the class monitor stays silent elsewhere.
    classMonitorLogs = true;
    ui.click(button);
    classMonitorLogs = false;
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"class monitor", "ok: from NSButton"}));
}

TEST_F(EventsTest, ButtonsToggleOrSelectBeforeTheirActionAndDisabledOnesDoNothing) {
    auto window = makeWindow("Buttons");
    auto check = addButton(window, "Check", "changed:", NSMakeRect(10, 150, 120, 20));
    check->setButtonType(NSButtonType::Switch);
    auto radio = addButton(window, "Radio", "changed:", NSMakeRect(10, 120, 120, 20));
    radio->setButtonType(NSButtonType::Radio);
    auto mixed = addButton(window, "Mixed", "changed:", NSMakeRect(10, 90, 120, 20));
    mixed->setButtonType(NSButtonType::Switch);
    mixed->setAllowsMixedState(true);
    mixed->setState(NSControlStateValueMixed);
    auto disabled = addButton(window, "Off", "changed:", NSMakeRect(10, 60, 120, 20));
    disabled->setEnabled(false);
    UiDriver ui(window);
    ui.click(check);
    EXPECT_EQ(check->state(), NSControlStateValueOn);
    ui.click(check);
    EXPECT_EQ(check->state(), NSControlStateValueOff);
    ui.click(radio);
    ui.click(radio);
    EXPECT_EQ(radio->state(), NSControlStateValueOn); // a radio button only turns on
    ui.click(mixed);
    // From the mixed state a click goes to on, and the next one to off.
    EXPECT_EQ(mixed->state(), NSControlStateValueOn);
    ui.click(mixed);
    EXPECT_EQ(mixed->state(), NSControlStateValueOff);
    ui.click(disabled);
    // Two clicks each on the check box, the radio button and the mixed box make six actions; the
    // disabled button adds none. The second click on the radio button sends its action although
    // the state does not change.
    EXPECT_EQ(eventLog().size(), 6u);
    // A button's value is its state.
    check->setObjectValue(ObjectValue(1));
    // A value set from the program goes through the same state: the number 1 turns the box on, and
    // the string \"0\" below turns it off.
    EXPECT_EQ(check->state(), NSControlStateValueOn);
    EXPECT_EQ(check->objectValue().propertyList()->integer(), 1);
    check->setStringValue("0");
    EXPECT_EQ(check->state(), NSControlStateValueOff);
    // Mixed state without permission reads as on.
    check->setState(NSControlStateValueMixed);
    // This box never had setAllowsMixedState called, unlike the mixed one above.
    EXPECT_EQ(check->state(), NSControlStateValueOn);
}

TEST_F(EventsTest, KeyEquivalentsFireEnabledVisibleButtonsWithoutMouseEvents) {
    auto window = makeWindow("Keys");
    auto ok = addButton(window, "OK", "ok:", NSMakeRect(300, 10, 80, 30));
    ok->setKeyEquivalent("\r");
    auto cancel = addButton(window, "Cancel", "cancel:", NSMakeRect(200, 10, 80, 30));
    // The Escape character.
    cancel->setKeyEquivalent("\x1b");
    window->makeKeyAndOrderFront(nullptr);
    // There only to show that key equivalents send no mouse press: \"monitor\" must not appear in
    // the log.
    auto monitor = NSEvent::addLocalMonitorForEventsMatchingMask(
        NSEventMaskLeftMouseDown, [](const std::shared_ptr<NSEvent>& e) {
            note("monitor");
            return e;
        });
    UiDriver ui(window);
    ui.pressReturn();
    ui.pressKey("\x1b");
    ok->setEnabled(false);
    ui.pressReturn();
    // Enabled again before it is hidden, so that each of the two conditions is tested by itself.
    ok->setEnabled(true);
    ok->setHidden(true);
    ui.pressReturn();
    // Return was pressed three times, but only the first, with OK enabled and visible, got
    // through.
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"ok: from NSButton", "cancel: from NSButton"}));
    NSEvent::removeMonitor(monitor);
}

TEST_F(EventsTest, APlainCharacterIsTypedIntoAFieldRatherThanTakenAsAKeyEquivalent) {
    auto window = makeWindow("Letters");
    auto field = add<NSTextField>(window, NSMakeRect(10, 50, 100, 22));
    auto button = addButton(window, "All", "ok:", NSMakeRect(300, 10, 80, 30));
    button->setKeyEquivalent("a");
    window->makeKeyAndOrderFront(nullptr);
    UiDriver ui(window);
    // No field is being edited yet, so nothing takes the character as text and the button answers
    // it.
    ui.pressKey("a");
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"ok: from NSButton"}));
    ui.click(field);
    ui.type(field, "a");
    EXPECT_EQ(field->stringValue(), "a");
    // The count is still 1: the editor took the letter and the button did not fire as well.
    EXPECT_EQ(eventLog().size(), 1u);
    ui.pressKey("a", NSEventModifierFlagCommand); // with Command it is the key equivalent
    EXPECT_EQ(eventLog().size(), 2u);
    // The Command key turned the letter into a key equivalent, so it must not also be inserted.
    EXPECT_EQ(field->stringValue(), "a");
}

TEST_F(EventsTest, TheDefaultButtonCellAnswersReturn) {
    auto window = makeWindow("Default");
    auto ok = addButton(window, "Go", "ok:", NSMakeRect(300, 10, 80, 30));
    // The button has no key equivalent of its own here; being the window's default is what makes
    // it answer Return.
    window->setDefaultButtonCell(ok->buttonCell());
    window->makeKeyAndOrderFront(nullptr);
    UiDriver ui(window);
    ui.pressReturn();
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"ok: from NSButton"}));
}

TEST_F(EventsTest, SteppersMoveByTheIncrementWithinTheirLimits) {
    auto window = makeWindow("Stepper");
    auto stepper = add<NSStepper>(window, NSMakeRect(10, 10, 19, 27));
    stepper->setTarget(log);
    stepper->setAction("changed:");
    stepper->setMinValue(0);
    stepper->setMaxValue(1);
    stepper->setIncrement(0.5);
    UiDriver ui(window);
    ui.stepUp(stepper);
    ui.stepUp(stepper);
    ui.stepUp(stepper);
    // From 0 the steps give 0.5, 1 and again 1, as the third is held at the maximum.
    EXPECT_DOUBLE_EQ(stepper->doubleValue(), 1.0);
    ui.stepDown(stepper);
    EXPECT_DOUBLE_EQ(stepper->doubleValue(), 0.5);
    stepper->setValueWraps(true);
    ui.stepUp(stepper);
    ui.stepUp(stepper);
    // With wrapping, the steps from 0.5 give 1 and then the minimum 0, not 1 again.
    EXPECT_DOUBLE_EQ(stepper->doubleValue(), 0.0);
    // Three steps up, one down and two more up, including the one held at the maximum.
    EXPECT_EQ(eventLog().size(), 6u); // an action for every step, also at a limit
    // A click on the upper half steps up, on the lower half down.
    ui.clickAt(window, NSMakePoint(19, 30));
    EXPECT_DOUBLE_EQ(stepper->doubleValue(), 0.5);
    ui.clickAt(window, NSMakePoint(19, 14));
    EXPECT_DOUBLE_EQ(stepper->doubleValue(), 0.0);
}

// A flipped container, as document views are.
class FlippedView : public NSView {
public:
    using NSView::NSView;
    // Puts the origin at the top left with y growing downwards, for the view's drawing and for the
    // frames of its subviews.
    bool isFlipped() const override { return true; }
};

TEST_F(EventsTest, HitTestingAndConversionFollowFlippedViewsAndSkipHiddenOnes) {
    auto window = makeWindow("Geometry", 400, 300);
    // In the window this view spans y 100 to 200. A flipped y is therefore 200 minus the window's
    // y.
    auto flipped = add<FlippedView>(window, NSMakeRect(100, 100, 200, 100));
    auto inner = std::make_shared<NSView>(NSMakeRect(10, 10, 50, 20)); // top-left in flipped space
    flipped->addSubview(inner);
    // The inner view's bottom-left corner is 10 + 20 points below the flipped view's top.
    EXPECT_TRUE(NSEqualPoints(inner->convertPointToView(NSMakePoint(0, 0), nullptr),
                              NSMakePoint(110, 170)));
    // The reverse of the conversion above: x is 100 + 10 = 110 and y is 200 - 30 = 170, which is
    // the inner view's own origin.
    EXPECT_TRUE(NSEqualPoints(inner->convertPointFromView(NSMakePoint(110, 170), nullptr),
                              NSMakePoint(0, 0)));
    // The inner view is not flipped, so its origin is its bottom-left corner. In the flipped
    // parent that corner is 10 + 20 = 30 below the top.
    EXPECT_TRUE(NSEqualPoints(flipped->convertPointFromView(NSMakePoint(0, 0), inner.get()),
                              NSMakePoint(10, 30)));
    // In flipped coordinates this point is (20, 20), inside the inner view, which spans 10 to 60
    // across and 10 to 30 down. The deepest view wins.
    EXPECT_EQ(window->contentView()->hitTest(NSMakePoint(120, 180)), inner);
    // Here the flipped y is 200 - 110 = 90, below the inner view, so the container itself is hit.
    EXPECT_EQ(window->contentView()->hitTest(NSMakePoint(120, 110)), flipped);
    EXPECT_EQ(window->contentView()->hitTest(NSMakePoint(5, 5)), window->contentView());
    // The content is 400 wide, so x 500 lies outside and nothing is hit, not even the content
    // view.
    EXPECT_EQ(window->contentView()->hitTest(NSMakePoint(500, 5)), nullptr);
    flipped->setHidden(true);
    // Hiding a view takes its subviews out of hit testing too, so the point falls through to the
    // content view.
    EXPECT_EQ(window->contentView()->hitTest(NSMakePoint(120, 180)), window->contentView());
    EXPECT_TRUE(inner->isHiddenOrHasHiddenAncestor());
}

TEST_F(EventsTest, ClicksReachControlsInsideBoxesAndScrollViews) {
    auto window = makeWindow("Containers", 400, 300);
    auto box = add<NSBox>(window, NSMakeRect(10, 10, 200, 120));
    box->setTitle("Group");
    auto inBox = std::make_shared<NSButton>(NSMakeRect(10, 10, 80, 30));
    inBox->setTarget(log);
    inBox->setAction("ok:");
    box->contentView()->addSubview(inBox);
    auto scroll = add<NSScrollView>(window, NSMakeRect(220, 10, 150, 150));
    scroll->setHasVerticalScroller(true);
    auto document = std::make_shared<NSView>(NSMakeRect(0, 0, 135, 400));
    auto inScroll = std::make_shared<NSButton>(NSMakeRect(5, 5, 80, 30));
    inScroll->setTarget(log);
    inScroll->setAction("other:");
    document->addSubview(inScroll);
    scroll->setDocumentView(document);
    EXPECT_EQ(inBox->window(), window);
    // The button was added to the document before the document had a window, so the window must be
    // passed down to the whole subtree.
    EXPECT_EQ(inScroll->window(), window);
    // The vertical scroller takes 15 of the 150 points in width and nothing from the height.
    EXPECT_TRUE(NSEqualSizes(scroll->contentSize(), NSMakeSize(135, 150)));
    UiDriver ui(window);
    ui.click(inBox);
    ui.click(inScroll);
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"ok: from NSButton", "other: from NSButton"}));
    // Scrolled out of sight, the button is no longer hit.
    scroll->contentView()->scrollToPoint(NSMakePoint(0, 200));
    // Before scrolling, the button covered window x 225 to 305 and y 15 to 45, so this point was
    // on it. Now the same point shows the document at y 220, far above the button.
    EXPECT_NE(window->contentView()->hitTest(NSMakePoint(260, 30)), inScroll);
    // The visible part keeps the content size and starts where the clip view was scrolled to. As
    // the document is 400 high, 200 is within the furthest offset, 400 - 150 = 250.
    EXPECT_TRUE(NSEqualRects(scroll->documentVisibleRect(), NSMakeRect(0, 200, 135, 150)));
}

TEST_F(EventsTest, TheTreeHoldsSubviewsStronglyAndTheSuperviewWeakly) {
    std::weak_ptr<NSView> child;
    auto parent = std::make_shared<NSView>(NSMakeRect(0, 0, 10, 10));
    {
        // The local pointer goes at the end of the block, so from then on the parent's list is the
        // only owner of the view.
        auto view = std::make_shared<NSView>(NSMakeRect(0, 0, 5, 5));
        parent->addSubview(view);
        child = view;
    }
    ASSERT_FALSE(child.expired());
    EXPECT_EQ(child.lock()->superview(), parent);
    // Adding a view elsewhere moves it; a view is never added into itself.
    auto other = std::make_shared<NSView>();
    other->addSubview(child.lock());
    // The move takes the view out of the old parent's list, so that it has one superview and one
    // owner in the tree.
    EXPECT_TRUE(parent->subviews().empty());
    // The child is already inside other, so adding other to it would make a cycle of strong
    // references. The call has no effect.
    child.lock()->addSubview(other);
    EXPECT_TRUE(child.lock()->subviews().empty());
    other.reset();
    // The only owner is gone, and the child with it. Had the refused add gone through, the two
    // would have kept each other alive.
    EXPECT_TRUE(child.expired());
    std::weak_ptr<NSView> weakParent = parent;
    auto kid = std::make_shared<NSView>();
    parent->addSubview(kid);
    parent.reset();
    EXPECT_TRUE(weakParent.expired());
    // The child outlives its parent here, so its link upwards must turn null and not dangle.
    EXPECT_EQ(kid->superview(), nullptr);
}

TEST_F(EventsTest, AccessibilityOverridesReplaceTheViewsOwnAnswers) {
    auto window = makeWindow("Access");
    auto label = add<NSTextField>(window, NSMakeRect(10, 10, 80, 20));
    // A field that cannot be edited answers with the static text role and uses its text as its
    // title.
    label->setEditable(false);
    label->setStringValue("Copies:");
    auto field = add<NSTextField>(window, NSMakeRect(100, 10, 80, 20));
    auto check = addButton(window, "Collate", "changed:", NSMakeRect(10, 40, 100, 20));
    check->setButtonType(NSButtonType::Switch);
    EXPECT_EQ(label->accessibilityRole(), NSAccessibilityStaticTextRole);
    EXPECT_EQ(label->accessibilityTitle(), "Copies:");
    EXPECT_EQ(field->accessibilityRole(), NSAccessibilityTextFieldRole);
    EXPECT_EQ(check->accessibilityRole(), NSAccessibilityCheckBoxRole);
    EXPECT_EQ(check->accessibilityTitle(), "Collate");
    // The link between label and field is set on both sides, one call for each direction.
    field->setAccessibilityTitleUIElement(label);
    label->setAccessibilityServesAsTitleForUIElements({field});
    check->setAccessibilityTitle("Collate copies");
    check->setAccessibilityRoleDescription("help button");
    EXPECT_EQ(field->accessibilityTitleUIElement(), label);
    EXPECT_EQ(label->accessibilityServesAsTitleForUIElements(),
              (std::vector<std::shared_ptr<NSView>>{field}));
    // The title set for accessibility hides the button's own \"Collate\", which was the answer
    // before.
    EXPECT_EQ(check->accessibilityTitle(), "Collate copies");
    EXPECT_EQ(check->accessibilityRoleDescription(), "help button");
    field->removeFromSuperview();
    // Both owners, the view tree and the local pointer, have now let go, so an entry left in the
    // label's list could only come from a strong reference there.
    field.reset();
    EXPECT_TRUE(label->accessibilityServesAsTitleForUIElements().empty()); // held weakly
}

} // namespace

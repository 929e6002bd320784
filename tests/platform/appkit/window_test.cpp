// Windows and the application: the close box asks the delegate, closing posts will-close and
// releases the window, the key window hands over, the last window closed ends the application
// when its delegate says so, launching calls the delegate, and the main nib goes through the
// nib loader's hook.
#include "appkitfixture.h"

namespace {

using namespace platform;
using appkittest::eventLog;
using appkittest::note;
using platform::testing::UiDriver;

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class WindowTest : public appkittest::AppKitTest {};

// Refuses to close until a test sets allow. Its will-close text differs from the one the observer
// writes, so the log shows which of the two was told first.
class CloseDelegate : public NSWindowDelegate {
public:
    bool allow = false;
    bool windowShouldClose(NSWindow& sender) override {
        note("should close " + sender.title());
        return allow;
    }
    void windowWillClose(const Notification&) override { note("delegate will close"); }
};

TEST_F(WindowTest, TheCloseBoxAsksTheDelegateAndClosingPostsWillClose) {
    auto window = makeWindow("Doc");
    auto delegate = std::make_shared<CloseDelegate>();
    window->setDelegate(delegate);
    window->makeKeyAndOrderFront(nullptr);
    auto token = NotificationCenter::defaultCenter().addObserverForName(
        NSWindowWillCloseNotification, window,
        [](const Notification&) { note("posted will close"); });
    window->performClose(nullptr);
    EXPECT_TRUE(window->isVisible());
    // The same window is asked again after the refusal, so the log holds two questions but one
    // closing, with the delegate told before the observer.
    delegate->allow = true;
    window->performClose(nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->isClosed());
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"should close Doc", "should close Doc",
                                                    "delegate will close", "posted will close"}));
    // Closing directly does not ask.
    eventLog().clear();
    // A closed window can be shown again, and closing it a second time sends the same two notices
    // as the first.
    window->makeKeyAndOrderFront(nullptr);
    window->close();
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"delegate will close", "posted will close"}));
}

TEST_F(WindowTest, AWindowWithoutCloseBoxIgnoresPerformClose) {
    // The style has a title bar but no closable flag, so performClose has nothing to press and the
    // panel stays visible.
    auto panel = std::make_shared<NSPanel>(NSMakeRect(0, 0, 100, 100), NSWindowStyleMaskTitled);
    panel->makeKeyAndOrderFront(nullptr);
    panel->performClose(nullptr);
    EXPECT_TRUE(panel->isVisible());
}

TEST_F(WindowTest, AClosedWindowIsReleasedByTheApplication) {
    std::weak_ptr<NSWindow> weak;
    {
        auto window = makeWindow("Transient");
        // The button adds a view inside the window; if it held its window strongly, the window
        // would not be freed at the end of the test.
        addButton(window, "OK", "ok:", NSMakeRect(10, 10, 80, 30));
        window->makeKeyAndOrderFront(nullptr);
        weak = window;
    }
    ASSERT_FALSE(weak.expired()); // shown windows are kept by the application
    EXPECT_EQ(NSApplication::sharedApplication()->windows().size(), 1u);
    // The temporary pointer from lock keeps the window alive until close has returned. It is gone
    // at the end of the statement, so the next line can expect the window to be freed.
    weak.lock()->close();
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(NSApplication::sharedApplication()->windows().empty());
}

TEST_F(WindowTest, KeyStatusGoesToTheFrontWindowWhenTheKeyWindowLeaves) {
    auto app = NSApplication::sharedApplication();
    auto back = makeWindow("Back");
    auto front = makeWindow("Front");
    back->makeKeyAndOrderFront(nullptr);
    front->makeKeyAndOrderFront(nullptr);
    EXPECT_TRUE(front->isKeyWindow());
    EXPECT_FALSE(back->isKeyWindow());
    // Ordering out hides the window without closing it. The key status must still move on to the
    // window behind, which was key before.
    front->orderOut(nullptr);
    EXPECT_TRUE(back->isKeyWindow());
    EXPECT_EQ(app->keyWindow(), back);
}

TEST_F(WindowTest, FramesHoldTheTitleBarAndTheMinimumWidthFitsTheTitle) {
    auto window = makeWindow("Title", 300, 200);
    // The size passed in is that of the content, so the frame is higher by the title bar: 200 plus
    // TitleBarHeight.
    EXPECT_DOUBLE_EQ(window->frame().size.height, 200 + NSWindow::TitleBarHeight);
    EXPECT_TRUE(NSEqualSizes(window->contentView()->frame().size, NSMakeSize(300, 200)));
    window->setContentSize(NSMakeSize(500, 100));
    EXPECT_TRUE(NSEqualSizes(window->contentView()->frame().size, NSMakeSize(500, 100)));
    const NSWindowStyleMask style = NSWindowStyleMaskTitled | NSWindowStyleMaskClosable;
    const double shortWidth = NSWindow::minFrameWidthWithTitle("Short", style);
    const double longWidth = NSWindow::minFrameWidthWithTitle("A much longer window title", style);
    EXPECT_GT(longWidth, shortWidth);
    TextAttributes attributes;
    // Size 0 asks for the standard system font size. The minimum width must exceed the bare text,
    // leaving room for the rest of the title bar.
    attributes.font = NSFont::systemFontOfSize(0);
    EXPECT_GT(longWidth, sizeWithAttributes("A much longer window title", attributes).width);
}

// Logs each launch and termination call, and decides through quitAfterLast whether closing the
// last window ends the application.
class AppDelegate : public NSApplicationDelegate {
public:
    bool quitAfterLast = true;
    void applicationWillFinishLaunching(const Notification&) override { note("will finish"); }
    void applicationDidFinishLaunching(const Notification&) override { note("did finish"); }
    bool applicationShouldTerminateAfterLastWindowClosed(NSApplication&) override {
        note("asked about last window");
        return quitAfterLast;
    }
    void applicationWillTerminate(const Notification&) override { note("will terminate"); }
};

TEST_F(WindowTest, ClosingTheLastWindowEndsTheApplicationWhenTheDelegateSaysSo) {
    auto app = NSApplication::sharedApplication();
    auto delegate = std::make_shared<AppDelegate>();
    app->setDelegate(delegate);
    auto one = makeWindow("One");
    auto two = makeWindow("Two");
    one->makeKeyAndOrderFront(nullptr);
    two->makeKeyAndOrderFront(nullptr);
    // In this setup run returns to the test with the application still running, so the windows can
    // be closed from here.
    app->run();
    EXPECT_TRUE(app->isRunning());
    // A second window is still open, so the delegate is not asked yet; the log below has the
    // question just once.
    one->close();
    EXPECT_TRUE(app->isRunning());
    two->performClose(nullptr);
    EXPECT_TRUE(app->isTerminated());
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"will finish", "did finish",
                                                    "asked about last window", "will terminate"}));
}

TEST_F(WindowTest, TheApplicationGoesOnWhenTheDelegateKeepsIt) {
    auto app = NSApplication::sharedApplication();
    auto delegate = std::make_shared<AppDelegate>();
    delegate->quitAfterLast = false;
    app->setDelegate(delegate);
    // The application is launched before any window exists, which must not count as the last
    // window having been closed.
    app->run();
    auto window = makeWindow("Only");
    window->makeKeyAndOrderFront(nullptr);
    window->close();
    EXPECT_TRUE(app->isRunning());
    EXPECT_FALSE(app->isTerminated());
}

TEST_F(WindowTest, ApplicationMainLoadsTheMainNibThroughTheLoaderAndKeepsTheArguments) {
    auto app = NSApplication::sharedApplication();
    auto delegate = std::make_shared<AppDelegate>();
    std::string loaded;
    NSApplication::setMainNibLoader([&](const std::string& nib, NSApplication& owner) {
        loaded = nib;
        // The delegate is set from inside the loader and still logs "will finish", so the nib has
        // to be loaded before the launch calls are made.
        owner.setDelegate(delegate); // the nib makes the delegate
        return true;
    });
    app->setMainNibName("MainMenu");
    const char* argv[] = {"papercabinet", "-prdt", "office", "extra"};
    // The program name is left out of the kept arguments. "-prdt office" makes a parameter prdt
    // with the value office, while "extra" has no dash and so is no parameter.
    EXPECT_EQ(NSApplicationMain(4, argv), 0);
    EXPECT_EQ(loaded, "MainMenu");
    EXPECT_EQ(app->arguments(), (std::vector<std::string>{"-prdt", "office", "extra"}));
    EXPECT_EQ(app->launchParameter("prdt"), "office");
    EXPECT_FALSE(app->launchParameter("extra").has_value());
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"will finish", "did finish"}));

    // Clears the state of the first launch, because both launches use the one shared application.
    app->resetForTesting();
    app->setMainNibName("Broken");
    NSApplication::setMainNibLoader([](const std::string&, NSApplication&) { return false; });
    // A loader that returns false makes the start fail with exit status 1, and the application
    // never counts as running. The count of 1 passes just the program name.
    EXPECT_EQ(NSApplicationMain(1, argv), 1);
    EXPECT_FALSE(app->isRunning());
    // The loader is set for the whole class, so it is cleared here and does not reach later tests.
    NSApplication::setMainNibLoader(nullptr);
}

TEST_F(WindowTest, TheInitialFirstResponderTakesFocusWhenTheWindowIsShown) {
    auto window = makeWindow("Focus");
    auto field = add<NSTextField>(window, NSMakeRect(10, 10, 100, 22));
    window->setInitialFirstResponder(field);
    window->makeKeyAndOrderFront(nullptr);
    // A text field has an editor while it is being edited, so this shows that showing the window
    // gave it the focus without a click.
    EXPECT_NE(field->currentEditor(), nullptr);
}

} // namespace

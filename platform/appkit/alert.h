// Alerts: a message, an informative text, buttons (the first is the default one, answering
// Return), a style and an icon, shown modally (runModal answers 1000 for the first button,
// 1001 for the second, ...) or as a sheet on a window with a completion handler or a delegate.
// The alert's window can be resized before it is shown. Headless: the presentation hook
// answers (a test's recorder), else the first button is chosen.
#pragma once

#include "platform/appkit/application.h"
#include "platform/foundation/object.h"
#include "platform/graphics/image.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class NSAlert;
class NSButton;
class NSPanel;
class NSTextField;
class NSWindow;

enum class NSAlertStyle { Warning = 0, Informational = 1, Critical = 2 };

// The delegate form of a sheet's end: alertDidEnd:returnCode:contextInfo:.
class NSAlertDidEndDelegate {
public:
    virtual ~NSAlertDidEndDelegate() = default;
    virtual void alertDidEnd(NSAlert& alert, NSModalResponse returnCode, void* contextInfo) = 0;
};

class NSAlert : public Object, public std::enable_shared_from_this<NSAlert> {
public:
    NSAlert();
    ~NSAlert() override;
    // The older form: default, alternate and other button titles (empty: none; an empty
    // default title gives "OK"); runModal then answers NSAlertDefaultReturn,
    // NSAlertAlternateReturn or NSAlertOtherReturn.
    static std::shared_ptr<NSAlert> alertWithMessageText(const std::string& message,
                                                         const std::string& defaultButton,
                                                         const std::string& alternateButton,
                                                         const std::string& otherButton,
                                                         const std::string& informativeText);

    std::string className() const override { return "NSAlert"; }

    const std::string& messageText() const { return messageText_; }
    void setMessageText(const std::string& text);
    const std::string& informativeText() const { return informativeText_; }
    void setInformativeText(const std::string& text);
    NSAlertStyle alertStyle() const { return style_; }
    void setAlertStyle(NSAlertStyle style) { style_ = style; }
    // The icon; nullptr shows the application's icon.
    std::shared_ptr<NSImage> icon() const { return icon_; }
    // Sets the icon; its name becomes the image file's name without folder and extension.
    void setIcon(std::shared_ptr<NSImage> icon);
    // The name the icon was given by ("NSCaution"), "" for none or an unnamed image.
    const std::string& iconName() const { return iconName_; }
    // Sets the icon by a name: the platform's standard ones ("NSCaution", "NSInfo",
    // "NSStop") are drawn by the toolkit.
    void setIconNamed(const std::string& name);

    // Adds a button (right to left in the window); the first answers Return, a later one
    // titled "Cancel" answers Escape.
    std::shared_ptr<NSButton> addButtonWithTitle(const std::string& title);
    const std::vector<std::shared_ptr<NSButton>>& buttons() const { return buttons_; }
    std::vector<std::string> buttonTitles() const;
    // The response of the button at an index (1000 + index, or the older form's answers).
    NSModalResponse responseForButtonAtIndex(std::size_t index) const;

    // The alert's panel, laid out for its texts and buttons; it may be resized before showing
    // (the texts then take the new width).
    std::shared_ptr<NSPanel> window();
    // Lays the panel out again for its current width.
    void layout();

    // Shows the alert modally; answers the chosen button's response.
    NSModalResponse runModal();
    // Shows the alert as a sheet on the window; the handler gets the response.
    void beginSheetModalForWindow(const std::shared_ptr<NSWindow>& window,
                                  std::function<void(NSModalResponse)> completionHandler);
    // The delegate form: the delegate's alertDidEnd is called with the response and context.
    void beginSheetModalForWindow(const std::shared_ptr<NSWindow>& window,
                                  const std::shared_ptr<NSAlertDidEndDelegate>& delegate,
                                  void* contextInfo);

    // Whether the alert is being shown as a sheet (while it is answered).
    bool isShownAsSheet() const { return asSheet_; }

    // Number of alerts shown in the process (for checks).
    static std::size_t shownCount();

private:
    NSModalResponse present();
    void buildWindow();

    std::string messageText_;
    std::string informativeText_;
    NSAlertStyle style_ = NSAlertStyle::Warning;
    std::shared_ptr<NSImage> icon_;
    std::string iconName_;
    std::vector<std::shared_ptr<NSButton>> buttons_;
    bool legacyReturns_ = false;
    bool asSheet_ = false;
    std::shared_ptr<NSPanel> panel_;
    std::shared_ptr<NSTextField> messageField_;
    std::shared_ptr<NSTextField> informativeField_;
};

} // namespace platform

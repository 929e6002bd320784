// Alerts: texts, buttons and their responses, the panel's layout (which follows a resize), and
// showing modally or as a sheet through the presentation hook.
#include "platform/appkit/alert.h"

#include "platform/appkit/button.h"
#include "platform/appkit/imageview.h"
#include "platform/appkit/registration.h"
#include "platform/appkit/textfield.h"
#include "platform/appkit/window.h"
#include "platform/foundation/loghook.h"

#include <algorithm>
#include <atomic>

namespace platform {

namespace {
// Keeps an alert's texts, icon and buttons as plain state and turns them into a panel that is
// built lazily, on the first layout or request for the window. From then on a changed text or an
// added button lays the panel out again, and showing the alert repeats the layout once more. The
// modal and the sheet form both pass through present(), which gets its answer synchronously from
// the presentation hook, or takes the first button's response when no hook is set. The count of
// showings is shared by the whole process.
constexpr double AlertWidth = 420;
constexpr double Margin = 20;
constexpr double IconSize = 64;
constexpr double ButtonHeight = 32;
constexpr double ButtonGap = 12;

std::atomic<std::size_t> alertsShown{0};

std::shared_ptr<NSTextField> makeLabel(const NSFont& font) {
    auto label = std::make_shared<NSTextField>();
    label->setEditable(false);
    label->setSelectable(true);
    label->setBezeled(false);
    label->setBordered(false);
    label->setDrawsBackground(false);
    label->setFont(font);
    label->cell()->setLineBreakMode(LineBreakMode::WordWrapping);
    return label;
}

// Measures the text wrapped at the given width; the container height of 1e6 stands for "no limit".
// The extra 4 leaves some slack around the measured text. An empty text gives exactly 0, which
// layout() relies on to leave out the gap before the informative text.
double wrappedHeight(const std::string& text, const NSFont& font, double width) {
    if (text.empty()) {
        return 0;
    }
    TextAttributes attributes;
    attributes.font = font;
    return usedSizeInContainer(AttributedString(text, attributes), NSMakeSize(width, 1e6), 0)
               .height +
           4;
}
} // namespace

NSAlert::NSAlert() = default;
NSAlert::~NSAlert() = default;

std::shared_ptr<NSAlert> NSAlert::alertWithMessageText(const std::string& message,
                                                       const std::string& defaultButton,
                                                       const std::string& alternateButton,
                                                       const std::string& otherButton,
                                                       const std::string& informativeText) {
    auto alert = std::make_shared<NSAlert>();
    alert->setMessageText(message);
    alert->setInformativeText(informativeText);
    (void)alert->addButtonWithTitle(defaultButton.empty() ? "OK" : defaultButton);
    if (!alternateButton.empty()) {
        (void)alert->addButtonWithTitle(alternateButton);
    }
    if (!otherButton.empty()) {
        (void)alert->addButtonWithTitle(otherButton);
    }
    alert->legacyReturns_ = true;
    return alert;
}

void NSAlert::setMessageText(const std::string& text) {
    messageText_ = text;
    if (panel_ != nullptr) {
        layout();
    }
}

void NSAlert::setInformativeText(const std::string& text) {
    informativeText_ = text;
    if (panel_ != nullptr) {
        layout();
    }
}

void NSAlert::setIcon(std::shared_ptr<NSImage> icon) {
    icon_ = std::move(icon);
    iconName_.clear();
    if (icon_ != nullptr) {
        std::string name = icon_->path();
        if (const auto slash = name.find_last_of('/'); slash != std::string::npos) {
            name = name.substr(slash + 1);
        }
        // Cuts at the last dot, so "/a/b/Stop.big.png" becomes "Stop.big". A dot in first position
        // is kept, otherwise a name such as ".icon" would end up empty.
        if (const auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) {
            name = name.substr(0, dot);
        }
        iconName_ = name;
    }
}

// Name and image exclude each other here: with icon_ cleared, layout() draws the grey bezel and
// shows the name only as the tool tip.
void NSAlert::setIconNamed(const std::string& name) {
    iconName_ = name;
    icon_ = nullptr;
}

std::shared_ptr<NSButton> NSAlert::addButtonWithTitle(const std::string& title) {
    auto button = NSButton::buttonWithTitle(title, nullptr, "");
    if (buttons_.empty()) {
        button->setKeyEquivalent("\r");
    } else if (title == "Cancel") {
        button->setKeyEquivalent("\x1b");
    }
    // The size before the push is the new button's index, so the tag has to be computed ahead of
    // push_back.
    button->setTag(static_cast<long>(responseForButtonAtIndex(buttons_.size())));
    buttons_.push_back(button);
    if (panel_ != nullptr) {
        layout();
    }
    return button;
}

std::vector<std::string> NSAlert::buttonTitles() const {
    std::vector<std::string> titles;
    for (const auto& button : buttons_) {
        titles.push_back(button->title());
    }
    return titles;
}

NSModalResponse NSAlert::responseForButtonAtIndex(std::size_t index) const {
    if (legacyReturns_) {
        static constexpr NSModalResponse legacy[] = {NSAlertDefaultReturn, NSAlertAlternateReturn,
                                                     NSAlertOtherReturn};
        // Legacy answers exist for three buttons; from index 3 on they all share the "other"
        // answer.
        return index < 3 ? legacy[index] : NSAlertOtherReturn;
    }
    return NSAlertFirstButtonReturn + static_cast<NSModalResponse>(index);
}

std::shared_ptr<NSPanel> NSAlert::window() {
    if (panel_ == nullptr) {
        buildWindow();
    }
    return panel_;
}

void NSAlert::buildWindow() {
    // panel_ is set before anything else because layout() calls back into buildWindow() while it
    // is null. The height of 150 is provisional, as layout() fits it to the texts.
    panel_ = std::make_shared<NSPanel>(NSMakeRect(0, 0, AlertWidth, 150), NSWindowStyleMaskTitled);
    panel_->setTitle("");
    // Both labels must exist before a button is added below: with panel_ set, addButtonWithTitle()
    // runs layout(), which reads their fonts.
    messageField_ = makeLabel(NSFont::boldSystemFontOfSize(0));
    informativeField_ = makeLabel(NSFont::systemFontOfSize(NSFont::smallSystemFontSize()));
    if (buttons_.empty()) {
        (void)addButtonWithTitle("OK");
    }
    layout();
}

void NSAlert::layout() {
    if (panel_ == nullptr) {
        buildWindow();
        return;
    }
    auto content = panel_->contentView();
    // Walks over a copy, since removeFromSuperview changes the content view's own list. The labels
    // and buttons survive the removal through the alert's members and are added again further
    // down; the icon view is made anew each time.
    for (const auto& view : std::vector<std::shared_ptr<NSView>>(content->subviews())) {
        view->removeFromSuperview();
    }
    const NSRect contentRect = panel_->contentRectForFrameRect(panel_->frame());
    const double width = contentRect.size.width;
    const double textLeft = Margin + IconSize + Margin;
    // At the initial width of 420 the text starts at 104 (20 + 64 + 20) and gets 296. The minimum
    // of 40 keeps the wrapping width positive in a very narrow panel.
    const double textWidth = std::max(40.0, width - textLeft - Margin);
    const double messageHeight = wrappedHeight(messageText_, messageField_->font(), textWidth);
    const double infoHeight = wrappedHeight(informativeText_, informativeField_->font(), textWidth);
    const double textHeight = messageHeight + (infoHeight > 0 ? 8 + infoHeight : 0);
    // From top to bottom: margin, the taller of icon and texts, margin, button row, margin. With
    // short texts the icon decides: 20 + 64 + 20 + 32 + 20 = 156.
    const double height = Margin + std::max(IconSize, textHeight) + Margin + ButtonHeight + Margin;
    // The panel keeps its width (a caller may have widened it) and grows to fit its texts.
    if (std::abs(contentRect.size.height - height) > 0.5) {
        // The wanted content height is converted to a frame size, because the title bar adds to
        // it. The frame's origin is kept, so the lower left corner stays where it is.
        NSRect frame = panel_->frame();
        const NSRect wanted = panel_->frameRectForContentRect(
            NSMakeRect(contentRect.origin.x, contentRect.origin.y, width, height));
        frame.size = wanted.size;
        panel_->setFrame(frame, false);
    }
    // y runs downwards from the top margin while the coordinates grow upwards. At a height of 156
    // it starts at 136, the icon covers 72 to 136 and the buttons 20 to 52.
    double y = height - Margin;
    auto icon = std::make_shared<NSImageView>(NSMakeRect(Margin, y - IconSize, IconSize, IconSize));
    icon->setImage(icon_);
    icon->setImageFrameStyle(icon_ == nullptr ? NSImageFrameStyle::GrayBezel
                                              : NSImageFrameStyle::None);
    icon->setToolTip(iconName_);
    content->addSubview(icon);
    messageField_->setStringValue(messageText_);
    messageField_->setFrame(NSMakeRect(textLeft, y - messageHeight, textWidth, messageHeight));
    content->addSubview(messageField_);
    y -= messageHeight + 8;
    informativeField_->setStringValue(informativeText_);
    informativeField_->setFrame(NSMakeRect(textLeft, y - infoHeight, textWidth, infoHeight));
    content->addSubview(informativeField_);
    // Buttons are placed from the right edge leftwards, at least 82 wide. At a width of 420 a
    // first button of 82 sits at x = 318, and the next one ends at 306, after the gap of 12.
    double right = width - Margin;
    for (const auto& button : buttons_) {
        NSSize size = button->cell()->cellSize();
        size.width = std::max(size.width, 82.0);
        button->setFrame(NSMakeRect(right - size.width, Margin, size.width, ButtonHeight));
        right -= size.width + ButtonGap;
        content->addSubview(button);
    }
    if (!buttons_.empty()) {
        panel_->setDefaultButtonCell(buttons_.front()->buttonCell());
    }
}

NSModalResponse NSAlert::present() {
    // Laid out for the panel's current width (a caller may have widened it), as the user
    // sees it.
    layout();
    ++alertsShown;
    // Keeps the alert alive while the hook runs, even if the hook drops the caller's last
    // reference. The alert must therefore be owned by a shared_ptr; otherwise shared_from_this()
    // throws.
    const auto self = shared_from_this();
    // This answer stands when no hook is set and also when the hook throws, since the exception is
    // reported and not passed on.
    NSModalResponse response = responseForButtonAtIndex(0);
    if (headlessHooks().presentAlert) {
        try {
            response = headlessHooks().presentAlert(*this);
        } catch (...) {
            reportHeadlessFailure("the answer to the alert \"" + messageText_ + "\" threw");
        }
    } else {
        logMessage(LogLevel::Full, "alert \"%s\" answered with its first button",
                   messageText_.c_str());
    }
    return response;
}

NSModalResponse NSAlert::runModal() {
    return present();
}

void NSAlert::beginSheetModalForWindow(const std::shared_ptr<NSWindow>&,
                                       std::function<void(NSModalResponse)> completionHandler) {
    asSheet_ = true;
    const NSModalResponse response = present();
    // Cleared before the handler runs, so isShownAsSheet() is true for the presentation hook but
    // already false for the completion handler.
    asSheet_ = false;
    if (completionHandler) {
        completionHandler(response);
    }
}

void NSAlert::beginSheetModalForWindow(const std::shared_ptr<NSWindow>& window,
                                       const std::shared_ptr<NSAlertDidEndDelegate>& delegate,
                                       void* contextInfo) {
    // The delegate is held weakly: if it is gone by the time the answer arrives, the call is
    // dropped. Capturing this is sound because the other overload calls the handler before it
    // returns.
    std::weak_ptr<NSAlertDidEndDelegate> weak = delegate;
    beginSheetModalForWindow(window, [this, weak, contextInfo](NSModalResponse response) {
        if (auto d = weak.lock()) {
            d->alertDidEnd(*this, response, contextInfo);
        }
    });
}

std::size_t NSAlert::shownCount() {
    return alertsShown.load();
}

namespace {
// A namespace-scope object, so the registration happens during static initialisation. The
// properties are tied to the setters, so that setting a text by name also lays out an existing
// panel again.
const ClassRegistrar alertRegistrar(describeClass<NSAlert>(
    "NSAlert", RootClassName,
    {
        property<NSAlert>("messageText", &NSAlert::messageText, &NSAlert::setMessageText),
        property<NSAlert>("informativeText", &NSAlert::informativeText,
                          &NSAlert::setInformativeText),
    }));
} // namespace

} // namespace platform

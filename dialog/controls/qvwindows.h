// The dialog's further windows: the window run application-modally from a nib of the bundle,
// the help controller that opens the printer's help book at an anchor chosen by a setting, a
// tab or a fixed name, the text view filled from a text resource, and the window that
// explains in sentences why a constraint holds, with the help button that opens it.
#pragma once

#include "dialog/controls/qvcontrolsupport.h"
#include "model/constraints/constraint.h"
#include "model/database/capsdb.h"
#include "platform/appkit/button.h"
#include "platform/appkit/controllers.h"
#include "platform/appkit/tabview.h"
#include "platform/appkit/textview.h"
#include "platform/appkit/window.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class Bundle;
}

namespace qz {

// A window controller of a nib of the dialog's bundle (no operations of its own).
class InBundleWindowController : public platform::NSWindowController {
public:
    explicit InBundleWindowController(std::string windowNibName = "");
    std::string className() const override { return "QZ52M7K4_CLS_InBundleWindowController"; }
};

// Runs the window of the nib `xibName` application-modally until it closes.
class QVWindowController : public platform::Object,
                           public platform::NibAwaking,
                           public platform::NSWindowDelegate,
                           public std::enable_shared_from_this<QVWindowController> {
public:
    std::string className() const override { return "QZ52M7K4_CLS_QVWindowController"; }
    void awakeFromNib() override { QV_assertUserDefinedRuntimeAttributes(); }
    void QV_assertUserDefinedRuntimeAttributes() {}
    // The action: loads the window, runs it modally and returns when it has closed; nothing
    // when the nib gives no window (the loader logged why).
    void showModalWindow(const std::shared_ptr<platform::Object>& sender);
    // Any close of the window ends the modal run with code 0.
    void windowWillClose(const platform::Notification& notification) override;

    std::string xibName;
    const std::shared_ptr<InBundleWindowController>& windowController() const {
        return windowController_;
    }

private:
    std::shared_ptr<InBundleWindowController> windowController_;
};

// Opens the printer utility's help book at the anchor of a setting's value, of the selected
// tab, or a fixed one.
class QVHelpController : public platform::Object, public platform::NibAwaking {
public:
    std::string className() const override { return "QZ52M7K4_CLS_QVHelpController"; }
    // The action: registers the help book, then opens the anchor the attributes choose.
    void showHelp(const std::shared_ptr<platform::Object>& sender);
    // Registers the help books of the bundle the PPD's "APPrinterUtilityPath" names and takes
    // its book name; false without that attribute or when the registration is refused.
    [[nodiscard]] bool registerHelpBook();
    // Opens the anchor of "helps"[itemName][stored value]; no anchor when it has none.
    void showHelpWithPSDItem();
    // Opens anchor4, anchor3 or anchor2 for the selected tab's identifier, else anchor.
    void showHelpForCurrentTab();
    // Asks the help manager for the book at the anchor (nothing: no anchor).
    void openHelpAnchor(const std::optional<std::string>& anchor);

    std::string itemName, anchor, anchor2, anchor3, anchor4, bookName;
    std::shared_ptr<platform::NSTabView> relatedTabView() const { return relatedTabView_.lock(); }
    void setRelatedTabView(const std::shared_ptr<platform::NSTabView>& view) {
        relatedTabView_ = view;
    }

private:
    std::weak_ptr<platform::NSTabView> relatedTabView_;
};

// Fills a text view with the UTF-8 text resource `resourceName` ("txt") of the bundle.
class TextResourceController : public platform::Object, public platform::NibAwaking {
public:
    std::string className() const override { return "QZ52M7K4_CLS_TextResourceController"; }
    // Sets the text view's whole text; leaves it empty when the resource is missing.
    void awakeFromNib() override;

    std::string resourceName;
    std::shared_ptr<platform::NSTextView> textView() const { return textView_.lock(); }
    void setTextView(const std::shared_ptr<platform::NSTextView>& view) { textView_ = view; }

private:
    std::weak_ptr<platform::NSTextView> textView_;
};

// The window of the nib "ConstraintInfoWindow" explaining why an item is constrained.
class QVConstraintWindowController : public platform::NSWindowController,
                                     public platform::NSWindowDelegate {
public:
    explicit QVConstraintWindowController(std::string itemName = "",
                                          std::optional<std::string> keyword = std::nullopt,
                                          bool forceLocalize = false);
    std::string className() const override { return "QZ52M7K4_CLS_QVConstraintWindowController"; }

    void windowDidLoad() override { QV_showText(); }
    void windowWillClose(const platform::Notification& notification) override;
    // The action of the window's button: closes the window.
    void closeWindow(const std::shared_ptr<platform::Object>& sender);
    // Puts the keyword's text or the explanation of the item into the text view.
    void QV_showText();
    // The explanation text of the item (or the keyword's text) as QV_showText shows it.
    std::string explanationText() const;

    // "balloon_reason" for the subject, then "\n-" and the sentence of every active constraint.
    static std::string QV_reasonParagraphForItem(const std::string& subject,
                                                 const ConstraintList& constraints,
                                                 const CapsDB& capsDB,
                                                 const platform::Bundle& bundle,
                                                 bool forceLocalize);
    // " " and the condition sentence of every active condition; nullopt when there is none.
    static std::optional<std::string> QV_reasonSentenceForConstraint(const Constraint& constraint,
                                                                     const PSDItemDict& psdItemDict,
                                                                     const CapsDB& capsDB,
                                                                     const platform::Bundle& bundle,
                                                                     bool forceLocalize);
    // The text of "<item>_<value>", else the text of the stored value.
    static std::string QV_localizeValue(const ValuePtr& value, const PSDItem& item,
                                        const platform::Bundle& bundle);

    const std::string& itemName() const { return itemName_; }
    const std::optional<std::string>& keyword() const { return keyword_; }
    bool forceLocalize() const { return forceLocalize_; }
    std::shared_ptr<platform::NSTextView> textView() const { return textView_.lock(); }
    void setTextView(const std::shared_ptr<platform::NSTextView>& view) { textView_ = view; }

private:
    std::string itemName_;
    std::optional<std::string> keyword_;
    bool forceLocalize_;
    std::weak_ptr<platform::NSTextView> textView_;
};

// The small button beside a control that opens the explanation of its constraints; visible
// only while the item or one of its choices is constrained.
class QVConstraintHelpButton : public platform::NSButton {
public:
    QVConstraintHelpButton() = default;
    std::string className() const override { return "QZ52M7K4_CLS_QVConstraintHelpButton"; }

    // Makes the button its own target with the action "QV_onAction:".
    void initWithCoder(platform::NSCoder& coder) override;
    void awakeFromNib() override;
    // The action: runs the explanation window of the target item modally.
    void QV_onAction(const std::shared_ptr<platform::Object>& sender);
    // Observer operation: any change re-evaluates the visibility.
    void QV_onPSDItemChanged(const PSDItemList& items);
    void QV_updateVisibility();
    void QV_setupVoiceOver();
    void QV_setupVoiceOverForBinding();

    // The item explained: the attribute, else the bound view's item name.
    std::string explainedItemName() const;
    std::string targetItem;
    std::optional<std::string> keyword;
    bool forceLocalize = false;
    bool useBinding = false;
    std::shared_ptr<platform::NSView> view() const { return view_.lock(); }
    void setView(const std::shared_ptr<platform::NSView>& view) { view_ = view; }
    const std::shared_ptr<QVConstraintWindowController>& windowController() const {
        return windowController_;
    }

private:
    std::weak_ptr<platform::NSView> view_;
    std::shared_ptr<QVConstraintWindowController> windowController_;
};

} // namespace qz

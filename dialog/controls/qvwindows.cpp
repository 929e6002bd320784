// Modal windows of the dialog, the help book anchors, text resources, and the explanation of
// a constraint with its help button.
#include "dialog/controls/qvwindows.h"

#include "base/driverlog.h"
#include "dialog/controls/debugaids.h"
#include "dialog/controls/displaytexts.h"
#include "dialog/controls/zadilocalizer.h"
#include "model/database/metadata.h"
#include "model/items/pickoneitem.h"
#include "model/ppd/ppd.h"
#include "platform/appkit/application.h"
#include "platform/appkit/registration.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/plist.h"
#include "platform/printing/helpregistry.h"

#include <fstream>
#include <sstream>

namespace qz {

namespace {

// An unopenable or empty path gives nullopt, while a file that opens but holds no bytes gives "",
// so callers can tell a missing text from an empty one.
std::optional<std::string> readFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (path.empty() || !in) {
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The bundle's text for key with "" as default (the wording keys have no fallback text).
std::string wording(const platform::Bundle& bundle, const std::string& key) {
    // A key the bundle lacks comes back as the key itself, because an empty default makes the
    // lookup answer with the key; a missing "balloon_reason" would show up as that word in the
    // window.
    return bundle.localizedString(key, "");
}

// Replaces left to right in a private copy of the text; the templates with "$item", "$sbj" and
// "$obj" are filled through it.
std::string replaceAll(std::string text, const std::string& what, const std::string& with) {
    // An empty search string matches at every position, so without this return the loop below
    // would never end.
    if (what.empty()) {
        return text;
    }
    // The search resumes behind the inserted text, so a replacement that itself contains the
    // searched string is not expanded again and cannot loop forever.
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
    return text;
}

// The text with ASCII and full-width colons trimmed from both ends.
std::string trimColons(std::string text) {
    // This colon takes three bytes in UTF-8, so it is compared and erased as a string; front() and
    // back() see one byte only.
    static const std::string kFullWidthColon = "\uFF1A";
    bool trimmed = true;
    // Each pass takes at most one colon from each end, and a pass that finds none ends the loop.
    // "::Tray:" becomes ":Tray", then "Tray", then a third pass changes nothing. Spaces are kept,
    // so a colon behind a space stays too.
    while (trimmed && !text.empty()) {
        trimmed = false;
        if (text.front() == ':') {
            text.erase(0, 1);
            trimmed = true;
        } else if (text.rfind(kFullWidthColon, 0) == 0) {
            text.erase(0, kFullWidthColon.size());
            trimmed = true;
        }
        // The front step may have removed the last character, as for the text ":", and back() on
        // an empty string is undefined.
        if (!text.empty() && text.back() == ':') {
            text.pop_back();
            trimmed = true;
        } else if (text.size() >= kFullWidthColon.size() &&
                   text.compare(text.size() - kFullWidthColon.size(), kFullWidthColon.size(),
                                kFullWidthColon) == 0) {
            // The size test in the condition above keeps this subtraction from wrapping around for
            // texts shorter than the colon.
            text.erase(text.size() - kFullWidthColon.size());
            trimmed = true;
        }
    }
    return text;
}

// Whether the item, or for a pick-one item one of its choices, is constrained.
bool itemOrChoiceConstrained(const PSDItem& item) {
    if (item.isConstrained()) {
        return true;
    }
    // A pick-one item can be free itself while single choices are not; explanationText makes the
    // same distinction when it builds the text.
    if (const auto* pickOne = dynamic_cast<const PickOneItem*>(&item)) {
        for (const auto& element : pickOne->elementList()) {
            if (element->isConstrained()) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

// ---- modal windows

InBundleWindowController::InBundleWindowController(std::string windowNibName)
    : platform::NSWindowController(std::move(windowNibName), QVDisplayTexts::bundle()) {}

// Blocks in the modal loop until windowWillClose stops it. This object becomes the window's
// delegate through shared_from_this, so it must be owned by a shared_ptr when the action arrives.
void QVWindowController::showModalWindow(const std::shared_ptr<platform::Object>&) {
    // Each call builds a new controller from the nib and drops the previous one; the member keeps
    // the controller alive after the method returns.
    windowController_ = std::make_shared<InBundleWindowController>(xibName);
    const auto window = windowController_->window();
    if (!window) {
        return;
    }
    // The delegate has to be in place before the modal loop starts, since its windowWillClose is
    // what ends the loop.
    window->setDelegate(shared_from_this());
    (void)platform::NSApplication::sharedApplication()->runModalForWindow(window);
}

// Closing a window does not end its modal session, so without this call runModalForWindow would
// not return. The code 0 carries no meaning here, as showModalWindow discards the result.
void QVWindowController::windowWillClose(const platform::Notification&) {
    platform::NSApplication::sharedApplication()->stopModalWithCode(0);
}

// ---- help

void QVHelpController::showHelp(const std::shared_ptr<platform::Object>&) {
    // Registration comes first because it also reads bookName, which openHelpAnchor passes along
    // with the anchor.
    if (!registerHelpBook()) {
        return;
    }
    // The first source that is set wins: the item's name, then the tab view, then the plain
    // anchor. With none of them set, no help is opened.
    if (!itemName.empty()) {
        showHelpWithPSDItem();
    } else if (relatedTabView()) {
        showHelpForCurrentTab();
    } else if (!anchor.empty()) {
        openHelpAnchor(anchor);
    }
}

// Finds the utility's bundle through the path in the PPD and registers its help books. Without
// metadata, a PPD or that entry it answers false and leaves bookName as it was.
bool QVHelpController::registerHelpBook() {
    const auto metadata = Metadata::sharedInstance();
    const auto& ppd = metadata ? metadata->ppdObject() : nullptr;
    const std::optional<std::string> path =
        ppd ? ppd->ppdValueForKey("APPrinterUtilityPath") : std::nullopt;
    if (!path) {
        return false;
    }
    const platform::Bundle utility(*path);
    const bool registered =
        platform::HelpManager::sharedHelpManager()->registerBooksInBundle(utility);
    // Cleared before reading, so a bundle that names no help book leaves "" and not the name from
    // an earlier call or from the nib. The name is refreshed even when the registration failed.
    bookName.clear();
    if (const auto info = platform::bundleInfoDictionary(utility)) {
        if (const auto* name = info->find(platform::kHelpBookNameKey);
            name != nullptr && name->string() != nullptr) {
            bookName = *name->string();
        }
    }
    return registered;
}

// Looks the anchor up in two steps in helps.plist, first by item name and then by the item's
// stored value: item "A" holding "B" uses the entry "B" inside the dictionary "A". Where a step
// finds nothing, the help manager is still called, with no anchor.
void QVHelpController::showHelpWithPSDItem() {
    const PSDItemPtr item = QV_sharedItem(itemName);
    const auto bundle = QVDisplayTexts::bundle();
    std::optional<std::string> found;
    const auto helps = platform::propertyListFromData(
        readFileText(bundle->pathForResource("helps", "plist")).value_or(""));
    // Each lookup yields null when the one before it did or when the entry is no dictionary, so a
    // single test of byValue covers the whole chain.
    const auto* table = helps ? helps->dictionary() : nullptr;
    const auto* anchors = table ? table->find(itemName) : nullptr;
    const auto* byValue = anchors ? anchors->dictionary() : nullptr;
    if (byValue != nullptr && item && item->value() && item->value()->stringValue()) {
        if (const auto* entry = byValue->find(*item->value()->stringValue());
            entry != nullptr && entry->string() != nullptr) {
            found = *entry->string();
        }
    }
    openHelpAnchor(found);
}

// Chooses the anchor by the identifier of the selected tab; a missing tab view or selection counts
// as identifier 0 and so takes the default anchor.
void QVHelpController::showHelpForCurrentTab() {
    const auto tabView = relatedTabView();
    const auto selected = tabView ? tabView->selectedTabViewItem() : nullptr;
    long identifier = 0;
    if (selected) {
        // The identifier may be stored as a number or as text. The text "3" is read as 3 and gives
        // anchor3; text without leading digits is read as 0.
        if (const auto* plist = selected->identifier().propertyList()) {
            if (const auto number = plist->integer()) {
                identifier = static_cast<long>(*number);
            } else if (const auto* text = plist->string()) {
                identifier = std::strtol(text->c_str(), nullptr, 10);
            }
        }
    }
    switch (identifier) {
    case 4:
        openHelpAnchor(anchor4);
        break;
    case 3:
        openHelpAnchor(anchor3);
        break;
    case 2:
        openHelpAnchor(anchor2);
        break;
    // Identifier 1 has no case of its own: it shares the plain anchor with 0 and with numbers
    // above 4.
    default:
        openHelpAnchor(anchor);
        break;
    }
}

// Expects registerHelpBook to have run, since bookName is taken as it stands; an empty optional is
// handed on unchanged.
void QVHelpController::openHelpAnchor(const std::optional<std::string>& helpAnchor) {
    platform::HelpManager::sharedHelpManager()->openHelpAnchor(helpAnchor, bookName);
}

// ---- text resources

void TextResourceController::awakeFromNib() {
    // Without a connected view there is nowhere to show the text, so the resource is not even
    // read.
    const auto view = textView();
    if (!view) {
        return;
    }
    const std::string path = QVDisplayTexts::bundle()->pathForResource(resourceName, "txt");
    const std::optional<std::string> text = readFileText(path);
    if (!text) {
        writeLog(LogLevel::Light, "ERROR: the text resource %s.txt cannot be read",
                 resourceName.c_str());
    }
    // Set after a failed read too, so the view becomes empty and does not keep text that came with
    // the nib.
    view->setString(text.value_or(""));
}

// ---- constraint explanation

QVConstraintWindowController::QVConstraintWindowController(std::string itemName,
                                                           std::optional<std::string> keyword,
                                                           bool forceLocalize)
    : platform::NSWindowController("ConstraintInfoWindow", QVDisplayTexts::bundle()),
      itemName_(std::move(itemName)), keyword_(std::move(keyword)), forceLocalize_(forceLocalize) {}

// Ends the modal loop that QV_onAction of the help button started; the button makes this
// controller the window's delegate for that purpose.
void QVConstraintWindowController::windowWillClose(const platform::Notification&) {
    platform::NSApplication::sharedApplication()->stopModalWithCode(0);
}

// Does not stop the modal loop itself: closing the window notifies the delegate, and
// windowWillClose does it, so the button and the window's own close control take the same path.
void QVConstraintWindowController::closeWindow(const std::shared_ptr<platform::Object>&) {
    close();
}

// Replaces the whole content of the view; the text is computed only when a view is connected.
void QVConstraintWindowController::QV_showText() {
    if (const auto view = textView()) {
        view->setString(explanationText());
    }
}

std::string QVConstraintWindowController::explanationText() const {
    const auto bundle = QVDisplayTexts::bundle();
    // A keyword takes precedence over the item and needs no database; the item name is then not
    // looked at.
    if (keyword_) {
        return QVDisplayTexts::localizedString(*keyword_);
    }
    const auto capsDB = QVDisplayTexts::capsDB();
    const PSDItemPtr item = capsDB ? capsDB->item(itemName_) : nullptr;
    if (!item) {
        return "";
    }
    // A constraint on the item itself ends the search: its paragraph is returned alone, and
    // constrained choices are not listed beside it.
    if (item->isConstrained()) {
        return QV_reasonParagraphForItem(ZADILocalizer::localizedShortNameForItem(*item),
                                         item->constraints(), *capsDB, *bundle, forceLocalize_);
    }
    std::string text;
    // Here the item itself is free, so the subject of each paragraph is the constrained choice's
    // localized value. Every paragraph, the last included, is followed by a blank line; with no
    // constrained choice the result is "".
    if (const auto* pickOne = dynamic_cast<const PickOneItem*>(item.get())) {
        for (const auto& element : pickOne->elementList()) {
            if (element->isConstrained()) {
                text += QV_reasonParagraphForItem(
                            item->localizeValue(element->value(), bundle.get()),
                            element->constraints(), *capsDB, *bundle, forceLocalize_) +
                        "\n\n";
            }
        }
    }
    return text;
}

// Starts with the introduction that names the subject and adds one line for each constraint that
// is active now. Without an item dictionary no constraint can be tested, and the introduction
// stands alone.
std::string QVConstraintWindowController::QV_reasonParagraphForItem(
    const std::string& subject, const ConstraintList& constraints, const CapsDB& capsDB,
    const platform::Bundle& bundle, bool forceLocalize) {
    std::string text = replaceAll(wording(bundle, "balloon_reason"), "$item", subject);
    const auto dict = capsDB.itemDict();
    for (const auto& constraint : constraints) {
        if (!constraint || !dict || !constraint->isActiveForItems(*dict)) {
            continue;
        }
        if (const auto sentence =
                QV_reasonSentenceForConstraint(*constraint, *dict, capsDB, bundle, forceLocalize)) {
            // The sentence already begins with a space, so the line reads "- ..." although only
            // the dash is added here.
            text += "\n-" + *sentence;
        }
    }
    return text;
}

// Joins the sentences of the active conditions, each with a space in front. Conditions whose item
// the database lacks are skipped, and nullopt tells the caller to write no line at all when
// nothing is left.
std::optional<std::string> QVConstraintWindowController::QV_reasonSentenceForConstraint(
    const Constraint& constraint, const PSDItemDict& psdItemDict, const CapsDB& capsDB,
    const platform::Bundle& bundle, bool forceLocalize) {
    std::string text;
    for (const auto& condition : constraint.conditionList()) {
        if (!condition || !condition->isActiveForItems(psdItemDict)) {
            continue;
        }
        const PSDItemPtr item = capsDB.item(condition->name());
        if (!item) {
            continue;
        }
        // A name written as a label may end in a colon, which would split the sentence it is put
        // into: "Tray:" goes in as "Tray".
        const std::string subject = trimColons(ZADILocalizer::localizedShortNameForItem(*item));
        const ValuePtr value = condition->value();
        std::string object;
        // When forced, the bundle's text is used even if the value brings its own localized text;
        // otherwise that text comes first and the item's own lookup is the fallback.
        if (forceLocalize) {
            object = QV_localizeValue(value, *item, bundle);
        } else if (value && value->localizedValue()) {
            object = *value->localizedValue();
        } else {
            object = item->localizeValue(value, &bundle);
        }
        // Only the type of the condition selects the wording; any condition that is not a NotEqual
        // gets the "equal" one.
        const bool notEqual = dynamic_cast<const NotEqual*>(condition.get()) != nullptr;
        std::string sentence =
            wording(bundle, notEqual ? "balloon_condition_notequal" : "balloon_condition_equal");
        // With a wording such as "$sbj is $obj", subject "Tray" and object "Upper", the two calls
        // give "Tray is Upper".
        sentence = replaceAll(std::move(sentence), "$sbj", subject);
        sentence = replaceAll(std::move(sentence), "$obj", object);
        text += " " + sentence;
    }
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

std::string QVConstraintWindowController::QV_localizeValue(const ValuePtr& value,
                                                           const PSDItem& item,
                                                           const platform::Bundle& bundle) {
    const std::string stored = value && value->stringValue() ? *value->stringValue() : "";
    // The item name makes the key specific, since the same stored value can need different words
    // in different items: value "None" of item "Tray" is looked up as "Tray_None".
    const std::string key = item.name() + "_" + stored;
    const std::string text = bundle.localizedString(key, "");
    // Getting the key back means the bundle has no such entry; the bare stored value is then
    // looked up, which in turn yields the value itself when that is missing too.
    return text != key ? text : bundle.localizedString(stored, "");
}

// ---- the help button

void QVConstraintHelpButton::initWithCoder(platform::NSCoder& coder) {
    // The platform decodes first, so that the target and action set below are not overwritten by
    // decoded ones.
    platform::NSButton::initWithCoder(coder);
    setTarget(sharedAs<platform::Object>());
    // Must match the action name registered for this class at the end of the file, or a click
    // would not reach QV_onAction.
    setAction("QV_onAction:");
}

std::string QVConstraintHelpButton::explainedItemName() const {
    // An item name given directly wins over the connected view.
    if (!targetItem.empty()) {
        return targetItem;
    }
    const auto linked = view();
    // The cast gives null both for a missing view and for one that is not bound to an item, so one
    // test below covers both.
    const auto* bound = dynamic_cast<const QVViewIF*>(linked.get());
    return bound ? bound->itemName() : "";
}

void QVConstraintHelpButton::awakeFromNib() {
    // In binding mode the button neither resolves its item nor observes the database, and its
    // visibility is left alone.
    if (useBinding) {
        QV_setupVoiceOverForBinding();
        return;
    }
    // The item is fixed here, so that the window explains the item this button stands for
    // even when the nib gave only the bound view.
    targetItem = explainedItemName();
    const auto capsDB = QVDisplayTexts::capsDB();
    // Returns before the observer is added, so this class does not show the button again later.
    if (!capsDB || !capsDB->hasItem(targetItem)) {
        setHidden(true);
        return;
    }
    // The observer reports later changes only, so the state at load time has to be applied here.
    QV_updateVisibility();
    QV_observeDatabase(capsDB, *this, &QVConstraintHelpButton::QV_onPSDItemChanged);
    QV_setupVoiceOver();
}

// The list is ignored on purpose: a constraint's conditions name other items, so a change
// elsewhere can constrain or free this one.
void QVConstraintHelpButton::QV_onPSDItemChanged(const PSDItemList&) {
    QV_updateVisibility();
}

void QVConstraintHelpButton::QV_updateVisibility() {
    const PSDItemPtr item = QV_sharedItem(targetItem);
    // Uses the same two cases as explanationText, the item or one of its choices; an item that
    // cannot be found hides the button.
    setHidden(!(item && itemOrChoiceConstrained(*item)));
}

void QVConstraintHelpButton::QV_setupVoiceOver() {
    // The title needs the item's name and is left out when there is no item; the role description
    // is set either way.
    if (const PSDItemPtr item = QV_sharedItem(explainedItemName())) {
        setAccessibilityTitle(ZADILocalizer::localizedNameForItem(*item));
    }
    setAccessibilityRoleDescription(QVDisplayTexts::localizedString("tip_balloon_button"));
}

void QVConstraintHelpButton::QV_setupVoiceOverForBinding() {
    setAccessibilityRoleDescription(QVDisplayTexts::localizedString("tip_balloon_button"));
}

void QVConstraintHelpButton::QV_onAction(const std::shared_ptr<platform::Object>&) {
    // The name is worked out again at each click, because in binding mode awakeFromNib did not fix
    // it. The member keeps the controller alive during and after the modal loop.
    windowController_ =
        std::make_shared<QVConstraintWindowController>(explainedItemName(), keyword, forceLocalize);
    const auto window = windowController_->window();
    if (window) {
        window->setDelegate(
            std::static_pointer_cast<platform::NSWindowDelegate>(windowController_));
        (void)platform::NSApplication::sharedApplication()->runModalForWindow(window);
    }
    // Reached when the modal loop has ended, or at once if no window was loaded, and brings the
    // button's own window back to the front. The local variable named window hides the method,
    // hence the explicit this.
    if (const auto own = this->window()) {
        own->makeKeyAndOrderFront(nullptr);
    }
}

// ---- registrations

namespace {

// Turns a pointer to a string member into a property with getter and setter. Both lambdas capture
// the pointer by value, so they stay valid after this function returns.
template <typename T>
platform::PropertyDescriptor stringAttribute(const std::string& key, std::string T::*member) {
    return platform::property<T>(
        key, [member](const T& object) { return object.*member; },
        [member](T& object, std::string value) { object.*member = std::move(value); });
}

// These constants are built during static initialization, before any object here is used. The
// class, property and action names are plain strings that the compiler cannot check against the
// nibs.
const platform::ClassRegistrar kInBundleWindowController(
    platform::describeClass<InBundleWindowController>("QZ52M7K4_CLS_InBundleWindowController",
                                                      "NSWindowController"));

const platform::ClassRegistrar kQVWindowController(platform::describeClass<QVWindowController>(
    "QZ52M7K4_CLS_QVWindowController", platform::RootClassName,
    {stringAttribute("xibName", &QVWindowController::xibName)},
    {platform::action<QVWindowController>("showModalWindow:",
                                          &QVWindowController::showModalWindow)}));

const platform::ClassRegistrar kQVHelpController(platform::describeClass<QVHelpController>(
    "QZ52M7K4_CLS_QVHelpController", platform::RootClassName,
    {stringAttribute("itemName", &QVHelpController::itemName),
     stringAttribute("anchor", &QVHelpController::anchor),
     stringAttribute("anchor2", &QVHelpController::anchor2),
     stringAttribute("anchor3", &QVHelpController::anchor3),
     stringAttribute("anchor4", &QVHelpController::anchor4),
     stringAttribute("bookName", &QVHelpController::bookName),
     platform::property<QVHelpController>("relatedTabView", &QVHelpController::relatedTabView,
                                          &QVHelpController::setRelatedTabView)},
    {platform::action<QVHelpController>("showHelp:", &QVHelpController::showHelp)}));

const platform::ClassRegistrar
    kTextResourceController(platform::describeClass<TextResourceController>(
        "QZ52M7K4_CLS_TextResourceController", platform::RootClassName,
        {stringAttribute("resourceName", &TextResourceController::resourceName),
         platform::property<TextResourceController>("textView", &TextResourceController::textView,
                                                    &TextResourceController::setTextView)}));

const platform::ClassRegistrar
    kQVConstraintWindowController(platform::describeClass<QVConstraintWindowController>(
        "QZ52M7K4_CLS_QVConstraintWindowController", "NSWindowController",
        {platform::property<QVConstraintWindowController>(
            "textView", &QVConstraintWindowController::textView,
            &QVConstraintWindowController::setTextView)},
        {platform::action<QVConstraintWindowController>(
            "closeWindow:", &QVConstraintWindowController::closeWindow)}));

// The keyword has its own accessors because it is an optional and stringAttribute binds plain
// strings; explanationText depends on telling "not given" from a given text.
const platform::ClassRegistrar
    kQVConstraintHelpButton(platform::describeClass<QVConstraintHelpButton>(
        "QZ52M7K4_CLS_QVConstraintHelpButton", "NSButton",
        {stringAttribute("targetItem", &QVConstraintHelpButton::targetItem),
         platform::property<QVConstraintHelpButton>(
             "keyword", [](const QVConstraintHelpButton& b) { return b.keyword; },
             [](QVConstraintHelpButton& b, std::optional<std::string> k) {
                 b.keyword = std::move(k);
             }),
         platform::property<QVConstraintHelpButton>(
             "forceLocalize", [](const QVConstraintHelpButton& b) { return b.forceLocalize; },
             [](QVConstraintHelpButton& b, bool flag) { b.forceLocalize = flag; }),
         platform::property<QVConstraintHelpButton>(
             "useBinding", [](const QVConstraintHelpButton& b) { return b.useBinding; },
             [](QVConstraintHelpButton& b, bool flag) { b.useBinding = flag; }),
         platform::property<QVConstraintHelpButton>("view", &QVConstraintHelpButton::view,
                                                    &QVConstraintHelpButton::setView)},
        {platform::action<QVConstraintHelpButton>("QV_onAction:",
                                                  &QVConstraintHelpButton::QV_onAction)}));

} // namespace

} // namespace qz

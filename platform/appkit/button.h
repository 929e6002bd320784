// Buttons: push buttons, check boxes and radio buttons (with mixed state), their key
// equivalents (a window's default button answers Return, "\r") and the button cell that holds
// the type, bezel, title and key equivalent.
#pragma once

#include "platform/appkit/control.h"

#include <memory>
#include <string>

namespace platform {

enum class NSButtonType {
    MomentaryLight = 0,
    PushOnPushOff = 1,
    Toggle = 2,
    Switch = 3,
    Radio = 4,
    MomentaryChange = 5,
    OnOff = 6,
    MomentaryPushIn = 7,
};

enum class NSBezelStyle {
    Rounded = 1,
    RegularSquare = 2,
    Disclosure = 5,
    ShadowlessSquare = 6,
    Circular = 7,
    TexturedSquare = 8,
    HelpButton = 9,
    SmallSquare = 10,
    TexturedRounded = 11,
    RoundRect = 12,
    Recessed = 13,
    RoundedDisclosure = 14,
    Inline = 15,
};

enum class NSCellImagePosition {
    NoImage = 0,
    ImageOnly = 1,
    ImageLeft = 2,
    ImageRight = 3,
    ImageBelow = 4,
    ImageAbove = 5,
    ImageOverlaps = 6,
};

class NSButtonCell : public NSActionCell {
public:
    NSButtonCell();
    explicit NSButtonCell(std::string title);
    std::string className() const override { return "NSButtonCell"; }
    std::shared_ptr<NSCell> copy() const override;

    NSButtonType buttonType() const { return type_; }
    void setButtonType(NSButtonType type) { type_ = type; }
    NSBezelStyle bezelStyle() const { return bezel_; }
    void setBezelStyle(NSBezelStyle style) { bezel_ = style; }
    const std::string& alternateTitle() const { return alternateTitle_; }
    void setAlternateTitle(std::string title) { alternateTitle_ = std::move(title); }
    const std::string& keyEquivalent() const { return keyEquivalent_; }
    void setKeyEquivalent(std::string key) { keyEquivalent_ = std::move(key); }
    NSCellImagePosition imagePosition() const { return imagePosition_; }
    void setImagePosition(NSCellImagePosition position) { imagePosition_ = position; }
    // Whether a click changes the state (check boxes, radio buttons, toggles).
    bool togglesState() const;

    // A button's value is its state (as a number; a text sets the state by its number).
    ObjectValue objectValue() const override;
    void setObjectValue(const ObjectValue& value) override;
    std::string stringValue() const override;
    void setStringValue(const std::string& text) override;
    NSSize cellSize() const override;
    void drawWithFrame(NSRect cellFrame, NSView& controlView) override;
    void drawInteriorWithFrame(NSRect cellFrame, NSView& controlView) override;
    // Toggles the state for the types that toggle (radio buttons only turn on).
    void performClickEffect() override;

protected:
    std::string displayText() const override { return title(); }

private:
    NSButtonType type_ = NSButtonType::MomentaryPushIn;
    NSBezelStyle bezel_ = NSBezelStyle::Rounded;
    std::string alternateTitle_;
    std::string keyEquivalent_;
    NSCellImagePosition imagePosition_ = NSCellImagePosition::NoImage;
};

class NSButton : public NSControl {
public:
    NSButton();
    explicit NSButton(NSRect frame);
    // A push button with a title, a target and an action.
    static std::shared_ptr<NSButton> buttonWithTitle(const std::string& title,
                                                     const std::shared_ptr<Object>& target,
                                                     const std::string& action);
    std::string className() const override { return "NSButton"; }

    std::shared_ptr<NSButtonCell> buttonCell() const;
    std::string title() const { return cell()->title(); }
    virtual void setTitle(const std::string& title);
    std::string alternateTitle() const;
    void setAlternateTitle(const std::string& title);
    NSControlStateValue state() const { return cell()->state(); }
    virtual void setState(NSControlStateValue state);
    bool allowsMixedState() const { return cell()->allowsMixedState(); }
    void setAllowsMixedState(bool allows);
    NSButtonType buttonType() const;
    void setButtonType(NSButtonType type);
    NSBezelStyle bezelStyle() const;
    void setBezelStyle(NSBezelStyle style);
    std::string keyEquivalent() const;
    void setKeyEquivalent(const std::string& key);
    std::shared_ptr<NSImage> image() const { return cell()->image(); }
    void setImage(std::shared_ptr<NSImage> image);
    NSCellImagePosition imagePosition() const;
    void setImagePosition(NSCellImagePosition position);
    bool isBordered() const { return cell()->isBordered(); }
    void setBordered(bool bordered);

    // Performs the click when the event's characters are the button's key equivalent and the
    // button is enabled and visible; answers whether it did.
    virtual bool performKeyEquivalent(const NSEvent& event);

protected:
    std::shared_ptr<NSCell> makeCell() const override;
    std::string defaultAccessibilityRole() const override;
    std::string defaultAccessibilityTitle() const override { return title(); }
};

} // namespace platform

// Boxes: a titled frame around a content view; the title's rectangle sits on the top edge.
#pragma once

#include "platform/appkit/view.h"
#include "platform/graphics/font.h"

#include <memory>
#include <string>

namespace platform {

enum class NSBoxType { Primary = 0, Secondary = 1, Separator = 2, OldStyle = 3, Custom = 4 };
enum class NSTitlePosition {
    NoTitle = 0,
    AboveTop = 1,
    AtTop = 2,
    BelowTop = 3,
    AboveBottom = 4,
    AtBottom = 5,
    BelowBottom = 6
};

class NSBox : public NSView {
public:
    NSBox();
    explicit NSBox(NSRect frame);
    std::string className() const override { return "NSBox"; }

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    NSFont titleFont() const { return titleFont_; }
    void setTitleFont(const NSFont& font) { titleFont_ = font; }
    NSTitlePosition titlePosition() const { return titlePosition_; }
    void setTitlePosition(NSTitlePosition position);
    NSBoxType boxType() const { return boxType_; }
    void setBoxType(NSBoxType type) { boxType_ = type; }
    // The rectangle of the title text in the box's bounds; NSZeroRect without a title.
    NSRect titleRect() const;
    // The rectangle of the border in the box's bounds (below the title).
    NSRect borderRect() const;
    // The view inside the border; never null (a box makes its own).
    std::shared_ptr<NSView> contentView() const;
    void setContentView(const std::shared_ptr<NSView>& view);
    NSSize contentViewMargins() const { return margins_; }
    void setContentViewMargins(NSSize margins);

    void setFrame(NSRect frame) override;
    void drawRect(NSRect dirtyRect) override;

protected:
    std::string defaultAccessibilityTitle() const override { return title_; }

private:
    void tile();

    std::string title_ = "Box";
    NSFont titleFont_ = NSFont::systemFontOfSize(NSFont::smallSystemFontSize());
    NSTitlePosition titlePosition_ = NSTitlePosition::AtTop;
    NSBoxType boxType_ = NSBoxType::Primary;
    NSSize margins_{5, 5};
    std::shared_ptr<NSView> contentView_;
};

} // namespace platform

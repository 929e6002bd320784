// Further views of the panels: the image well that shows a bundle image named by the values of
// up to three items, the container whose action puts back the defaults of every item bound
// inside it, and the cell that draws a row of small images before its text.
#pragma once

#include "dialog/controls/qvcontrolsupport.h"
#include "platform/appkit/imageview.h"
#include "platform/appkit/textfield.h"
#include "platform/appkit/view.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class NSImage;
}

namespace qz {

class QVDynamicImageWell : public platform::NSImageView, public QVBoundView {
public:
    QVDynamicImageWell();
    std::string className() const override { return "QZ52M7K4_CLS_QVDynamicImageWell"; }

    void initWithCoder(platform::NSCoder& coder) override;
    void awakeFromNib() override;
    // The action, then nothing: the well never writes the database.
    bool sendAction(const std::string& action,
                    const std::shared_ptr<platform::Object>& target) override;
    // Observer operation: reloads once when the list names one of its items.
    void onPSDItemValueChanged(const PSDItemList& items);
    void QV_initView() {}
    // Shows the image named by the items' values; keeps the image when there is none.
    void QV_loadCapsDB();
    void QV_saveCapsDB() {}
    // The resource name the current values give.
    std::string imageName() const;

    const std::string& itemName2() const { return itemName2_; }
    void setItemName2(std::string name) { itemName2_ = std::move(name); }
    const std::string& itemName3() const { return itemName3_; }
    void setItemName3(std::string name) { itemName3_ = std::move(name); }
    const std::string& prefix() const { return prefix_; }
    void setPrefix(std::string prefix) { prefix_ = std::move(prefix); }
    const std::shared_ptr<CapsDB>& capsDB() const { return capsDB_; }

private:
    std::shared_ptr<CapsDB> capsDB_;
    std::string itemName2_;
    std::string itemName3_;
    std::string prefix_;
};

// A container whose action restores the defaults of the items bound inside it.
class QVRestorableView : public platform::NSView {
public:
    std::string className() const override { return "QZ52M7K4_CLS_QVRestorableView"; }
    // The action: one restore of the collected items, then the special pages of the same names.
    void restoreDefaults(const std::shared_ptr<platform::Object>& sender);
    // Item names of bound views, depth first; a bound view whose name does not qualify hides
    // its subviews.
    std::vector<std::string> QV_collectItemNamesRecursively(
        const std::vector<std::shared_ptr<platform::NSView>>& views) const;
    // Items a restore never touches ("documentsize", "copies", "orientation").
    static std::vector<std::string> ignoreItems();

    // What restores the special pages' records of the names (the special-pages model lives in
    // a library built on this one, so the dialog's start-up installs it); unset: nothing.
    using SpecialPagesRestorer = std::function<void(const std::vector<std::string>& itemNames)>;
    static void setSpecialPagesRestorer(SpecialPagesRestorer restorer);
};

// A text cell drawn after a row of images scaled to its height.
class QVCustomCell : public platform::NSTextFieldCell {
public:
    QVCustomCell() = default;
    explicit QVCustomCell(std::string text);
    QVCustomCell(std::string text, std::vector<std::shared_ptr<platform::NSImage>> images);
    std::string className() const override { return "QZ52M7K4_CLS_QVCustomCell"; }
    std::shared_ptr<platform::NSCell> copy() const override;
    void drawInteriorWithFrame(platform::NSRect cellFrame, platform::NSView& controlView) override;

    // Draws the images left to right from 3 points inside the frame; answers their width.
    static double QV_drawImage(platform::NSRect frame, platform::NSView& view,
                               const std::vector<std::shared_ptr<platform::NSImage>>& images);
    // Draws the text after the images; answers the text rectangle.
    platform::NSRect QV_drawText(platform::NSRect frame, platform::NSView& view,
                                 const std::string& text, double imageSize);
    const std::vector<std::shared_ptr<platform::NSImage>>& images() const { return images_; }

private:
    std::vector<std::shared_ptr<platform::NSImage>> images_;
};

// The image of a bundle resource name, looked up as a PNG (names with "/" or ".." are refused
// by the bundle); nullptr when there is none.
std::shared_ptr<platform::NSImage> QV_bundleImageNamed(const std::string& name);

} // namespace qz

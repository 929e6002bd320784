// Aids for developing the dialog's nibs: the tool-tip description of a bound control and its
// settings item (switched off: the controls' call adds nothing), the shared key logger object,
// and the colour names of the settings as platform colours.
#pragma once

#include "platform/foundation/object.h"
#include "platform/graphics/color.h"

#include <memory>
#include <string>

namespace qz {

class PSDItem;

// Tool-tip texts describing bound controls; the controls hand themselves over when they awake.
class DebugToolTip : public platform::Object {
public:
    std::string className() const override { return "QZ52M7K4_CLS_DebugToolTip"; }

    // The instance made at the class's first use.
    static std::shared_ptr<DebugToolTip> sharedInstance();
    // Called by every bound control when it awakes; adds nothing.
    static void addDebugToolTipToView(const platform::Object* view);
    // The tool tip of a view with that frame text and item name.
    std::string stringForToolTip(const std::string& frameText, const std::string& itemName) const;
    // The item's description blocks (name, type, value, default, kind details), or "None.".
    static std::string QV_psdMessageForItemName(const std::string& itemName,
                                                const std::string& indent);
    // The kind details: choices, string limits, range bounds; "" for other kinds.
    static std::string QV_psdMessageForConcreteItem(const PSDItem& item, const std::string& indent);
};

// The process-wide key logger object; it has no operations.
class PSDKeyLogger : public platform::Object {
public:
    std::string className() const override { return "QZ52M7K4_CLS_PSDKeyLogger"; }
    // The one instance, made under a lock at the first call.
    static std::shared_ptr<PSDKeyLogger> sharedInstance();
};

// The platform colour of a settings colour value; black for every unknown name (exact case).
platform::NSColor colorFromColorName(const std::string& name);

} // namespace qz

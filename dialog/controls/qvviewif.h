// The protocol of the controls bound to a settings item: the item name every bound control
// carries, and the optional parts (closing veto, configuration property list) that the closing
// test of OK buttons and switched views, the labels and the panel summaries ask for.
#pragma once

#include <string>

namespace qz {

// A view bound to one settings item by name.
class QVViewIF {
public:
    virtual ~QVViewIF() = default;
    // The name of the bound settings item ("" when none was given).
    virtual std::string itemName() const = 0;
    virtual void setItemName(std::string itemName) = 0;
};

// The optional veto of a bound view: NO keeps the enclosing window or switched view open; a
// control with pending input commits it here.
class QVShouldCloseSuperView {
public:
    virtual ~QVShouldCloseSuperView() = default;
    // Whether the enclosing window may close; false after the control showed its own warning.
    [[nodiscard]] virtual bool shouldCloseSuperView() = 0;
};

// The optional configuration property list of a bound view (read by the menu list only).
class QVPlistNamed {
public:
    virtual ~QVPlistNamed() = default;
    virtual std::string plistName() const = 0;
    virtual void setPlistName(std::string plistName) = 0;
};

} // namespace qz

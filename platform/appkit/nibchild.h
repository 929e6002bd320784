// How a nib object takes the child elements the nib writes inside it (a pop-up's menu, a menu's
// items, a matrix's cells, a table's columns, a tab view's items, the view of a tab view item):
// the nib loader hands each child object, in document order, to its parent through this
// interface while it builds the object tree, after every object's inspector properties are set.
#pragma once

#include "platform/foundation/object.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform {

class NibChildContainer {
public:
    virtual ~NibChildContainer() = default;
    // Takes `child`, made from a child element of that kind ("menu", "menuItem", "cell",
    // "tableColumn", "tabViewItem" or "view"); false with the reason in `error` when this
    // object takes no child of that kind or class (the load then fails naming both).
    [[nodiscard]] virtual bool addNibChild(std::string_view kind,
                                           const std::shared_ptr<Object>& child,
                                           std::string& error) = 0;
};

} // namespace platform

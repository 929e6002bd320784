// The rectangle the paper database and the cell-size calculator answer sheet sizes in
// (millimetres, origin at the printable area's corner): the platform's rectangle type.
#pragma once

#include "platform/foundation/geometry.h"

namespace qz {

using platform::NSEqualRects;
using platform::NSMakeRect;
using platform::NSRect;
using platform::NSZeroRect;

} // namespace qz

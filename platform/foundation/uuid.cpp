// New UUID texts through libuuid's random generator.
#include "platform/foundation/uuid.h"

#include <cctype>
#include <uuid/uuid.h>

namespace platform {

// Creates random UUID texts and checks whether a text has their shape, looking only at length,
// hyphen places and hex digits and not at the version digits.
std::string newUUIDString() {
    uuid_t id;
    uuid_generate_random(id);
    // Room for 36 characters and the closing NUL.
    char text[37];
    uuid_unparse_upper(id, text);
    return std::string(text);
}

bool isUUIDString(std::string_view text) {
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        // isxdigit requires an unsigned char value; a negative char would be undefined behaviour.
        const bool ok = hyphenPlace ? text[i] == '-'
                                    : std::isxdigit(static_cast<unsigned char>(text[i])) != 0;
        if (!ok) {
            return false;
        }
    }
    return true;
}

} // namespace platform

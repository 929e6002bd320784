// The shared getValue contract of the ticket data: look up, bound-check, copy with the zero.
#include "platform/tqg/jobticketinfo.h"

#include <algorithm>

namespace job_ticket_generator {

int copyTicketValue(const JTIMap& map, const wchar_t* key, wchar_t* value, std::size_t capacity) {
    if (key == nullptr || value == nullptr) {
        return kTicketValueMissing;
    }
    const auto found = map.find(key);
    if (found == map.end()) {
        return kTicketValueMissing;
    }
    if (found->second.size() >= capacity) {
        return kTicketValueTooLong;
    }
    std::copy(found->second.begin(), found->second.end(), value);
    value[found->second.size()] = L'\0';
    return kTicketValueFound;
}

} // namespace job_ticket_generator

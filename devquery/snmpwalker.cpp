// The side-channel SNMP walker of the real filter.
#include "devquery/snmpwalker.h"

namespace qz {

SNMPWalker::~SNMPWalker() = default;

cups_sc_status_t SideChannelSNMPWalker::walk(const std::string& oid, double timeout,
                                             cups_sc_walk_func_t callback, void* context) {
    return cupsSideChannelSNMPWalk(oid.c_str(), timeout, callback, context);
}

std::shared_ptr<SNMPWalker> defaultSNMPWalker() {
    return std::make_shared<SideChannelSNMPWalker>();
}

} // namespace qz

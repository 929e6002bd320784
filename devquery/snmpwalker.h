// How capsquery walks an SNMP subtree of the printer: through the CUPS backend's side channel
// in the real filter, through an injected walker in tests that run the filter code in-process.
#pragma once

#include <cups/sidechannel.h>
#include <memory>
#include <string>

namespace qz {

// Walks the subtree below an OID, calling back once per value in walk order.
class SNMPWalker {
public:
    virtual ~SNMPWalker();
    // Calls callback(oid, value bytes, value length, context) for every value below oid, each
    // request waiting up to timeout seconds; answers CUPS_SC_STATUS_OK when the walk ended
    // normally, else the status that stopped it.
    virtual cups_sc_status_t walk(const std::string& oid, double timeout,
                                  cups_sc_walk_func_t callback, void* context) = 0;
};

// The walk through the backend's side channel (cupsSideChannelSNMPWalk); it answers an error
// status when the filter has no side channel or the backend or device does not answer.
class SideChannelSNMPWalker : public SNMPWalker {
public:
    cups_sc_status_t walk(const std::string& oid, double timeout, cups_sc_walk_func_t callback,
                          void* context) override;
};

// The walker capsquery uses unless told otherwise.
std::shared_ptr<SNMPWalker> defaultSNMPWalker();

} // namespace qz

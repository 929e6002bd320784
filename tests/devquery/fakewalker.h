// A scripted SNMP walker for the in-process capsquery tests: per walked OID, the values it
// reports in order and the status the walk ends with.
#pragma once

#include "devquery/snmpwalker.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qztest {

class FakeWalker : public qz::SNMPWalker {
public:
    struct Script {
        std::vector<std::pair<std::string, std::string>> values; // (oid, value bytes)
        cups_sc_status_t status = CUPS_SC_STATUS_OK;
    };

    // Reports the script of the OID (an empty walk ending OK when none was given).
    cups_sc_status_t walk(const std::string& oid, double timeout, cups_sc_walk_func_t callback,
                          void* context) override {
        walked.push_back(oid);
        timeouts.push_back(timeout);
        const Script& script = scripts[oid];
        for (const auto& [valueOid, value] : script.values) {
            callback(valueOid.c_str(), value.data(), static_cast<int>(value.size()), context);
        }
        return script.status;
    }

    std::map<std::string, Script> scripts;
    std::vector<std::string> walked;
    std::vector<double> timeouts;
};

} // namespace qztest

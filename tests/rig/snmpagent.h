// The simulated printer's SNMP agent: net-snmp's snmpd on udp:127.0.0.N:161 with a generated
// configuration and its own persistent folder, serving the standard printer entries the CUPS
// network backends ask for and the maker's subtree that the driver's auto-configuration walks.
#pragma once

#include "devquery/snmpoids.h"
#include "tests/rig/childprocess.h"
#include "tests/rig/rigsupport.h"

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qz::rig {

// The maker's subtrees are the ones the auto-configuration walks (devquery/snmpoids.h); the
// printer answers one entry per value below them:
//   installed options:       <prefix>.<i>  OCTET STRING, i = 1, 2, ... in the order given;
//   generic function types:  <prefix>.<n>  OCTET STRING of one byte "0", "1" or "2",
//                            n = 1..9 the generic function number.
using qz::enterpriseOid;
using qz::genericFunctionTypeOid;
using qz::installedOptionsOid;

// One value the agent serves.
struct SnmpEntry {
    enum class Type { OctetString, Integer, ObjectId };
    std::string oid; // numeric, with a leading dot
    Type type = Type::OctetString;
    std::string value; // bytes for OctetString, decimal text for Integer, numeric OID
};

// What the simulated printer reports over SNMP.
struct SnmpPrinterData {
    std::string description = "Quorvane Rig Test Printer"; // sysDescr.0 and hrDeviceDescr.1
    std::string serialNumber = "QZRIG-0001";               // prtGeneralSerialNumber.1
    std::vector<std::string> installedOptions;             // walked in this order
    std::map<int, std::string> genericFunctionTypes;       // function number -> value
    std::vector<SnmpEntry> extra;                          // anything else, as given
};

// The entries the agent serves for the data, in OID order of the configuration lines.
std::vector<SnmpEntry> snmpEntries(const SnmpPrinterData& data);

// snmpd started in the foreground with a generated configuration (community "public",
// read-only, loopback only; only the override module's values, no host data). The destructor
// stops it by its PID.
class SnmpAgent {
public:
    // Writes the configuration and starts snmpd on udp:address:port, waiting until an snmpget
    // of sysDescr.0 answers; throws RigError (with snmpd's log) when it does not within limit.
    SnmpAgent(const std::string& address, const SnmpPrinterData& data, int port = 161,
              std::chrono::milliseconds limit = std::chrono::milliseconds(10000));
    ~SnmpAgent();
    SnmpAgent(const SnmpAgent&) = delete;
    SnmpAgent& operator=(const SnmpAgent&) = delete;

    // Stops snmpd (SIGTERM, then SIGKILL); nothing when already stopped.
    void stop();
    // True while snmpd runs.
    bool running();
    const std::string& address() const { return address_; }
    int port() const { return port_; }
    // "address:port" as the net-snmp command-line tools take it.
    std::string peer() const;
    // The environment the net-snmp command-line tools need to leave the system's folders alone.
    std::vector<std::string> clientEnvironment() const;
    // Runs snmpwalk (v1, community public, numeric OIDs) of the given OID; its output.
    ProcessResult walk(const std::string& oid,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) const;
    // Runs snmpget (v1) of the given OIDs; its output.
    ProcessResult get(const std::vector<std::string>& oids,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) const;
    // snmpd's log so far.
    std::string log() const;
    // The generated configuration file.
    std::string configPath() const { return folder_.file("snmpd.conf"); }
    // The persistent folder given to snmpd.
    std::string persistentDir() const { return folder_.file("persist"); }

private:
    std::string address_;
    int port_;
    TempFolder folder_{"qzrig-snmp"};
    std::unique_ptr<ChildProcess> process_;
};

} // namespace qz::rig

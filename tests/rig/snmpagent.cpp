// Generating snmpd's configuration from the printer data, starting snmpd and asking it with the
// net-snmp command-line tools.
#include "tests/rig/snmpagent.h"

#include <cctype>
#include <cstdio>
#include <sstream>

namespace qz::rig {

namespace {

// Every octet string is written in hex, so no byte of a value can change the configuration.
std::string configValue(const SnmpEntry& entry) {
    // Integers and OIDs go into the configuration as plain text, so their characters are checked
    // first; octet strings leave the switch and are hex-encoded below.
    switch (entry.type) {
    case SnmpEntry::Type::Integer:
        for (char c : entry.value)
            if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-'))
                throw RigError("not an integer for " + entry.oid + ": " + entry.value);
        return "integer " + entry.value;
    case SnmpEntry::Type::ObjectId:
        for (char c : entry.value)
            if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.'))
                throw RigError("not a numeric OID for " + entry.oid + ": " + entry.value);
        return "object_id " + entry.value;
    case SnmpEntry::Type::OctetString:
        break;
    }
    if (entry.value.empty())
        return "octet_str \"\"";
    std::string hex = "octet_str 0x";
    char digits[3];
    // The loop variable is unsigned so that bytes from 0x80 up are not sign-extended into more
    // than two digits. The value "A1" becomes 0x4131.
    for (unsigned char c : entry.value) {
        std::snprintf(digits, sizeof digits, "%02x", c);
        hex += digits;
    }
    return hex;
}

// The OID is written unquoted between spaces on its line, so a space or line break in it would
// change the directive. An empty string, a lone dot and a missing leading dot are refused too.
void checkOid(const std::string& oid) {
    bool ok = oid.size() > 1 && oid[0] == '.';
    for (char c : oid)
        ok = ok && (std::isdigit(static_cast<unsigned char>(c)) || c == '.');
    if (!ok)
        throw RigError("not a numeric OID: " + oid);
}

} // namespace

std::vector<SnmpEntry> snmpEntries(const SnmpPrinterData& data) {
    using T = SnmpEntry::Type;
    std::vector<SnmpEntry> entries{
        {".1.3.6.1.2.1.1.1.0", T::OctetString, data.description},            // sysDescr
        {".1.3.6.1.2.1.1.2.0", T::ObjectId, enterpriseOid()},                // sysObjectID
        {".1.3.6.1.2.1.1.5.0", T::OctetString, "rig-test-printer"},          // sysName
        {".1.3.6.1.2.1.25.3.2.1.2.1", T::ObjectId, ".1.3.6.1.2.1.25.3.1.5"}, // hrDeviceType
        {".1.3.6.1.2.1.25.3.2.1.3.1", T::OctetString, data.description},     // hrDeviceDescr
        {".1.3.6.1.2.1.25.3.5.1.1.1", T::Integer, "3"}, // hrPrinterStatus: idle
        {".1.3.6.1.2.1.25.3.5.1.2.1", T::OctetString, std::string(2, '\0')}, // no errors
        {".1.3.6.1.2.1.43.5.1.1.2.1", T::Integer, "1"}, // prtGeneralCurrentLocalization
        {".1.3.6.1.2.1.43.5.1.1.17.1", T::OctetString, data.serialNumber}, // serial number
    };
    // Sub-identifiers count from 1: two options are served below the prefix as .1 and .2, in the
    // order of the vector.
    for (size_t i = 0; i < data.installedOptions.size(); ++i)
        entries.push_back({installedOptionsOid() + "." + std::to_string(i + 1), T::OctetString,
                           data.installedOptions[i]});
    for (const auto& [number, value] : data.genericFunctionTypes)
        entries.push_back(
            {genericFunctionTypeOid() + "." + std::to_string(number), T::OctetString, value});
    // Extras go in unchanged and are not compared with the entries above; their OIDs and values
    // are checked only when the constructor writes the configuration.
    entries.insert(entries.end(), data.extra.begin(), data.extra.end());
    return entries;
}

SnmpAgent::SnmpAgent(const std::string& address, const SnmpPrinterData& data, int port,
                     std::chrono::milliseconds limit)
    : address_(address), port_(port) {
    std::ostringstream conf;
    conf << "# Generated for one test run: read-only, loopback only.\n"
         << "rocommunity public 127.0.0.0/8\n";
    for (const auto& entry : snmpEntries(data)) {
        checkOid(entry.oid);
        conf << "override " << entry.oid << " " << configValue(entry) << "\n";
    }
    writeFile(configPath(), conf.str(), 0600);
    // The folder has to exist before its snmp.conf is written, and both before snmpd starts,
    // because clientEnvironment() points SNMPCONFPATH here for the daemon as well as for the
    // tools.
    makeFolder(folder_.file("client"), 0700);
    writeFile(folder_.file("client/snmp.conf"), "mibs :\n", 0600);

    // -C: no system configuration; -I: only the modules the overrides need, so the agent
    // reports no data of the host; -m/-M: no MIB files; persistentDir keeps /var/lib/snmp out.
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"snmpd", "-f", "-Lo", "-C", "-m", "", "-M",
                                 folder_.file("no-mibs"), "-c", configPath(), "-p",
                                 folder_.file("snmpd.pid"), "-I", "override,vacm_conf,snmpv3mibs",
                                 "--persistentDir=" + persistentDir(), "udp:" + peer()},
        clientEnvironment(), folder_.file("snmpd.log"), folder_.file("snmpd.err"));

    Deadline deadline(limit);
    for (;;) {
        // Checked before each probe, so a daemon that exits at once is reported with its log
        // instead of using up the whole limit.
        if (!process_->running())
            throw RigError("snmpd ended at start:\n" + log());
        ProcessResult probe = get({".1.3.6.1.2.1.1.1.0"}, std::chrono::milliseconds(3000));
        // Success of the tool is not enough: the answer must also name the OID, which -On prints
        // in numeric form.
        if (probe.ok() && probe.out.find(".1.3.6.1.2.1.1.1.0") != std::string::npos)
            return;
        // Tested after the probe, so at least one probe runs even with a zero limit, and the wait
        // can overrun the limit by about one probe.
        if (deadline.passed()) {
            // A constructor that throws never reaches ~SnmpAgent, so the daemon is stopped here.
            // Doing it before log() is called also lets the message include what snmpd wrote while
            // ending.
            stop();
            throw RigError("snmpd did not answer on " + peer() + ":\n" + log() + probe.err);
        }
        pause(std::chrono::milliseconds(50));
    }
}

SnmpAgent::~SnmpAgent() {
    stop();
}

void SnmpAgent::stop() {
    // The pointer is still null if construction has not got as far as starting snmpd. It is kept
    // after stopping, so running() can go on asking the child.
    if (process_)
        process_->stop();
}

bool SnmpAgent::running() {
    return process_ && process_->running();
}

std::string SnmpAgent::peer() const {
    // Serves both as the address snmpd listens on, after "udp:", and as the target of the client
    // tools, so the two cannot drift apart.
    return address_ + ":" + std::to_string(port_);
}

std::vector<std::string> SnmpAgent::clientEnvironment() const {
    return {"SNMPCONFPATH=" + folder_.file("client"),
            "SNMP_PERSISTENT_DIR=" + folder_.file("client-persist"),
            "MIBS=", "MIBDIRS=" + folder_.file("no-mibs")};
}

ProcessResult SnmpAgent::walk(const std::string& oid, std::chrono::milliseconds limit) const {
    // One second per try and one retry: a silent agent costs about two seconds, well inside the
    // default limit of five.
    return runProgram(
        {"snmpwalk", "-v1", "-c", "public", "-On", "-Oe", "-t", "1", "-r", "1", peer(), oid},
        clientEnvironment(), limit);
}

ProcessResult SnmpAgent::get(const std::vector<std::string>& oids,
                             std::chrono::milliseconds limit) const {
    // Half a second and no retry keep each startup probe short, since the constructor's loop does
    // the repeating. The OIDs are appended last because snmpget expects the agent before them.
    std::vector<std::string> argv{"snmpget", "-v1", "-c", "public", "-On", "-Oe",
                                  "-t",      "0.5", "-r", "0",      peer()};
    argv.insert(argv.end(), oids.begin(), oids.end());
    return runProgram(argv, clientEnvironment(), limit);
}

std::string SnmpAgent::log() const {
    // The two streams are joined one after the other, not merged by time: all standard output
    // comes first, then all standard error.
    return fileText(folder_.file("snmpd.log")) + fileText(folder_.file("snmpd.err"));
}

} // namespace qz::rig

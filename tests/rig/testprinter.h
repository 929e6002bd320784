// The simulated test printer: one loopback address with the AppSocket port 9100, the SNMP agent
// on port 161 and the JMF endpoint on port 80, all started by the constructor and stopped by
// the destructor.
#pragma once

#include "tests/rig/appsocketsink.h"
#include "tests/rig/jmfhttpserver.h"
#include "tests/rig/loopbackaddress.h"
#include "tests/rig/snmpagent.h"

#include <memory>
#include <string>

namespace qz::rig {

// What the test printer is started with.
struct TestPrinterOptions {
    SnmpPrinterData snmp;
    std::string jmfResponsePath = defaultJmfResponsePath();
    bool withSnmp = true; // false: the printer never answers SNMP (port 161 stays closed)
    bool withJmf = true;  // false: nothing listens on port 80
};

// The test printer on its own 127.0.0.N.
class TestPrinter {
public:
    // Claims an address and starts the printer's services; throws RigError when one fails.
    explicit TestPrinter(const TestPrinterOptions& options = {});
    // Stops every service, then releases the address.
    ~TestPrinter();
    TestPrinter(const TestPrinter&) = delete;
    TestPrinter& operator=(const TestPrinter&) = delete;

    // "127.0.0.N".
    const std::string& address() const { return address_.text(); }
    // "socket://127.0.0.N" (the backend's default port 9100), the queue's device URI.
    std::string deviceUri() const { return "socket://" + address(); }
    AppSocketSink& sink() { return *sink_; }
    // The SNMP agent; throws RigError when the printer was started without one.
    SnmpAgent& snmp();
    // The JMF endpoint; throws RigError when the printer was started without one.
    JmfHttpServer& jmf();

private:
    LoopbackAddress address_;
    std::unique_ptr<AppSocketSink> sink_;
    std::unique_ptr<SnmpAgent> snmp_;
    std::unique_ptr<JmfHttpServer> jmf_;
};

} // namespace qz::rig

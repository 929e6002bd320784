// Starting and stopping the test printer's three services on one claimed loopback address.
#include "tests/rig/testprinter.h"

namespace qz::rig {

// address_ is claimed before this body runs. If a later service throws, the members already built
// are destroyed, which stops the services started so far.
TestPrinter::TestPrinter(const TestPrinterOptions& options) {
    sink_ = std::make_unique<AppSocketSink>(address(), 9100);
    if (options.withJmf)
        jmf_ = std::make_unique<JmfHttpServer>(address(), 80, options.jmfResponsePath);
    if (options.withSnmp)
        snmp_ = std::make_unique<SnmpAgent>(address(), options.snmp, 161);
}

// The address_ member outlives this body, so the address is released only after the services using
// it have stopped.
TestPrinter::~TestPrinter() {
    snmp_.reset();
    jmf_.reset();
    sink_.reset();
}

SnmpAgent& TestPrinter::snmp() {
    // snmp_ stays null when withSnmp was false.
    if (!snmp_)
        throw RigError("the test printer runs without an SNMP agent");
    return *snmp_;
}

JmfHttpServer& TestPrinter::jmf() {
    if (!jmf_)
        throw RigError("the test printer runs without a JMF endpoint");
    return *jmf_;
}

} // namespace qz::rig

// The capability text of the simulated test printer, taken from its JMF answer in the fixtures
// the way the device query takes it, for the tests of the capability readers and of capsquery.
#pragma once

#include "platform/devtalk/jmf.h"
#include "tests/rig/fixturetext.h"

#include <string>

namespace qz::rig {

// The DeviceCap text of the test printer's JMF DevQuery answer (devcaps/testprinter-devcap.xml).
inline std::string testPrinterCapText() {
    devtalk::JmfFactory factory("127.0.0.1");
    auto jmf = factory.newJmf(fixtureText("devcaps/testprinter-devcap.xml"));
    auto* message =
        dynamic_cast<devtalk::JmfMessage*>(jmf->getAttribute(devtalk::Jmf::MESSAGES)->next());
    auto info = message->getAttribute(devtalk::JmfResponseDevQueryMsg::DEV_INFOS)->next();
    return info->getAttribute(devtalk::JmfDevInfo::DEVICE_CAP)->next()->toStr();
}

} // namespace qz::rig

// Fuzz target for the JMF response parser: any text must give NULL or a document whose lookups
// and capability texts can be walked without a crash.
#include "platform/devtalk/devicecap.h"
#include "platform/devtalk/jmf.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <xercesc/util/NoSuchElementException.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static devtalk::JmfFactory factory("127.0.0.1");
    auto jmf = factory.newJmf(std::string(reinterpret_cast<const char*>(data), size));
    if (!jmf) {
        return 0;
    }
    try {
        std::string caps;
        jmf->toStr();
        auto messages = jmf->getAttribute(devtalk::Jmf::MESSAGES);
        while (messages && messages->hasNext()) {
            auto* message = dynamic_cast<devtalk::JmfMessage*>(messages->next());
            if (message == nullptr) {
                continue;
            }
            (void)message->getMessageType();
            auto infos = message->getAttribute(devtalk::JmfResponseDevQueryMsg::DEV_INFOS);
            while (infos && infos->hasNext()) {
                devtalk::JmfObject* info = infos->next();
                for (auto id = info->getAttribute(devtalk::JmfDevInfo::DEV_ID);
                     id && id->hasNext();) {
                    id->next()->toStr();
                }
                for (auto cap = info->getAttribute(devtalk::JmfDevInfo::DEVICE_CAP);
                     cap && cap->hasNext();) {
                    caps += cap->next()->toStr();
                }
            }
        }
        devtalk::DeviceCapFactory().newDeviceCap(caps);
    } catch (const devtalk::TqRuntimeException&) {
    } catch (const xercesc::NoSuchElementException&) {
        __builtin_trap(); // hasNext said there was a value
    }
    return 0;
}

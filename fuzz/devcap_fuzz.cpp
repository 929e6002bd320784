// Fuzz target for the device-capability parser and the media-entry access: any text must give
// NULL or capabilities whose values and media can be read without a crash.
#include "platform/devtalk/devicecap.h"
#include "platform/tqapi/tqapi.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Parses the input as device capabilities and reads back what came out. The entry point passes
// each top-level capability to walk, which calls itself for a screening-family found under
// screening-object-types. Media entries are cloned into a handle and read through the tqapi calls,
// and a clone that fails traps.
void walk(const devtalk::CapAttribute& capability) {
    for (const auto& value : capability.getValues()) {
        (void)value.getName().size();
    }
    for (const auto* child : capability.getChildCapabilities("screening-object-types")) {
        if (const auto* family = child->getChildCapability("screening-family")) {
            walk(*family);
        }
    }
    for (const auto& entry : capability.getMediaEntries()) {
        tqapi::MediaHandle handle{};
        if (tqapi::cloneMedia(&handle, &entry) != 0) {
            __builtin_trap();
        }
        for (const auto& attribute : entry.attributes()) {
            // The names come from the parsed entry but the values from its clone, so an attribute
            // is looked up across both.
            tqapi::TqMediaAttribute* values = tqapi::get(handle.media, attribute.name.c_str());
            const std::string type = tqapi::getValueType(values);
            while (tqapi::hasNextValue(values)) {
                const void* value = tqapi::nextValue(values);
                // The type text picks the cast: "I" reads an int, "D" a double, and other types a
                // single char.
                if (type == "I") {
                    (void)*static_cast<const int*>(value);
                } else if (type == "D") {
                    (void)*static_cast<const double*>(value);
                } else {
                    (void)*static_cast<const char*>(value);
                }
            }
            // Released once per attribute, before the media handle it was fetched from is
            // destroyed.
            tqapi::destroyAttribute(values);
        }
        tqapi::destroy(handle.media);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static devtalk::DeviceCapFactory factory;
    // Passing the size keeps NUL bytes inside the text.
    auto caps = factory.newDeviceCap(std::string(reinterpret_cast<const char*>(data), size));
    if (caps) {
        for (const auto& capability : caps->capabilities()) {
            walk(capability);
        }
    }
    return 0;
}

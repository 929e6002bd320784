// Media-entry cloning and typed value iteration of our job-ticket attribute library.
#include "platform/tqapi/tqapi.h"

#include <new>
#include <string>

namespace tqapi {

// Hands out heap copies of a media entry and of its single attributes behind plain pointers.
// cloneMedia copies the entry into a zeroed handle, get copies one attribute out of that media
// together with a cursor, and hasNextValue and nextValue walk the cursor over the vector that the
// attribute's type selects. Because get copies, an attribute stays usable after destroy has
// released its media, and each copy needs its own release call.
struct TqMedia {
    devtalk::MediaEntry entry;
};

struct TqMediaAttribute {
    devtalk::MediaEntry::Attribute attribute;
    std::size_t position = 0;
};

namespace {

// nextValue picks its vector by the same type test, so the two must change together; otherwise the
// cursor could run past the vector it reads.
std::size_t valueCount(const TqMediaAttribute& attribute) {
    const auto& a = attribute.attribute;
    return a.type == "I" ? a.integers.size() : a.type == "D" ? a.reals.size() : a.texts.size();
}

} // namespace

int cloneMedia(MediaHandle* handle, const devtalk::MediaEntry* entry) {
    if (handle == nullptr || entry == nullptr || handle->media != nullptr ||
        handle->reserved[0] != 0 || handle->reserved[1] != 0) {
        return -1;
    }
    handle->media = new (std::nothrow) TqMedia{*entry};
    return handle->media != nullptr ? 0 : -1;
}

TqMediaAttribute* get(TqMedia* media, const char* name) {
    if (media == nullptr || name == nullptr) {
        return nullptr;
    }
    const auto* attribute = media->entry.find(name);
    return attribute != nullptr ? new (std::nothrow) TqMediaAttribute{*attribute} : nullptr;
}

int hasNextValue(TqMediaAttribute* attribute) {
    return attribute != nullptr && attribute->position < valueCount(*attribute) ? 1 : 0;
}

const char* getValueType(TqMediaAttribute* attribute) {
    return attribute != nullptr ? attribute->attribute.type.c_str() : "";
}

const void* nextValue(TqMediaAttribute* attribute) {
    if (hasNextValue(attribute) == 0) {
        return nullptr;
    }
    const std::size_t i = attribute->position++;
    const auto& a = attribute->attribute;
    if (a.type == "I") {
        return &a.integers[i];
    }
    if (a.type == "D") {
        return &a.reals[i];
    }
    return a.texts[i].c_str();
}

void destroyAttribute(TqMediaAttribute* attribute) {
    delete attribute;
}

void destroy(TqMedia* media) {
    delete media;
}

} // namespace tqapi

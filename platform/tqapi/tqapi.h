// Media-entry access of our job-ticket attribute library (namespace tqapi): the auto-configuration
// clones each media of the "job-media" capability into a handle and reads its attributes' typed
// values ("S" text, "I" int, "D" double) one at a time, C style.
#pragma once

#include "platform/devtalk/devicecap.h"

#include <cstdint>

namespace tqapi {

struct TqMedia;
struct TqMediaAttribute;

// Three machine words, zeroed by the caller and filled by cloneMedia; media is the handle given
// to get and released by destroy.
struct MediaHandle {
    TqMedia* media;
    std::uintptr_t reserved[2];
};

// Fills a zeroed handle with a copy of entry; 0 on success, -1 when handle is null or not
// zeroed (a handle still in use) or entry is null.
int cloneMedia(MediaHandle* handle, const devtalk::MediaEntry* entry);

// The attribute of that name, released with destroyAttribute; nullptr when the media has none
// (or media or name is null).
TqMediaAttribute* get(TqMedia* media, const char* name);

// Non-zero while the attribute has values left.
int hasNextValue(TqMediaAttribute* attribute);

// The attribute's type: "S", "I", "D" or the device's other type name; "" for null.
const char* getValueType(TqMediaAttribute* attribute);

// The next value: a C string for "S" (and other types), an int for "I", a double for "D";
// nullptr when none is left. The value lives as long as the attribute.
const void* nextValue(TqMediaAttribute* attribute);

// Releases an attribute from get (null is ignored).
void destroyAttribute(TqMediaAttribute* attribute);

// Releases the media of a handle (null is ignored).
void destroy(TqMedia* media);

} // namespace tqapi

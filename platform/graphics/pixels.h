// Private to the graphics library: conversion between cairo's ARGB32 surfaces (native-endian
// 32-bit words, premultiplied) and the RGBA pixels the toolkit hands out.
#pragma once

#include "platform/graphics/image.h"

#include <cairo.h>
#include <vector>

namespace platform::detail {

// The pixels of an image surface as premultiplied RGBA, rows from the top.
std::vector<PixelRGBA> pixelsOfSurface(cairo_surface_t* surface);
// A new ARGB32 surface holding the image's pixels (the caller destroys it).
cairo_surface_t* surfaceOfImage(const NSImage& image);

} // namespace platform::detail

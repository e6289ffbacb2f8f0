// The png and pdf devices live in a module of their own, libqv_unx2_cairo.so, beside the
// driver library, which loads it the first time one of them is opened: a run on the trace or
// svg device then never brings in cairo, fontconfig, freetype and the libraries they pull in,
// which would take more time to load than converting a small picture does.
#pragma once

#include "devices/device.h"
#include "devices/picture_state.h"

namespace img::devices {

inline constexpr const char *kCairoModule = "libqv_unx2_cairo.so";
inline constexpr const char *kCairoModuleEntry = "img_qv_make_cairo_device";

enum class CairoModuleDevice : int { kPng = 1, kPdf = 2 };

// The module's entry: a new device of that kind drawing `state`, or null (no memory, or a kind
// it does not know). The caller owns it and deletes it through Device's virtual destructor.
using MakeCairoDeviceFn = Device *(*)(int kind, const PictureState *state);

}  // namespace img::devices

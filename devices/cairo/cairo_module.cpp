// libqv_unx2_cairo.so's one entry: makes the png and pdf devices for the driver library.
#include "devices/cairo/cairo_module.h"

#include <new>
#include <type_traits>

#include "devices/cairo/cairo_device.h"

extern "C" [[gnu::visibility("default")]] img::devices::Device *img_qv_make_cairo_device(
    int kind, const img::devices::PictureState *state) {
  using namespace img::devices;
  // The entry's type is the one the driver library calls it by.
  static_assert(std::is_same_v<decltype(&img_qv_make_cairo_device), MakeCairoDeviceFn>);
  if (state == nullptr) return nullptr;
  try {
    switch (static_cast<CairoModuleDevice>(kind)) {
      case CairoModuleDevice::kPng:
        return new PngDevice(*state);
      case CairoModuleDevice::kPdf:
        return new PdfDevice(*state);
    }
  } catch (const std::bad_alloc &) {
  }
  return nullptr;
}

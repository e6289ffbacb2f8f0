// The png and pdf devices: draw the elements of the open workstation with cairo and write a
// PNG image or a PDF document when it closes, the page as the svg device lays it out. The
// open parameter names the output file ("-" or empty: standard output). Settings after the
// device name: "crop", "background=none" or "background=page", as for svg, and for png
// "dpi=N", the image's resolution (default 96, from 1 to 9600).
#pragma once

#include <optional>

#include "devices/cairo/cairo_picture.h"
#include "devices/picture_device.h"

namespace img::devices {

class CairoDevice : public PictureDevice<cairo::Picture, cairo::Vec> {
 public:
  CairoDevice(const PictureState &state, cairo::Format format);
  ~CairoDevice() override;

  int16_t openWorkstation(const OpenRequest &request) override;

 private:
  // The settings a device name asks for, or none when it has one the device does not know.
  std::optional<cairo::PageSettings> pageSettings(const char *deviceName) const;

  cairo::Format format_;
};

template <cairo::Format F>
class CairoFormatDevice final : public CairoDevice {
 public:
  explicit CairoFormatDevice(const PictureState &state) : CairoDevice(state, F) {}
};
using PngDevice = CairoFormatDevice<cairo::Format::Png>;
using PdfDevice = CairoFormatDevice<cairo::Format::Pdf>;

}  // namespace img::devices

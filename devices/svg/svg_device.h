// The svg device: draws the elements of the open workstation with the attributes in force in
// the picture state into one SVG document, written as they arrive and finished when the
// workstation closes. The open parameter names the output
// file ("-" or empty: standard output); it is created at the open, so that an output that
// cannot be created refuses the open. Settings after the device name ("svg;crop",
// "svg;background=none", see devices/device_name.h) lay out the page.
#pragma once

#include <optional>

#include "devices/picture_device.h"
#include "devices/svg/svg_picture.h"

namespace img::devices {

class SvgDevice final : public PictureDevice<svg::Picture, svg::Point> {
 public:
  explicit SvgDevice(const PictureState &state);
  ~SvgDevice() override;

  int16_t openWorkstation(const OpenRequest &request) override;

 private:
  // The page settings a device name asks for, or none when it has a setting the device does
  // not know.
  static std::optional<svg::PageSettings> pageSettings(const char *deviceName);
};

}  // namespace img::devices

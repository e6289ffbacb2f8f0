// The png and pdf devices: draw the elements of the open workstation with cairo and write a
// PNG image or a PDF document when it closes, the page as the svg device lays it out. The
// open parameter names the output file ("-" or empty: standard output). Settings after the
// device name: "crop", "background=none" or "background=page", as for svg, and for png
// "dpi=N", the image's resolution (default 96, from 1 to 9600).
#pragma once

#include <memory>
#include <optional>

#include "devices/cairo/cairo_picture.h"
#include "devices/device.h"
#include "devices/output_file.h"

namespace img::devices {

class CairoDevice : public Device {
 public:
  CairoDevice(const PictureState &state, cairo::Format format);
  ~CairoDevice() override;

  int16_t openWorkstation(const OpenRequest &request) override;
  int16_t closeWorkstation() override;
  // A driver closed while the workstation is open still writes the picture.
  void closeDriver() override;

  void patternTable(int32_t index, int32_t columns, int32_t rows, int32_t zero,
                    const uint8_t *rowBytes) override;

  void polyline(int32_t count, const DrvPoint *points) override;
  void polymarker(int32_t count, const DrvPoint *points) override;
  void polygon(int32_t count, const DrvPoint *points) override;
  void rectangle(const DrvPoint *corners) override;
  void circle(const DrvPoint *centre, uint32_t radius) override;
  void circularArcCentre(const DrvPoint *centre, const DrvPoint *vectors, uint32_t radius) override;
  void circularArcCentreClose(const DrvPoint *centre, const DrvPoint *vectors, uint32_t radius,
                              int32_t closeType) override;
  void ellipse(const DrvPoint *centre, const DrvPoint *endpoints) override;
  void ellipticalArc(const DrvPoint *centre, const DrvPoint *endpoints, const DrvPoint *vectors) override;
  void ellipticalArcClose(const DrvPoint *centre, const DrvPoint *endpoints, const DrvPoint *vectors,
                          int32_t closeType) override;
  void roundedRectangle(const DrvPoint *corners, const DrvPoint *radii) override;
  void text(const DrvPoint *position, int32_t finalFlag, const char *chars) override;
  void restrictedText(const DrvPoint *extent, const DrvPoint *position, int32_t finalFlag,
                      const char *chars) override;

 private:
  // The settings a device name asks for, or none when it has one the device does not know.
  std::optional<cairo::PageSettings> pageSettings(const char *deviceName) const;

  cairo::Format format_;
  OutputFile output_;
  std::unique_ptr<cairo::Picture> picture_;  // while the workstation is open
};

template <cairo::Format F>
class CairoFormatDevice final : public CairoDevice {
 public:
  explicit CairoFormatDevice(const PictureState &state) : CairoDevice(state, F) {}
};
using PngDevice = CairoFormatDevice<cairo::Format::Png>;
using PdfDevice = CairoFormatDevice<cairo::Format::Pdf>;

}  // namespace img::devices

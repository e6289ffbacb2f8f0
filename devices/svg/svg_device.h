// The svg device: draws the elements of the open workstation with the attributes in force in
// the picture state into one SVG document, written as they arrive and finished when the
// workstation closes. The open parameter names the output
// file ("-" or empty: standard output); it is created at the open, so that an output that
// cannot be created refuses the open. Settings after the device name ("svg;crop",
// "svg;background=none", see devices/device_name.h) lay out the page.
#pragma once

#include <memory>
#include <optional>

#include "devices/device.h"
#include "devices/output_file.h"
#include "devices/svg/svg_picture.h"

namespace img::devices {

class SvgDevice final : public Device {
 public:
  explicit SvgDevice(const PictureState &state);
  ~SvgDevice() override;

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
  // The page settings a device name asks for, or none when it has a setting the device does
  // not know.
  static std::optional<svg::PageSettings> pageSettings(const char *deviceName);

  OutputFile output_;
  std::optional<svg::Picture> picture_;  // while the workstation is open
};

}  // namespace img::devices

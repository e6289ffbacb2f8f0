// The svg device: builds the picture from the operations of the open workstation and writes
// it as one SVG document when the workstation closes. The open parameter names the output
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

  void fontList(int32_t count, const char *const *names) override;
  void scalingMode(int32_t mode, double factor) override;
  void vdcExtent(const DrvPoint *rect) override;
  void backgroundColor(const drvrgb *color) override;
  void colorTable(int32_t first, int32_t count, const drvrgb *colors) override;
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
  // Brings the picture's settings and attributes in force up to the driver's state.
  void takePictureSettings();
  void takeExtent();
  void takeColors();
  void takeAttributes();

  OutputFile output_;
  svg::Picture picture_;
  bool open_ = false;
};

}  // namespace img::devices

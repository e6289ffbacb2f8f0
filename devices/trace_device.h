// The trace device: one line per operation received, in the order received. Its output opens
// at openWorkstation and closes at closeDriver; it sees every call, and the lines of the calls
// made before the open are written first.
#pragma once

#include <string>

#include "devices/device.h"
#include "devices/output_file.h"
#include "devices/trace_line.h"

namespace img::devices {

class TraceDevice final : public Device {
 public:
  // Lines kept while no output is open stop growing at this size: a caller that never opens
  // the workstation cannot make the driver hold an unbounded trace.
  static constexpr size_t kMaxHeldBytes = 1 << 20;

  explicit TraceDevice(const PictureState &state) : Device(state) {}

  bool wantsEveryCall() const override { return true; }
  // The lines written while no output was open; they are held no longer.
  std::string takeHeld();
  // Puts lines taken with takeHeld back in front of those held since.
  void restoreHeld(std::string lines) { held_ = std::move(lines) + held_; }

  int16_t openWorkstation(const OpenRequest &request) override;
  void activateWorkstation(const char *device) override;
  void deactivateWorkstation() override;
  int16_t closeWorkstation() override;
  void closeDriver() override;

  void beginPicture(const char *name) override;
  void beginPictureBody() override;
  void endPicture() override;
  void hostTexts(const char *text1, const char *text2, const char *text3) override;

  void vdcType(int32_t value) override;
  void integerPrecision(int32_t value) override;
  void indexPrecision(int32_t value) override;
  void colorPrecision(int32_t value) override;
  void colorIndexPrecision(int32_t value) override;
  void textPrecision(int32_t value) override;
  void extraAttribute1(int32_t value) override;
  void extraAttribute2(int32_t value) override;
  void fontList(int32_t count, const char *const *names) override;
  void scalingMode(int32_t mode, double factor) override;
  void vdcExtent(const DrvPoint *rect) override;
  void deviceViewport(const DrvPoint *rect) override;
  void backgroundColor(const drvrgb *color) override;
  void colorTable(int32_t first, int32_t count, const drvrgb *colors) override;

  void auxiliaryColor(const DrvColorRecord *color) override;
  void transparency(int32_t flag) override;
  void lineType(int32_t type) override;
  void lineWidth(const DrvWidthRecord *width) override;
  void lineColor(const DrvColorRecord *color) override;
  void markerType(int32_t type) override;
  void markerSize(const DrvSizeRecord *size) override;
  void markerColor(const DrvColorRecord *color) override;
  void interiorStyle(int32_t style) override;
  void fillColor(const DrvColorRecord *color) override;
  void hatchIndex(int32_t hatch) override;
  void patternIndex(int32_t pattern) override;
  void edgeType(int32_t type) override;
  void edgeWidth(const DrvWidthRecord *width) override;
  void edgeColor(const DrvColorRecord *color) override;
  void edgeVisibility(int32_t flag) override;
  void patternTable(int32_t index, int32_t columns, int32_t rows, int32_t zero,
                    const uint8_t *rowBytes) override;
  void lineEndStyle(int32_t which, int32_t kind, uint64_t first, uint64_t second) override;

  void polyline(int32_t count, const DrvPoint *points) override;
  void polymarker(int32_t count, const DrvPoint *points) override;
  void polygon(int32_t count, const DrvPoint *points) override;
  void rectangle(const DrvPoint *corners) override;
  void circle(const DrvPoint *centre, uint32_t radius) override;
  void circularArcCentre(const DrvPoint *centre, const DrvPoint *vectors,
                         uint32_t radius) override;
  void circularArcCentreClose(const DrvPoint *centre, const DrvPoint *vectors, uint32_t radius,
                              int32_t closeType) override;
  void ellipse(const DrvPoint *centre, const DrvPoint *endpoints) override;
  void ellipticalArc(const DrvPoint *centre, const DrvPoint *endpoints,
                     const DrvPoint *vectors) override;
  void ellipticalArcClose(const DrvPoint *centre, const DrvPoint *endpoints,
                          const DrvPoint *vectors, int32_t closeType) override;
  void roundedRectangle(const DrvPoint *corners, const DrvPoint *radii) override;

  void text(const DrvPoint *position, int32_t finalFlag, const char *chars) override;
  void restrictedText(const DrvPoint *extent, const DrvPoint *position, int32_t finalFlag,
                      const char *chars) override;
  void textFontIndex(int32_t font) override;
  void textColor(const DrvColorRecord *color) override;
  void characterHeight(int32_t height) override;
  void characterOrientation(const DrvPoint *vectors) override;
  void textAlignment(const DrvAlignment *alignment, const uint64_t *zeros) override;
  void underline(int32_t on, const DrvColorRecord *color) override;
  void shadow(int32_t on, const DrvColorRecord *color, const DrvPoint *offset) override;
  void outline(int32_t on, int32_t zero, const DrvColorRecord *color) override;

  void inquireError(int32_t one) override;
  void resetError() override;

 private:
  void emit(TraceLine &line);
  void emit(TraceLine &&line) { emit(line); }
  // Two points of a record such as a rectangle, or null.
  static TraceLine &pair(TraceLine &line, const DrvPoint *points);

  OutputFile output_;
  std::string held_;
  bool failureReported_ = false;
};

}  // namespace img::devices

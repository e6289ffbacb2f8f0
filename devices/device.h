// An output device of the graphics driver. The operation table updates the picture state
// first and then hands each operation to the device, with the arguments as the driver
// received them; a device overrides the operations it draws or records and reads the
// attributes in force from state(). Every operation does nothing by default.
//
// A device sees the operations from openWorkstation to closeWorkstation; one that asks for
// every call (wantsEveryCall) also sees those after closeWorkstation up to closeDriver, and
// gets the text of the calls made before it was opened.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "devices/picture_state.h"
#include "im_gem2/driver_abi.h"

namespace img::devices {

struct OpenRequest {
  const char *device;         // the name with its settings (device_name.h)
  const char *openParameter;  // names the output: "-" or empty for standard output
  int32_t zero;
  uint64_t hostValue;
  void *statusBlock;
  std::string heldCalls;  // trace lines of the calls received before the open
};

class Device {
 public:
  explicit Device(const PictureState &state) : state_(state) {}
  virtual ~Device() = default;
  Device(const Device &) = delete;
  Device &operator=(const Device &) = delete;

  virtual bool wantsEveryCall() const { return false; }

  // Workstation: open returns 0 or a driver error number (the device is then discarded);
  // closeWorkstation returns 0 or a driver error number; closeDriver finishes the device.
  virtual int16_t openWorkstation(const OpenRequest &) { return 0; }
  virtual void activateWorkstation(const char *) {}
  virtual void deactivateWorkstation() {}
  virtual int16_t closeWorkstation() { return 0; }
  virtual void closeDriver() {}

  // Picture
  virtual void beginPicture(const char *) {}
  virtual void beginPictureBody() {}
  virtual void endPicture() {}
  virtual void hostTexts(const char *, const char *, const char *) {}

  // Precisions and picture-wide settings
  virtual void vdcType(int32_t) {}
  virtual void integerPrecision(int32_t) {}
  virtual void indexPrecision(int32_t) {}
  virtual void colorPrecision(int32_t) {}
  virtual void colorIndexPrecision(int32_t) {}
  virtual void textPrecision(int32_t) {}
  virtual void extraAttribute1(int32_t) {}
  virtual void extraAttribute2(int32_t) {}
  virtual void fontList(int32_t, const char *const *) {}
  virtual void scalingMode(int32_t, double) {}
  virtual void vdcExtent(const DrvPoint *) {}
  virtual void deviceViewport(const DrvPoint *) {}
  virtual void backgroundColor(const drvrgb *) {}
  virtual void colorTable(int32_t, int32_t, const drvrgb *) {}

  // Attributes
  virtual void auxiliaryColor(const DrvColorRecord *) {}
  virtual void transparency(int32_t) {}
  virtual void lineType(int32_t) {}
  virtual void lineWidth(const DrvWidthRecord *) {}
  virtual void lineColor(const DrvColorRecord *) {}
  virtual void markerType(int32_t) {}
  virtual void markerSize(const DrvSizeRecord *) {}
  virtual void markerColor(const DrvColorRecord *) {}
  virtual void interiorStyle(int32_t) {}
  virtual void fillColor(const DrvColorRecord *) {}
  virtual void hatchIndex(int32_t) {}
  virtual void patternIndex(int32_t) {}
  virtual void edgeType(int32_t) {}
  virtual void edgeWidth(const DrvWidthRecord *) {}
  virtual void edgeColor(const DrvColorRecord *) {}
  virtual void edgeVisibility(int32_t) {}
  virtual void patternTable(int32_t, int32_t, int32_t, int32_t, const uint8_t *) {}
  virtual void lineEndStyle(int32_t, int32_t, uint64_t, uint64_t) {}

  // Primitives
  virtual void polyline(int32_t, const DrvPoint *) {}
  virtual void polymarker(int32_t, const DrvPoint *) {}
  virtual void polygon(int32_t, const DrvPoint *) {}
  virtual void rectangle(const DrvPoint *) {}
  virtual void circle(const DrvPoint *, uint32_t) {}
  virtual void circularArcCentre(const DrvPoint *, const DrvPoint *, uint32_t) {}
  virtual void circularArcCentreClose(const DrvPoint *, const DrvPoint *, uint32_t, int32_t) {}
  virtual void ellipse(const DrvPoint *, const DrvPoint *) {}
  virtual void ellipticalArc(const DrvPoint *, const DrvPoint *, const DrvPoint *) {}
  virtual void ellipticalArcClose(const DrvPoint *, const DrvPoint *, const DrvPoint *, int32_t) {}
  virtual void roundedRectangle(const DrvPoint *, const DrvPoint *) {}

  // Text
  virtual void text(const DrvPoint *, int32_t, const char *) {}
  virtual void restrictedText(const DrvPoint *, const DrvPoint *, int32_t, const char *) {}
  virtual void textFontIndex(int32_t) {}
  virtual void textColor(const DrvColorRecord *) {}
  virtual void characterHeight(int32_t) {}
  virtual void characterOrientation(const DrvPoint *) {}
  virtual void textAlignment(const DrvAlignment *, const uint64_t *) {}
  virtual void underline(int32_t, const DrvColorRecord *) {}
  virtual void shadow(int32_t, const DrvColorRecord *, const DrvPoint *) {}
  virtual void outline(int32_t, int32_t, const DrvColorRecord *) {}

  // Errors (the driver keeps the error state; a device sees the calls)
  virtual void inquireError(int32_t) {}
  virtual void resetError() {}

  // A failure the device met since the last call: a driver error number, or 0. The driver
  // makes it the pending error that inquireError reports.
  int16_t takeFailure() {
    const int16_t failure = failure_;
    failure_ = 0;
    return failure;
  }

 protected:
  const PictureState &state() const { return state_; }
  void fail(int16_t number) {
    if (failure_ == 0) failure_ = number;
  }

 private:
  const PictureState &state_;
  int16_t failure_ = 0;
};

// Makes the device of a name (ASCII case ignored, settings after it not looked at), or null
// when there is none of that name.
std::unique_ptr<Device> makeDevice(const char *name, const PictureState &state);

}  // namespace img::devices

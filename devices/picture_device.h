// A device that draws each element on a picture of its own while the workstation is open and
// writes the picture to its output file when it closes (the svg, png and pdf devices). It
// turns the driver's point records into the picture's points and hands each element on; a
// device built on it opens the workstation (its page settings, its picture and output) and
// keeps whatever else it needs.
//
// `Picture` draws the elements with these members, `Point` an aggregate of two coordinates:
//   polyline, polymarker, polygon (std::span<const Point>); rectangle(first, second);
//   circle(centre, radius); circularArc(centre, start, end, radius, closeType);
//   ellipse(centre, first, second); ellipticalArc(centre, first, second, start, end,
//   closeType); roundedRectangle(first, second, radii); text(position, chars);
//   restrictedText(extent, position, chars); patternsChanged(); and finish(), false when
//   the picture could not be written. closeType is picture::kOpenArc, DRV_CLOSE_PIE or
//   DRV_CLOSE_CHORD.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "devices/device.h"
#include "devices/output_file.h"
#include "devices/picture/geometry.h"

namespace img::devices {

template <class Picture, class Point>
class PictureDevice : public Device {
 public:
  int16_t closeWorkstation() override {
    if (!picture_) return DRV_STATUS_OK;
    const bool written = picture_->finish();
    picture_.reset();
    const bool closed = output_.close();
    return written && closed ? DRV_STATUS_OK : DRV_STATUS_OUTPUT_FAILED;
  }
  // A driver closed while the workstation is open still writes the picture.
  void closeDriver() override {
    if (picture_ && closeWorkstation() != DRV_STATUS_OK) fail(DRV_STATUS_OUTPUT_FAILED);
  }

  void patternTable(int32_t, int32_t, int32_t, int32_t, const uint8_t *) override {
    if (picture_) picture_->patternsChanged();
  }

  void polyline(int32_t count, const DrvPoint *records) override {
    if (picture_) picture_->polyline(points(count, records));
  }
  void polymarker(int32_t count, const DrvPoint *records) override {
    if (picture_) picture_->polymarker(points(count, records));
  }
  void polygon(int32_t count, const DrvPoint *records) override {
    if (picture_) picture_->polygon(points(count, records));
  }
  void rectangle(const DrvPoint *corners) override {
    if (picture_) picture_->rectangle(point(corners[0]), point(corners[1]));
  }
  void circle(const DrvPoint *centre, uint32_t radius) override {
    if (picture_) picture_->circle(point(*centre), radius);
  }
  void circularArcCentre(const DrvPoint *centre, const DrvPoint *vectors, uint32_t radius) override {
    if (picture_) picture_->circularArc(point(*centre), point(vectors[0]), point(vectors[1]), radius, picture::kOpenArc);
  }
  void circularArcCentreClose(const DrvPoint *centre, const DrvPoint *vectors, uint32_t radius,
                              int32_t closeType) override {
    if (picture_)
      picture_->circularArc(point(*centre), point(vectors[0]), point(vectors[1]), radius, closedArc(closeType));
  }
  void ellipse(const DrvPoint *centre, const DrvPoint *endpoints) override {
    if (picture_) picture_->ellipse(point(*centre), point(endpoints[0]), point(endpoints[1]));
  }
  void ellipticalArc(const DrvPoint *centre, const DrvPoint *endpoints, const DrvPoint *vectors) override {
    if (picture_)
      picture_->ellipticalArc(point(*centre), point(endpoints[0]), point(endpoints[1]), point(vectors[0]),
                              point(vectors[1]), picture::kOpenArc);
  }
  void ellipticalArcClose(const DrvPoint *centre, const DrvPoint *endpoints, const DrvPoint *vectors,
                          int32_t closeType) override {
    if (picture_)
      picture_->ellipticalArc(point(*centre), point(endpoints[0]), point(endpoints[1]), point(vectors[0]),
                              point(vectors[1]), closedArc(closeType));
  }
  void roundedRectangle(const DrvPoint *corners, const DrvPoint *radii) override {
    if (picture_) picture_->roundedRectangle(point(corners[0]), point(corners[1]), point(*radii));
  }
  void text(const DrvPoint *position, int32_t, const char *chars) override {
    if (picture_) picture_->text(point(*position), textOf(chars));
  }
  void restrictedText(const DrvPoint *extent, const DrvPoint *position, int32_t, const char *chars) override {
    if (picture_) picture_->restrictedText(point(*extent), point(*position), textOf(chars));
  }

 protected:
  using Device::Device;

  OutputFile output_;               // before the picture, which may write to it as it goes
  std::optional<Picture> picture_;  // while the workstation is open

 private:
  using Coordinate = decltype(Point::x);
  static Point point(const DrvPoint &p) { return {static_cast<Coordinate>(p.x), static_cast<Coordinate>(p.y)}; }
  static std::vector<Point> points(int32_t count, const DrvPoint *records) {
    std::vector<Point> out;
    if (count <= 0 || records == nullptr) return out;
    out.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) out.push_back(point(records[i]));
    return out;
  }
  // A close type other than a chord closes the arc as a pie.
  static int closedArc(int32_t closeType) { return closeType == DRV_CLOSE_CHORD ? DRV_CLOSE_CHORD : DRV_CLOSE_PIE; }
  static std::string_view textOf(const char *chars) { return chars == nullptr ? "" : chars; }
};

}  // namespace img::devices

#include "devices/svg/svg_device.h"

#include "devices/device_name.h"

#include <optional>
#include <vector>

namespace img::devices {
namespace {

svg::Point point(const DrvPoint &p) { return {p.x, p.y}; }

std::vector<svg::Point> points(int32_t count, const DrvPoint *records) {
  std::vector<svg::Point> out;
  if (count <= 0 || records == nullptr) return out;
  out.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) out.push_back(point(records[i]));
  return out;
}

}  // namespace

SvgDevice::SvgDevice(const PictureState &state) : Device(state) {}
SvgDevice::~SvgDevice() = default;

// The svg device's settings: "crop" fits the page to what the picture draws; "background=none"
// leaves the page transparent ("background=page", the default, paints it in the background
// colour). Any other setting refuses the open, as an unknown device does.
std::optional<svg::PageSettings> SvgDevice::pageSettings(const char *deviceName) {
  svg::PageSettings page;
  for (const DeviceSetting &setting : parseDeviceName(deviceName == nullptr ? "" : deviceName).settings) {
    if (equalsIgnoringCase(setting.word, "crop") && !setting.hasValue)
      page.crop = true;
    else if (equalsIgnoringCase(setting.word, "background") && equalsIgnoringCase(setting.value, "none"))
      page.background = false;
    else if (equalsIgnoringCase(setting.word, "background") && equalsIgnoringCase(setting.value, "page"))
      page.background = true;
    else
      return std::nullopt;
  }
  return page;
}

int16_t SvgDevice::openWorkstation(const OpenRequest &request) {
  const std::optional<svg::PageSettings> page = pageSettings(request.device);
  if (!page) return DRV_STATUS_UNKNOWN_DEVICE;
  if (!output_.open(request.openParameter)) return DRV_STATUS_OUTPUT_NOT_CREATED;
  picture_.emplace(state(), [this](std::string_view bytes) { output_.write(bytes); });
  picture_->setPage(*page);
  return DRV_STATUS_OK;
}

int16_t SvgDevice::closeWorkstation() {
  if (!picture_) return DRV_STATUS_OK;
  const bool finished = picture_->finish();
  picture_.reset();
  const bool closed = output_.close();
  return finished && closed ? DRV_STATUS_OK : DRV_STATUS_OUTPUT_FAILED;
}

void SvgDevice::closeDriver() {
  if (picture_ && closeWorkstation() != DRV_STATUS_OK) fail(DRV_STATUS_OUTPUT_FAILED);
}

void SvgDevice::patternTable(int32_t, int32_t, int32_t, int32_t, const uint8_t *) {
  if (picture_) picture_->patternsChanged();
}

void SvgDevice::polyline(int32_t count, const DrvPoint *records) {
  if (picture_) picture_->polyline(points(count, records));
}
void SvgDevice::polymarker(int32_t count, const DrvPoint *records) {
  if (picture_) picture_->polymarker(points(count, records));
}
void SvgDevice::polygon(int32_t count, const DrvPoint *records) {
  if (picture_) picture_->polygon(points(count, records));
}
void SvgDevice::rectangle(const DrvPoint *corners) {
  if (picture_) picture_->rectangle(point(corners[0]), point(corners[1]));
}
void SvgDevice::circle(const DrvPoint *centre, uint32_t radius) {
  if (picture_) picture_->circle(point(*centre), radius);
}
void SvgDevice::circularArcCentre(const DrvPoint *centre, const DrvPoint *vectors, uint32_t radius) {
  if (picture_) picture_->circularArc(point(*centre), point(vectors[0]), point(vectors[1]), radius, svg::kOpenArc);
}
void SvgDevice::circularArcCentreClose(const DrvPoint *centre, const DrvPoint *vectors, uint32_t radius,
                                       int32_t closeType) {
  if (picture_)
    picture_->circularArc(point(*centre), point(vectors[0]), point(vectors[1]), radius,
                          closeType == DRV_CLOSE_CHORD ? DRV_CLOSE_CHORD : DRV_CLOSE_PIE);
}
void SvgDevice::ellipse(const DrvPoint *centre, const DrvPoint *endpoints) {
  if (picture_) picture_->ellipse(point(*centre), point(endpoints[0]), point(endpoints[1]));
}
void SvgDevice::ellipticalArc(const DrvPoint *centre, const DrvPoint *endpoints, const DrvPoint *vectors) {
  if (picture_)
    picture_->ellipticalArc(point(*centre), point(endpoints[0]), point(endpoints[1]), point(vectors[0]),
                            point(vectors[1]), svg::kOpenArc);
}
void SvgDevice::ellipticalArcClose(const DrvPoint *centre, const DrvPoint *endpoints, const DrvPoint *vectors,
                                   int32_t closeType) {
  if (picture_)
    picture_->ellipticalArc(point(*centre), point(endpoints[0]), point(endpoints[1]), point(vectors[0]),
                            point(vectors[1]), closeType == DRV_CLOSE_CHORD ? DRV_CLOSE_CHORD : DRV_CLOSE_PIE);
}
void SvgDevice::roundedRectangle(const DrvPoint *corners, const DrvPoint *radii) {
  if (picture_) picture_->roundedRectangle(point(corners[0]), point(corners[1]), point(*radii));
}
void SvgDevice::text(const DrvPoint *position, int32_t, const char *chars) {
  if (picture_) picture_->text(point(*position), chars == nullptr ? "" : chars);
}
void SvgDevice::restrictedText(const DrvPoint *extent, const DrvPoint *position, int32_t, const char *chars) {
  if (picture_) picture_->restrictedText(point(*extent), point(*position), chars == nullptr ? "" : chars);
}

}  // namespace img::devices

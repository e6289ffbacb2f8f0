#include "devices/svg/svg_device.h"

#include "devices/device_name.h"

#include <array>
#include <optional>
#include <vector>

namespace img::devices {
namespace {

svg::Point point(const DrvPoint &p) { return {p.x, p.y}; }
svg::Rgb rgb(Rgb c) { return {c.red, c.green, c.blue}; }

// The driver's colour table has PictureState::kColorCount entries and wraps larger indices
// onto them; the picture gets the index that names the same colour.
int colorIndex(int32_t index) { return static_cast<int>(static_cast<uint32_t>(index) % PictureState::kColorCount); }

std::vector<svg::Point> points(int32_t count, const DrvPoint *records) {
  std::vector<svg::Point> out;
  if (count <= 0 || records == nullptr) return out;
  out.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) out.push_back(point(records[i]));
  return out;
}

svg::LineEnd lineEnd(const LineEnd &end) { return {end.kind, end.first, end.second}; }
svg::TextEffect effect(const TextEffect &e) { return {e.on != 0, colorIndex(e.color)}; }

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
  picture_.setPage(*page);
  open_ = true;
  takePictureSettings();  // what arrived before the open is in force too
  return DRV_STATUS_OK;
}

int16_t SvgDevice::closeWorkstation() {
  if (!open_) return DRV_STATUS_OK;
  open_ = false;
  picture_.setName(state().pictureName);
  output_.write(picture_.document());
  return output_.close() ? DRV_STATUS_OK : DRV_STATUS_OUTPUT_FAILED;
}

void SvgDevice::closeDriver() {
  if (open_ && closeWorkstation() != DRV_STATUS_OK) fail(DRV_STATUS_OUTPUT_FAILED);
}

void SvgDevice::takeExtent() {
  const PictureState &s = state();
  picture_.setExtent({s.extent[0].x, s.extent[0].y}, {s.extent[1].x, s.extent[1].y});
}

void SvgDevice::takeColors() {
  std::array<svg::Rgb, PictureState::kColorCount> colors;
  for (size_t i = 0; i < colors.size(); ++i) colors[i] = rgb(state().colors[i]);
  picture_.setColors(0, colors);
}

void SvgDevice::takePictureSettings() {
  const PictureState &s = state();
  takeExtent();
  picture_.setScaling(s.scalingMode, s.scalingFactor);
  picture_.setBackground(rgb(s.background));
  takeColors();
  picture_.setFontList(s.fonts);
  for (const auto &[index, pattern] : s.patterns) picture_.setPattern(index, pattern.columns, pattern.rows, pattern.bits);
}

void SvgDevice::fontList(int32_t, const char *const *) { picture_.setFontList(state().fonts); }
void SvgDevice::scalingMode(int32_t, double) { picture_.setScaling(state().scalingMode, state().scalingFactor); }
void SvgDevice::vdcExtent(const DrvPoint *) { takeExtent(); }
void SvgDevice::backgroundColor(const drvrgb *) { picture_.setBackground(rgb(state().background)); }
void SvgDevice::colorTable(int32_t, int32_t, const drvrgb *) { takeColors(); }

void SvgDevice::patternTable(int32_t index, int32_t, int32_t, int32_t, const uint8_t *) {
  if (auto found = state().patterns.find(index); found != state().patterns.end())
    picture_.setPattern(index, found->second.columns, found->second.rows, found->second.bits);
}

void SvgDevice::takeAttributes() {
  const PictureState &s = state();
  svg::Attributes &a = picture_.attributes();
  a.lineType = s.line.type;
  a.lineWidth = s.line.width;
  a.lineColor = colorIndex(s.line.color);
  a.lineStart = lineEnd(s.startEnd);
  a.lineEnd = lineEnd(s.finishEnd);
  a.markerType = s.marker.type;
  a.markerSize = s.marker.size;
  a.markerColor = colorIndex(s.marker.color);
  a.interiorStyle = s.fill.interiorStyle;
  a.fillColor = colorIndex(s.fill.color);
  a.hatchIndex = s.fill.hatch;
  a.patternIndex = s.fill.pattern;
  a.auxiliaryColor = colorIndex(s.fill.auxiliaryColor);
  a.transparent = s.fill.transparent != 0;
  a.edgeVisible = s.edge.visible != 0;
  a.edgeType = s.edge.type;
  a.edgeWidth = s.edge.width;
  a.edgeColor = colorIndex(s.edge.color);
  a.textFont = s.text.font;
  a.textColor = colorIndex(s.text.color);
  a.characterHeight = s.text.height;
  a.up = {s.text.up.x, s.text.up.y};
  a.base = {s.text.base.x, s.text.base.y};
  a.horizontalAlignment = s.text.horizontalAlignment;
  a.verticalAlignment = s.text.verticalAlignment;
  a.underline = effect(s.text.underline);
  a.outline = effect(s.text.outline);
  a.shadow = effect(s.text.shadow);
  a.shadowOffset = {s.text.shadowOffset.x, s.text.shadowOffset.y};
}

void SvgDevice::polyline(int32_t count, const DrvPoint *records) {
  takeAttributes();
  picture_.polyline(points(count, records));
}
void SvgDevice::polymarker(int32_t count, const DrvPoint *records) {
  takeAttributes();
  picture_.polymarker(points(count, records));
}
void SvgDevice::polygon(int32_t count, const DrvPoint *records) {
  takeAttributes();
  picture_.polygon(points(count, records));
}
void SvgDevice::rectangle(const DrvPoint *corners) {
  takeAttributes();
  picture_.rectangle(point(corners[0]), point(corners[1]));
}
void SvgDevice::circle(const DrvPoint *centre, uint32_t radius) {
  takeAttributes();
  picture_.circle(point(*centre), radius);
}
void SvgDevice::circularArcCentre(const DrvPoint *centre, const DrvPoint *vectors, uint32_t radius) {
  takeAttributes();
  picture_.circularArc(point(*centre), point(vectors[0]), point(vectors[1]), radius, -1);
}
void SvgDevice::circularArcCentreClose(const DrvPoint *centre, const DrvPoint *vectors, uint32_t radius,
                                       int32_t closeType) {
  takeAttributes();
  picture_.circularArc(point(*centre), point(vectors[0]), point(vectors[1]), radius, closeType == 1 ? 1 : 0);
}
void SvgDevice::ellipse(const DrvPoint *centre, const DrvPoint *endpoints) {
  takeAttributes();
  picture_.ellipse(point(*centre), point(endpoints[0]), point(endpoints[1]));
}
void SvgDevice::ellipticalArc(const DrvPoint *centre, const DrvPoint *endpoints, const DrvPoint *vectors) {
  takeAttributes();
  picture_.ellipticalArc(point(*centre), point(endpoints[0]), point(endpoints[1]), point(vectors[0]),
                         point(vectors[1]), -1);
}
void SvgDevice::ellipticalArcClose(const DrvPoint *centre, const DrvPoint *endpoints, const DrvPoint *vectors,
                                   int32_t closeType) {
  takeAttributes();
  picture_.ellipticalArc(point(*centre), point(endpoints[0]), point(endpoints[1]), point(vectors[0]),
                         point(vectors[1]), closeType == 1 ? 1 : 0);
}
void SvgDevice::roundedRectangle(const DrvPoint *corners, const DrvPoint *radii) {
  takeAttributes();
  picture_.roundedRectangle(point(corners[0]), point(corners[1]), point(*radii));
}
void SvgDevice::text(const DrvPoint *position, int32_t, const char *chars) {
  takeAttributes();
  picture_.text(point(*position), chars == nullptr ? "" : chars);
}
void SvgDevice::restrictedText(const DrvPoint *extent, const DrvPoint *position, int32_t, const char *chars) {
  takeAttributes();
  picture_.restrictedText(point(*extent), point(*position), chars == nullptr ? "" : chars);
}

}  // namespace img::devices

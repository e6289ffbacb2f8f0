#include "devices/cairo/cairo_device.h"

#include <dlfcn.h>

#include <charconv>
#include <new>
#include <string_view>
#include <vector>

#include "devices/device_name.h"

namespace img::devices {
namespace {

using cairo::Vec;

Vec vec(const DrvPoint &p) { return {static_cast<double>(p.x), static_cast<double>(p.y)}; }

std::vector<Vec> vecs(int32_t count, const DrvPoint *records) {
  std::vector<Vec> out;
  if (count <= 0 || records == nullptr) return out;
  out.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) out.push_back(vec(records[i]));
  return out;
}

cairo::ConjugateEllipse ellipseOf(const DrvPoint &centre, const DrvPoint *endpoints) {
  const Vec c = vec(centre);
  return {c, vec(endpoints[0]) - c, vec(endpoints[1]) - c};
}

cairo::ConjugateEllipse circleOf(const DrvPoint &centre, uint32_t radius) {
  const double r = radius;
  return {vec(centre), {r, 0}, {0, r}};
}

int closeOf(int32_t closeType) { return closeType == DRV_CLOSE_CHORD ? DRV_CLOSE_CHORD : DRV_CLOSE_PIE; }
constexpr int kOpenArc = -1;

// cairo, pixman and fontconfig keep caches for the life of the process and free none of them
// when they are unloaded: once this library has brought them in, they stay, whether or not
// the library itself is unloaded.
[[gnu::constructor]] void keepGraphicsLibrariesLoaded() {
  for (const char *name : {"libcairo.so.2", "libpixman-1.so.0", "libfontconfig.so.1", "libfreetype.so.6"})
    dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

cairo_status_t writeToOutput(void *closure, const unsigned char *data, unsigned int length) {
  auto *output = static_cast<OutputFile *>(closure);
  output->write(std::string_view(reinterpret_cast<const char *>(data), length));
  return output->failed() ? CAIRO_STATUS_WRITE_ERROR : CAIRO_STATUS_SUCCESS;
}

}  // namespace

CairoDevice::CairoDevice(const PictureState &state, cairo::Format format) : Device(state), format_(format) {}
CairoDevice::~CairoDevice() = default;

std::optional<cairo::PageSettings> CairoDevice::pageSettings(const char *deviceName) const {
  cairo::PageSettings page;
  for (const DeviceSetting &setting : parseDeviceName(deviceName == nullptr ? "" : deviceName).settings) {
    if (equalsIgnoringCase(setting.word, "crop") && !setting.hasValue) {
      page.crop = true;
    } else if (equalsIgnoringCase(setting.word, "background") && equalsIgnoringCase(setting.value, "none")) {
      page.background = false;
    } else if (equalsIgnoringCase(setting.word, "background") && equalsIgnoringCase(setting.value, "page")) {
      page.background = true;
    } else if (format_ == cairo::Format::Png && equalsIgnoringCase(setting.word, "dpi")) {
      int dpi = 0;
      const char *end = setting.value.data() + setting.value.size();
      const auto [at, error] = std::from_chars(setting.value.data(), end, dpi);
      if (error != std::errc{} || at != end || dpi < 1 || dpi > 9600) return std::nullopt;
      page.dotsPerInch = dpi;
    } else {
      return std::nullopt;
    }
  }
  return page;
}

int16_t CairoDevice::openWorkstation(const OpenRequest &request) {
  const std::optional<cairo::PageSettings> page = pageSettings(request.device);
  if (!page) return DRV_STATUS_UNKNOWN_DEVICE;
  try {
    picture_ = std::make_unique<cairo::Picture>(state(), format_, *page, writeToOutput, &output_);
  } catch (const std::bad_alloc &) {
    return DRV_STATUS_NO_MEMORY;
  }
  if (!output_.open(request.openParameter)) {
    picture_.reset();
    return DRV_STATUS_OUTPUT_NOT_CREATED;
  }
  return DRV_STATUS_OK;
}

int16_t CairoDevice::closeWorkstation() {
  if (!picture_) return DRV_STATUS_OK;
  const bool written = picture_->finish();
  picture_.reset();
  const bool closed = output_.close();
  return written && closed ? DRV_STATUS_OK : DRV_STATUS_OUTPUT_FAILED;
}

void CairoDevice::closeDriver() {
  if (picture_ && closeWorkstation() != DRV_STATUS_OK) fail(DRV_STATUS_OUTPUT_FAILED);
}

void CairoDevice::patternTable(int32_t, int32_t, int32_t, int32_t, const uint8_t *) {
  if (picture_) picture_->patternsChanged();
}

void CairoDevice::polyline(int32_t count, const DrvPoint *points) {
  if (picture_) picture_->polyline(vecs(count, points));
}
void CairoDevice::polymarker(int32_t count, const DrvPoint *points) {
  if (picture_) picture_->polymarker(vecs(count, points));
}
void CairoDevice::polygon(int32_t count, const DrvPoint *points) {
  if (picture_) picture_->polygon(vecs(count, points));
}
void CairoDevice::rectangle(const DrvPoint *corners) {
  if (picture_) picture_->rectangle(vec(corners[0]), vec(corners[1]));
}
void CairoDevice::circle(const DrvPoint *centre, uint32_t radius) {
  if (picture_) picture_->circle(vec(*centre), radius);
}
void CairoDevice::circularArcCentre(const DrvPoint *centre, const DrvPoint *vectors, uint32_t radius) {
  if (picture_) picture_->arc(circleOf(*centre, radius), vec(vectors[0]), vec(vectors[1]), kOpenArc);
}
void CairoDevice::circularArcCentreClose(const DrvPoint *centre, const DrvPoint *vectors, uint32_t radius,
                                         int32_t closeType) {
  if (picture_) picture_->arc(circleOf(*centre, radius), vec(vectors[0]), vec(vectors[1]), closeOf(closeType));
}
void CairoDevice::ellipse(const DrvPoint *centre, const DrvPoint *endpoints) {
  if (picture_) picture_->ellipse(ellipseOf(*centre, endpoints));
}
void CairoDevice::ellipticalArc(const DrvPoint *centre, const DrvPoint *endpoints, const DrvPoint *vectors) {
  if (picture_) picture_->arc(ellipseOf(*centre, endpoints), vec(vectors[0]), vec(vectors[1]), kOpenArc);
}
void CairoDevice::ellipticalArcClose(const DrvPoint *centre, const DrvPoint *endpoints, const DrvPoint *vectors,
                                     int32_t closeType) {
  if (picture_) picture_->arc(ellipseOf(*centre, endpoints), vec(vectors[0]), vec(vectors[1]), closeOf(closeType));
}
void CairoDevice::roundedRectangle(const DrvPoint *corners, const DrvPoint *radii) {
  if (picture_) picture_->roundedRectangle(vec(corners[0]), vec(corners[1]), vec(*radii));
}
void CairoDevice::text(const DrvPoint *position, int32_t, const char *chars) {
  if (picture_) picture_->text(vec(*position), chars == nullptr ? "" : chars, 0);
}
void CairoDevice::restrictedText(const DrvPoint *extent, const DrvPoint *position, int32_t, const char *chars) {
  if (picture_) picture_->text(vec(*position), chars == nullptr ? "" : chars, std::abs(static_cast<double>(extent->x)));
}

}  // namespace img::devices

#include "devices/svg/svg_device.h"

#include <optional>

#include "devices/device_name.h"

namespace img::devices {

SvgDevice::SvgDevice(const PictureState &state) : PictureDevice(state) {}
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

}  // namespace img::devices

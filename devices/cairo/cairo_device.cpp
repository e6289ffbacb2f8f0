/*
 * Turns the settings behind a device name into page settings and starts a picture whose bytes go
 * to the device's output. openWorkstation works in order: settings, picture, output file, so a
 * name with an unknown setting is refused before anything is made. The picture keeps the address
 * of output_ and reaches it through writeToOutput, which reports a failed write back to cairo.
 */
#include "devices/cairo/cairo_device.h"

#include <dlfcn.h>

#include <charconv>
#include <new>
#include <string_view>

#include "devices/device_name.h"

namespace img::devices {
namespace {

// cairo, pixman and fontconfig keep caches for the life of the process and free none of them
// when they are unloaded: once this library has brought them in, they stay, whether or not
// the library itself is unloaded.
[[gnu::constructor]] void keepGraphicsLibrariesLoaded() {
  // RTLD_NOLOAD loads nothing: it finds a library that is already resident, and RTLD_NODELETE then
  // pins it. A name that is not resident gives null and is passed over.
  for (const char *name : {"libcairo.so.2", "libpixman-1.so.0", "libfontconfig.so.1", "libfreetype.so.6"})
    dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

cairo_status_t writeToOutput(void *closure, const unsigned char *data, unsigned int length) {
  auto *output = static_cast<OutputFile *>(closure);
  output->write(std::string_view(reinterpret_cast<const char *>(data), length));
  return output->failed() ? CAIRO_STATUS_WRITE_ERROR : CAIRO_STATUS_SUCCESS;
}

}  // namespace

CairoDevice::CairoDevice(const PictureState &state, cairo::Format format) : PictureDevice(state), format_(format) {}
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
      // The whole value must be a number in range: "300" passes, while "300x" stops before the
      // end, and "", "0" and "9601" are refused too.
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
    picture_.emplace(state(), format_, *page, writeToOutput, &output_);
  } catch (const std::bad_alloc &) {
    return DRV_STATUS_NO_MEMORY;
  }
  // Making the picture writes nothing, so a failed open only has to drop it again.
  if (!output_.open(request.openParameter)) {
    picture_.reset();
    return DRV_STATUS_OUTPUT_NOT_CREATED;
  }
  return DRV_STATUS_OK;
}

}  // namespace img::devices

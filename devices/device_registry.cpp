#include "devices/device_registry.h"

#include <string_view>

#include "devices/device_name.h"
#include "devices/cairo/cairo_device.h"
#include "devices/svg/svg_device.h"

namespace img::devices {

namespace {

struct DeviceKind {
  std::string_view name;
  std::unique_ptr<Device> (*make)(const PictureState &state, TraceDevice &earlierCalls);
};

template <typename D>
std::unique_ptr<Device> make(const PictureState &state, TraceDevice &) {
  return std::make_unique<D>(state);
}

std::unique_ptr<Device> makeTrace(const PictureState &state, TraceDevice &earlierCalls) {
  return std::make_unique<TraceDevice>(state, &earlierCalls);
}

// A new device is a Device subclass and one row here.
constexpr DeviceKind kDevices[] = {
    {"trace", makeTrace},
    {"svg", make<SvgDevice>},
    {"png", make<PngDevice>},
    {"pdf", make<PdfDevice>},
};

}  // namespace

std::unique_ptr<Device> makeDevice(const char *name, const PictureState &state,
                                   TraceDevice &earlierCalls) {
  if (name == nullptr) return nullptr;
  const std::string_view device = parseDeviceName(name).device;
  for (const auto &kind : kDevices)
    if (equalsIgnoringCase(kind.name, device)) return kind.make(state, earlierCalls);
  return nullptr;
}

}  // namespace img::devices

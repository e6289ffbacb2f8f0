#include "devices/device_registry.h"

#include <dlfcn.h>

#include <string>
#include <string_view>

#include "devices/cairo/cairo_module.h"
#include "devices/device_name.h"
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

// The cairo devices' module, from the folder this library was loaded from and nowhere else,
// loaded once and kept (cairo and its libraries stay loaded anyway). Null when it is not
// there or cannot be loaded: its devices are then unknown.
MakeCairoDeviceFn cairoModuleEntry() {
  static const MakeCairoDeviceFn entry = []() -> MakeCairoDeviceFn {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&cairoModuleEntry), &info) == 0 || info.dli_fname == nullptr) return nullptr;
    const std::string_view self = info.dli_fname;
    const size_t slash = self.rfind('/');
    const std::string path = (slash == std::string_view::npos ? std::string() : std::string(self.substr(0, slash + 1))) +
                             kCairoModule;
    void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (module == nullptr) return nullptr;
    return reinterpret_cast<MakeCairoDeviceFn>(dlsym(module, kCairoModuleEntry));
  }();
  return entry;
}

template <CairoModuleDevice Kind>
std::unique_ptr<Device> makeCairo(const PictureState &state, TraceDevice &) {
  const MakeCairoDeviceFn entry = cairoModuleEntry();
  return std::unique_ptr<Device>(entry != nullptr ? entry(static_cast<int>(Kind), &state) : nullptr);
}

// A new device is a Device subclass and one row here.
constexpr DeviceKind kDevices[] = {
    {"trace", makeTrace},
    {"svg", make<SvgDevice>},
    {"png", makeCairo<CairoModuleDevice::kPng>},
    {"pdf", makeCairo<CairoModuleDevice::kPdf>},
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

#include "devices/device_registry.h"

#include <string_view>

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
};

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<Device> makeDevice(const char *name, const PictureState &state,
                                   TraceDevice &earlierCalls) {
  if (name == nullptr) return nullptr;
  for (const auto &kind : kDevices)
    if (equalIgnoringCase(kind.name, name)) return kind.make(state, earlierCalls);
  return nullptr;
}

}  // namespace img::devices

/*
 * Splits a device name at its semicolons into views of the caller's text, which must outlive the
 * result, and compares names byte by byte.
 */
#include "devices/device_name.h"

namespace img::devices {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Folding by hand keeps the result independent of the locale.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

DeviceName parseDeviceName(std::string_view name) {
  DeviceName parsed;
  size_t end = name.find(';');
  parsed.device = name.substr(0, end);
  while (end != std::string_view::npos) {
    const size_t start = end + 1;
    // Advances before the empty-item skip, so that continue cannot loop forever; a trailing ';'
    // gives start == size, which substr still accepts.
    end = name.find(';', start);
    const std::string_view item = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (item.empty()) continue;
    DeviceSetting setting;
    // The first '=' splits: "a=b=c" gives word "a", value "b=c".
    const size_t equals = item.find('=');
    setting.word = item.substr(0, equals);
    if (equals != std::string_view::npos) {
      setting.value = item.substr(equals + 1);
      // Tells "crop=" from "crop", whose values are both empty.
      setting.hasValue = true;
    }
    parsed.settings.push_back(setting);
  }
  return parsed;
}

}  // namespace img::devices

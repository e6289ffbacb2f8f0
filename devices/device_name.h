// The device name that openWorkstation and activateWorkstation receive: the device's own name,
// optionally followed by settings for that device, each after a semicolon, a word or
// word=value:
//
//   "svg"                         the svg device as it always is
//   "svg;crop;background=none"    the svg device, cropped, on a transparent page
//
// The name and the words compare ignoring ASCII case; empty settings ("svg;;crop") are
// skipped. A device reads the settings it knows and refuses the open for any other; the
// trace device records the name as received and takes no settings of its own.
#pragma once

#include <string_view>
#include <vector>

namespace img::devices {

struct DeviceSetting {
  std::string_view word;
  std::string_view value;  // after '=', empty when there is none
  bool hasValue = false;
};

struct DeviceName {
  std::string_view device;
  std::vector<DeviceSetting> settings;
};

DeviceName parseDeviceName(std::string_view name);

bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace img::devices

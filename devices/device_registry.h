// The devices of the driver, by the name openWorkstation receives.
#pragma once

#include <memory>

#include "devices/device.h"
#include "devices/picture_state.h"
#include "devices/trace_device.h"

namespace img::devices {

// Makes the device of a name (ASCII case ignored, settings after it not looked at, see
// device_name.h), or null when there is none of that name.
// `earlierCalls` holds the trace of the calls received before any device was open, for a
// device that writes them.
std::unique_ptr<Device> makeDevice(const char *name, const PictureState &state,
                                   TraceDevice &earlierCalls);

}  // namespace img::devices

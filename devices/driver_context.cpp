#include "devices/driver_context.h"

#include "devices/device_registry.h"

namespace img::devices {

DriverContext::DriverContext() {
  block_.head.libraryRecordSlot = &block_.libraryRecord;
  block_.driver = this;
}

// A device that was never closed is dropped: its output is closed with what it holds.
DriverContext::~DriverContext() = default;

int16_t DriverContext::openWorkstation(const char *device, const char *parameter, int32_t zero,
                                       uint64_t hostValue, void *statusBlock) {
  if (closed_) return DRV_STATUS_UNKNOWN_DEVICE;
  if (workstationOpen_) return DRV_STATUS_ALREADY_OPEN;
  device_.reset();  // a device whose workstation was closed makes room for the new one
  std::unique_ptr<Device> opened = makeDevice(device, state_, holding_);
  if (!opened) return DRV_STATUS_UNKNOWN_DEVICE;
  const OpenRequest request{device, parameter, zero, hostValue, statusBlock};
  // A refused open leaves the held calls for a later one; an open device has written them,
  // or has no use for them.
  if (const int16_t status = opened->openWorkstation(request); status != 0) return status;
  holding_.takeHeld();
  collectFailure(*opened);
  device_ = std::move(opened);
  workstationOpen_ = true;
  return 0;
}

int16_t DriverContext::closeWorkstation() {
  Device *device = receiver();
  if (device == nullptr) return 0;
  if (device != device_.get() || !workstationOpen_) {  // nothing open: the call is only seen
    device->closeWorkstation();
    collectFailure(*device);
    return 0;
  }
  workstationOpen_ = false;
  const int16_t status = device_->closeWorkstation();
  collectFailure(*device_);
  return status;
}

void DriverContext::closeDriver() {
  if (closed_) return;
  if (Device *device = receiver()) device->closeDriver();
  device_.reset();
  holding_.takeHeld();
  workstationOpen_ = false;
  closed_ = true;
}

void DriverContext::raise(int16_t number, int16_t detail) {
  if (pending_) return;  // the first error stays until it is reset
  pending_ = true;
  error_ = drvError{number, detail, {}};
}

}  // namespace img::devices

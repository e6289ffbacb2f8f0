// An output device of the graphics driver. The operation table updates the picture state
// first and then hands each operation to the device, with the arguments as the driver
// received them; a device overrides the operations it draws or records and reads the
// attributes in force from state(). Every operation does nothing by default.
//
// A device sees the operations from openWorkstation to closeWorkstation; one that asks for
// every call (wantsEveryCall) also sees those after closeWorkstation up to closeDriver.
#pragma once

#include <cstdint>

#include "devices/operation_members.h"
#include "devices/picture_state.h"
#include "im_gem2/driver_abi.h"

namespace img::devices {

struct OpenRequest {
  const char *device;         // the name with its settings (device_name.h)
  const char *openParameter;  // names the output: "-" or empty for standard output
  int32_t zero;
  uint64_t hostValue;
  void *statusBlock;
};

class Device {
 public:
  explicit Device(const PictureState &state) : state_(state) {}
  virtual ~Device() = default;
  Device(const Device &) = delete;
  Device &operator=(const Device &) = delete;

  virtual bool wantsEveryCall() const { return false; }

  // The workstation and the errors, which the driver context handles: open returns 0 or a
  // driver error number (the device is then discarded); closeWorkstation returns 0 or a driver
  // error number; closeDriver finishes the device. The driver keeps the error state; a device
  // only sees the calls.
  virtual int16_t openWorkstation(const OpenRequest &) { return 0; }
  virtual void activateWorkstation(const char *) {}
  virtual void deactivateWorkstation() {}
  virtual int16_t closeWorkstation() { return 0; }
  virtual void closeDriver() {}
  virtual void inquireError(int32_t) {}
  virtual void resetError() {}

  // Every picture operation of the driver's list, doing nothing unless a device draws it.
  IMG_BEGIN_MEMBERS_THAT_DO_NOTHING
  DRV_PICTURE_OPERATIONS(IMG_VIRTUAL_NOTHING)
  IMG_END_MEMBERS_THAT_DO_NOTHING

  // A failure the device met since the last call: a driver error number, or 0. The driver
  // makes it the pending error that inquireError reports.
  int16_t takeFailure() {
    const int16_t failure = failure_;
    failure_ = 0;
    return failure;
  }

 protected:
  const PictureState &state() const { return state_; }
  void fail(int16_t number) {
    if (failure_ == 0) failure_ = number;
  }

 private:
  const PictureState &state_;
  int16_t failure_ = 0;
};

}  // namespace img::devices

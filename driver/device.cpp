// Opening and closing the driver's device, and the picture's begin and end.
#include <cstdint>

#include "im_gem2/driver_call.h"
#include "driver/status_protocol.h"
#include "im_gem2/driver.h"

namespace {

using img::driver::call;
using img::driver::pendingErrorCode;
using img::driver::reportError;

// openWorkstation and closeWorkstation answer with a 16-bit status; a negative one, widened
// with its sign, maps to the last row of the error mapping.
uint32_t statusNumber(int32_t result) {
  return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(result)));
}

// Closes a workstation that opened but cannot be used, reports `code` and returns it: the
// device is never left open, so its output is always finished.
int abandonWorkstation(FilterInstance *instance, int code) {
  call<DRV_CLOSE_WORKSTATION>(instance);  // its status is not used
  reportError(instance, code);
  return code;
}

// Runs the error check after a picture operation; a code is reported and returned.
int checked(FilterInstance *instance) {
  const int code = pendingErrorCode(instance);
  if (code != 0) reportError(instance, code);
  return code;
}

}  // namespace

extern "C" {

int OpenDevice(FilterInstance *instance) {
  if (instance == nullptr) return IMG_RESULT_DEVICE;
  if (instance->statusBlock != nullptr)
    CallGetSet_Status(instance->statusBlock->statusCallback, instance->statusBlock->statusContext,
                      IMG_STATUS_PROGRESS, IMG_STATUS_RANGE_CODE,
                      static_cast<int32_t>(instance->progressLow),
                      static_cast<int32_t>(instance->progressHigh), 0, nullptr);

  const int32_t status =
      call<DRV_OPEN_WORKSTATION>(instance, instance->deviceName, instance->openParameter, 0,
                                 instance->hostDeviceValue, instance->statusBlock);
  if (static_cast<int16_t>(status) != 0) {
    const int code = maperror(statusNumber(status), 0);
    if (code == 0) return 0;  // the driver counts the device as open already (76)
    reportError(instance, code);
    return code;
  }
  if (const int code = pendingErrorCode(instance); code != 0)
    return abandonWorkstation(instance, code);

  call<DRV_ACTIVATE_WORKSTATION>(instance, instance->deviceName);
  if (const int code = pendingErrorCode(instance); code != 0)
    return abandonWorkstation(instance, code);
  return 0;
}

int CloseDevice(FilterInstance *instance) {
  if (instance == nullptr || instance->driver == nullptr) return IMG_RESULT_DEVICE;

  call<DRV_DEACTIVATE_WORKSTATION>(instance);
  const int deactivation = pendingErrorCode(instance);
  if (deactivation != 0 && deactivation != IMG_RESULT_CANCELLED)
    reportError(instance, deactivation);

  const int32_t status = call<DRV_CLOSE_WORKSTATION>(instance);
  if (static_cast<int16_t>(status) != 0) {
    // A status that maps to 0 (76) is no failure: nothing is reported for it.
    if (const int code = maperror(statusNumber(status), 2); code != 0) {
      reportError(instance, code);
      return code;
    }
  }
  return deactivation;
}

int BeginPic(FilterInstance *instance, const char *name) {
  call<DRV_BEGIN_PICTURE>(instance, name);
  return checked(instance);
}

int BeginPicBody(FilterInstance *instance) {
  call<DRV_BEGIN_PICTURE_BODY>(instance);
  return checked(instance);
}

int EndPic(FilterInstance *instance) {
  call<DRV_END_PICTURE>(instance);
  return 0;
}

}  // extern "C"

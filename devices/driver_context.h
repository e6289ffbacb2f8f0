// One driver context per C_OpenCGI: the picture state and its rules, the device chosen by
// openWorkstation, the trace of the calls made before it, and the pending error.
#pragma once

#include <cstdint>
#include <memory>

#include "devices/device.h"
#include "devices/picture_state.h"
#include "devices/trace_device.h"
#include "im_gem2/driver_abi.h"

namespace img::devices {

class DriverContext;

// What the filter holds as the context: a plain record whose first field points at the place
// that receives the loader's library record.
struct ContextBlock {
  DrvContextHead head;
  void *libraryRecord;
  DriverContext *driver;
};

class DriverContext {
 public:
  DriverContext();
  ~DriverContext();
  DriverContext(const DriverContext &) = delete;
  DriverContext &operator=(const DriverContext &) = delete;

  ContextBlock *block() { return &block_; }
  const PictureState &state() const { return state_; }
  PictureRules &rules() { return rules_; }

  // The device that gets the current call: the open device (or one that sees every call),
  // the holding trace before any device exists, or null when the call goes nowhere. Inline,
  // as are the error checks below: every operation asks, and the filter inquires after
  // every record.
  Device *receiver() {
    if (closed_) return nullptr;
    if (!device_) return &holding_;
    return workstationOpen_ || device_->wantsEveryCall() ? device_.get() : nullptr;
  }
  // Makes a device's failure the pending error.
  void collectFailure(Device &device) {
    if (const int16_t failure = device.takeFailure(); failure != 0) raise(failure);
  }

  int16_t openWorkstation(const char *device, const char *parameter, int32_t zero,
                          uint64_t hostValue, void *statusBlock);
  int16_t closeWorkstation();
  void closeDriver();
  bool closed() const { return closed_; }

  void raise(int16_t number, int16_t detail = 0);
  // Sets *flag (1 when an error is pending) and fills *error with it.
  void inquire(uint32_t *flag, drvError *error) const {
    if (flag != nullptr) *flag = pending_ ? 1 : 0;
    if (pending_ && error != nullptr) *error = error_;
  }
  void resetError() { pending_ = false; }

 private:
  ContextBlock block_{};
  PictureState state_;
  PictureRules rules_{state_};
  TraceDevice holding_{state_};  // formats the calls made before a device is open
  std::unique_ptr<Device> device_;
  bool workstationOpen_ = false;
  bool closed_ = false;
  bool pending_ = false;
  drvError error_{};
};

// The context behind what C_OpenCGI handed out, or null.
inline DriverContext *contextOf(void *context) {
  return context == nullptr ? nullptr : static_cast<ContextBlock *>(context)->driver;
}

}  // namespace img::devices

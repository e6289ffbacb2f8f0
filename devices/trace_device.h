// The trace device: one line per operation received, in the order received, named as the
// driver's list names the operation. Its output opens at openWorkstation and closes at
// closeDriver; it sees every call, and the lines of the calls made before the open are written
// first.
#pragma once

#include <string>

#include "devices/device.h"
#include "devices/output_file.h"
#include "devices/trace_line.h"

namespace img::devices {

class TraceDevice final : public Device {
 public:
  // Lines kept while no output is open stop growing at this size: a caller that never opens
  // the workstation cannot make the driver hold an unbounded trace.
  static constexpr size_t kMaxHeldBytes = 1 << 20;

  // `earlierCalls`, when given, is the trace that held the calls made before this device was
  // made: their lines come first in the output.
  explicit TraceDevice(const PictureState &state, TraceDevice *earlierCalls = nullptr)
      : Device(state), earlierCalls_(earlierCalls) {}

  bool wantsEveryCall() const override { return true; }
  // The lines written while no output was open; they are held no longer.
  std::string takeHeld();

  int16_t openWorkstation(const OpenRequest &request) override;
  void activateWorkstation(const char *device) override;
  void deactivateWorkstation() override;
  int16_t closeWorkstation() override;
  void closeDriver() override;
  void inquireError(int32_t one) override;
  void resetError() override;

  // Every picture operation: one line each.
  DRV_PICTURE_OPERATIONS(IMG_OVERRIDE)

 private:
  void emit(TraceLine &line);
  void emit(TraceLine &&line) { emit(line); }
  // Two points of a record such as a rectangle, or null.
  static TraceLine &pair(TraceLine &line, const DrvPoint *points);

  TraceDevice *earlierCalls_;
  OutputFile output_;
  std::string held_;
  bool failureReported_ = false;
};

}  // namespace img::devices

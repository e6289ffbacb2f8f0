// The operation table: each operation's arguments taken from the C call, checked, and handed
// on: to the picture state's rule, then to the device that receives the call. Pointer
// arguments may be null; a call that lacks a pointer it needs changes no state, and only a
// device that sees every call gets it.
#include "devices/operation_table.h"

#include <new>
#include <type_traits>

#include "devices/driver_context.h"

namespace img::devices {

namespace {

// ---- Whether a call is complete ------------------------------------------------------------

template <typename T>
bool present(const T &argument) {
  if constexpr (std::is_pointer_v<T>)
    return argument != nullptr;
  else
    return true;
}

// By default a call is complete when every pointer it carries is there.
template <int Slot>
struct Complete {
  template <typename... Args>
  static bool check(const Args &...args) {
    return (present(args) && ...);
  }
};

// An array with its count: there, or empty.
bool counted(int32_t count, const void *array) { return count <= 0 || array != nullptr; }

template <>
struct Complete<DRV_FONT_LIST> {
  static bool check(int32_t count, const char *const *names) { return counted(count, names); }
};
template <>
struct Complete<DRV_COLOR_TABLE> {
  static bool check(int32_t, int32_t count, const drvrgb *colors) { return counted(count, colors); }
};
struct CountedPoints {
  static bool check(int32_t count, const DrvPoint *points) { return counted(count, points); }
};
template <>
struct Complete<DRV_POLYLINE> : CountedPoints {};
template <>
struct Complete<DRV_POLYMARKER> : CountedPoints {};
template <>
struct Complete<DRV_POLYGON> : CountedPoints {};

// Texts that name things may be null: the state takes them as empty.
template <>
struct Complete<DRV_BEGIN_PICTURE> {
  static bool check(const char *) { return true; }
};
template <>
struct Complete<DRV_HOST_TEXTS> {
  static bool check(const char *, const char *, const char *) { return true; }
};

// A pattern needs its rows, and a size that is a fill pattern.
template <>
struct Complete<DRV_PATTERN_TABLE> {
  static bool check(int32_t, int32_t columns, int32_t rows, int32_t, const uint8_t *rowBytes) {
    return rowBytes != nullptr && Pattern::byteCount(columns, rows) > 0;
  }
};

// The two zeros after the alignment are not read.
template <>
struct Complete<DRV_TEXT_ALIGNMENT> {
  static bool check(const DrvAlignment *alignment, const uint64_t *) { return alignment != nullptr; }
};

// ---- Running an operation -------------------------------------------------------------------

// Running out of memory becomes the pending error 300 (and the status of the workstation
// calls that return one). Any other exception is a fault of the driver's own and is not
// disguised as one: the operations are noexcept.
template <typename Body>
int32_t guarded(DriverContext *driver, Body body) {
  try {
    return body();
  } catch (const std::bad_alloc &) {
    driver->raise(DRV_STATUS_NO_MEMORY);
    return DRV_STATUS_NO_MEMORY;
  }
}

// Runs one operation: the state rule, then the device call when there is a receiver.
// `complete` is false when a pointer the operation needs is null.
template <typename Rule, typename Forward>
int32_t operate(void *context, bool complete, Rule rule, Forward forward) {
  DriverContext *driver = contextOf(context);
  if (driver == nullptr || driver->closed()) return 0;
  guarded(driver, [&] {
    if (complete) rule(driver->rules());
    Device *device = driver->receiver();
    if (device == nullptr || (!complete && !device->wantsEveryCall())) return 0;
    forward(*device);
    driver->collectFailure(*device);
    return 0;
  });
  return 0;
}

template <typename Forward>
int32_t forwardOnly(void *context, Forward forward) {
  return operate(context, true, [](PictureRules &) {}, forward);
}

// ---- The picture operations: each as the list gives it --------------------------------------

#define IMG_PICTURE_OPERATION(slot, SLOT, Type, name, parameters, arguments)              \
  int32_t name parameters noexcept {                                                    \
    return operate(                                                                     \
        context, Complete<DRV_##SLOT>::check IMG_AFTER_CONTEXT arguments,               \
        [&](PictureRules &rules) { rules.name IMG_AFTER_CONTEXT arguments; },           \
        [&](Device &device) { device.name IMG_AFTER_CONTEXT arguments; });              \
  }
DRV_PICTURE_OPERATIONS(IMG_PICTURE_OPERATION)
#undef IMG_PICTURE_OPERATION

// ---- The workstation and the errors, which the context answers ------------------------------

int32_t openWorkstation(void *context, const char *device, const char *parameter, int32_t zero,
                        uint64_t hostValue, void *statusBlock) noexcept {
  DriverContext *driver = contextOf(context);
  if (driver == nullptr) return DRV_STATUS_UNKNOWN_DEVICE;
  return guarded(driver, [&] {
    return driver->openWorkstation(device, parameter, zero, hostValue, statusBlock);
  });
}
int32_t activateWorkstation(void *context, const char *device) noexcept {
  return forwardOnly(context, [&](Device &d) { d.activateWorkstation(device); });
}
int32_t deactivateWorkstation(void *context) noexcept {
  return forwardOnly(context, [&](Device &d) { d.deactivateWorkstation(); });
}
int32_t closeWorkstation(void *context) noexcept {
  DriverContext *driver = contextOf(context);
  if (driver == nullptr) return 0;
  return guarded(driver, [&] { return driver->closeWorkstation(); });
}
int32_t closeDriver(void *context) noexcept {
  DriverContext *driver = contextOf(context);
  if (driver == nullptr) return 0;
  guarded(driver, [&] {
    driver->closeDriver();
    return 0;
  });
  return 0;
}

int32_t inquireError(void *context, int32_t one, uint32_t *flag, drvError *error) noexcept {
  DriverContext *driver = contextOf(context);
  if (driver == nullptr) return 0;
  driver->inquire(flag, error);
  return forwardOnly(context, [&](Device &d) { d.inquireError(one); });
}
int32_t resetError(void *context) noexcept {
  DriverContext *driver = contextOf(context);
  if (driver == nullptr) return 0;
  driver->resetError();
  return forwardOnly(context, [&](Device &d) { d.resetError(); });
}

// ---- The table ------------------------------------------------------------------------------

// Every operation of the list in its slot; a function of another type does not compile.
struct OperationTable {
  // The initializer sets each slot to null first, so an index that no put fills stays null in the
  // table the caller receives.
  void *slots[DRV_TABLE_SIZE] = {};

  OperationTable() {
#define IMG_PUT(slot, SLOT, Type, name, parameters, arguments) \
  drvSetOperation<DRV_##SLOT>(slots, name);
    DRV_OPERATIONS(IMG_PUT)
#undef IMG_PUT
  }
};

}  // namespace

void **operationTable() {
  // Built on the first call, which C++ makes safe when several threads arrive together. One table
  // serves all contexts, since it holds only functions and each operation finds its own context
  // through its first argument.
  static OperationTable table;
  // The pointer stays valid after the return because the table is static; the caller must not free
  // it.
  return table.slots;
}

}  // namespace img::devices

/* C++ only: calls of driver operations by slot, with the arguments checked against the
 * slot's function type at compile time. A call through a missing driver, a missing table or
 * a null slot is skipped and yields 0. */
#ifndef IM_GEM2_DRIVER_CALL_H
#define IM_GEM2_DRIVER_CALL_H

#ifndef __cplusplus
#error "im_gem2/driver_call.h is for C++; C callers read the table with the types of driver_abi.h"
#endif

#include <stdint.h>

#include <concepts>
#include <utility>

#include "driver.h"
#include "driver_abi.h"

namespace img::driver {

// Arguments that the operation in `Slot` takes after the context.
template <int Slot, typename... Args>
concept ArgumentsOf = std::invocable<typename DrvOperation<Slot>::Fn, void *, Args...>;

// Calls the operation in `Slot` of the driver with its context first; 0 when skipped.
template <int Slot, typename... Args>
  requires ArgumentsOf<Slot, Args...>
int32_t call(const DriverHandle *driver, Args &&...args) {
  if (driver == nullptr || driver->table == nullptr) return 0;
  const auto operation = drvGetOperation<Slot>(driver->table);
  if (operation == nullptr) return 0;
  return operation(driver->context, std::forward<Args>(args)...);
}

// The same through the instance's driver handle.
template <int Slot, typename... Args>
  requires ArgumentsOf<Slot, Args...>
int32_t call(const FilterInstance *instance, Args &&...args) {
  return call<Slot>(instance == nullptr ? nullptr : instance->driver, std::forward<Args>(args)...);
}

}  // namespace img::driver

#endif

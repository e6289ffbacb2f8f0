// The driver's operations as members of a device-side class: named after the operation and
// taking its arguments after the context. Expand a list of driver_abi.h with one of these to
// declare one member per operation.
#pragma once

#include "im_gem2/driver_abi.h"

// The parameters, or the arguments, of an operation without the context.
#define IMG_AFTER_CONTEXT(context, ...) (__VA_ARGS__)

// A virtual member that does nothing (a device's default).
#define IMG_VIRTUAL_NOTHING(slot, SLOT, Type, name, parameters, arguments) \
  virtual void name IMG_AFTER_CONTEXT parameters {}
// A member that does nothing (a rule that changes nothing).
#define IMG_NOTHING(slot, SLOT, Type, name, parameters, arguments) \
  void name IMG_AFTER_CONTEXT parameters {}
// The declaration of a device's own member.
#define IMG_OVERRIDE(slot, SLOT, Type, name, parameters, arguments) \
  void name IMG_AFTER_CONTEXT parameters override;

// Members that do nothing name their parameters without reading them.
#define IMG_BEGIN_MEMBERS_THAT_DO_NOTHING \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wunused-parameter\"")
#define IMG_END_MEMBERS_THAT_DO_NOTHING _Pragma("GCC diagnostic pop")
